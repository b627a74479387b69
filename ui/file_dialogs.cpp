#include "ui/file_dialogs.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QMimeDatabase>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>

#include "ui/shared_dialog_state.h"

namespace zelk20::ui {

namespace {

// Wide enough for the detail view's name, size, type and date columns.
constexpr QSize readable_size{860, 540};

// Qt's own dialog asks its icon provider for each file's icon and type, and
// Qt's provider asks the MIME database, which reads a file whose name does
// not tell: one in /proc that never ends would freeze the dialog. These
// icons and types go by the name and the kind of entry alone.
class IconsByName : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return QFileIconProvider::icon(Drive);
        if (info.isDir()) return QFileIconProvider::icon(Folder);
        const QMimeType type = names_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }
    QString type(const QFileInfo& info) const override {
        // Folders, links, devices and the like: by their kind, as Qt says them.
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType type = names_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase names_;
};

QAbstractFileIconProvider* icons_by_name() {
    // One for all dialogs, living as long as their folder readers may ask it.
    static IconsByName provider;
    return &provider;
}

// The system's views of the kernel and its devices: a dialog may look there,
// but is never sent back there, where a file that never ends may wait.
bool system_folder(const QString& folder) {
    const QFileInfo info(folder);
    const QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (const char* root : {"/proc", "/sys", "/dev"}) {
        if (path == QLatin1String(root) || path.startsWith(QLatin1String(root) + '/')) return true;
    }
    return false;
}

// The settings key of a dialog's folder: its window's name and its own.
QString folder_key(const QFileDialog* dialog) {
    const QWidget* window = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
    return (window != nullptr ? window->objectName() : QString()) + "/" + dialog->objectName() + "/folder";
}

void make_readable(QFileDialog* dialog) {
    QSize size = readable_size;
    if (const QScreen* screen = dialog->screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    if (dialog->width() < size.width() || dialog->height() < size.height()) {
        dialog->resize(std::max(dialog->width(), size.width()), std::max(dialog->height(), size.height()));
    }
}

// Qt's own dialog lists a folder's files in columns (name, size, type, date)
// that start narrower than what they hold: once a folder is read, each
// column after the name takes what its texts need, and the name the rest.
void fit_columns(QFileDialog* dialog) {
    auto* details = dialog->findChild<QTreeView*>("treeView");
    auto* files = details != nullptr ? qobject_cast<QFileSystemModel*>(details->model()) : nullptr;
    if (files == nullptr) return;  // the system's own dialog
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        QHeaderView* header = details->header();
        int others = 0;
        for (int column = 1; column < header->count(); ++column) {
            details->resizeColumnToContents(column);
            others += header->sectionSize(column);
        }
        header->resizeSection(0, std::max(header->sectionSize(0), details->viewport()->width() - others));
    });
}

}  // namespace

QFileDialog* make_dialog(QWidget* parent, const char* name) {
    const SharedDialogState& found = SharedDialogState::as_found();  // before a dialog reads it
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    QObject::connect(dialog, &QObject::destroyed, [&found] { found.put_back(); });
    // Qt's own dialog only; the system's own dialog has its own.
    dialog->setIconProvider(icons_by_name());
    fit_columns(dialog);
    // The name completion's list is a popup window of its own: were it left
    // standing when Enter closes the dialog, it would swallow the next click
    // in the window below.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* list = completer->popup(); list != nullptr && list->isVisible()) list->hide();
        }
    });
    return dialog;
}

std::optional<QString> run_file_dialog(QFileDialog* dialog, QString& last_file) {
    QSettings settings;
    if (!last_file.isEmpty()) {
        dialog->setDirectory(QFileInfo(last_file).absolutePath());
        dialog->selectFile(last_file);
    } else if (const QString folder = settings.value(folder_key(dialog)).toString();
               !folder.isEmpty() && QDir(folder).exists() && !system_folder(folder)) {
        dialog->setDirectory(folder);
    } else {
        // The first time, the user's documents, not the folder the program
        // was started in (on Windows its own folder in Program Files, where
        // its licence and readme would pass for configurations).
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog->setDirectory(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    }
    make_readable(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    last_file = dialog->selectedFiles().first();
    if (const QString folder = QFileInfo(last_file).absolutePath(); !system_folder(folder)) {
        settings.setValue(folder_key(dialog), folder);
    }
    return last_file;
}

}  // namespace zelk20::ui
