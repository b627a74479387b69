#include "ui/file_dialogs.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

namespace zelk20::ui {

namespace {

// Wide enough for the detail view's name, size, type and date columns.
constexpr QSize readable_size{860, 540};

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
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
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
               !folder.isEmpty() && QDir(folder).exists()) {
        dialog->setDirectory(folder);
    }
    make_readable(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    last_file = dialog->selectedFiles().first();
    settings.setValue(folder_key(dialog), QFileInfo(last_file).absolutePath());
    return last_file;
}

}  // namespace zelk20::ui
