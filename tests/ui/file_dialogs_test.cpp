// What every file dialog of the program does alike, on the offscreen platform
// (Qt's own dialog): files' types told by their names, never by reading
// them, and no folder of the system's views of the kernel and its devices
// kept for the next run.
#include <filesystem>
#include <optional>

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/window_fixture.h"
#include "ui/file_dialogs.h"
#include "ui/shared_dialog_state.h"

using namespace zelk20::test;
using zelk20::ui::make_dialog;
using zelk20::ui::run_file_dialog;

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fresh_settings(); }
    void types_go_by_the_name_data();
    void types_go_by_the_name();
    void system_folders_are_not_kept_data();
    void system_folders_are_not_kept();
    void system_folder_kept_before_is_not_opened();
    void first_dialog_opens_in_the_documents();
    void shared_dialog_state_is_put_back_as_found();

private:
    // Where a dialog of `window` named `name` opens when it has returned no file yet, as in a new run.
    static QString opening_folder(QWidget* window, const char* name) {
        QFileDialog* dialog = make_dialog(window, name);
        QString opened_in;
        when_modal<QFileDialog>([&opened_in](QFileDialog* shown) {
            opened_in = shown->directory().absolutePath();
            shown->reject();
        });
        QString none;
        run_file_dialog(dialog, none);
        return opened_in;
    }
};

void FileDialogsTest::types_go_by_the_name_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("png");  // the type says PNG
    QTest::newRow("a PNG file named .png") << "plot.png" << true;
    QTest::newRow("a PNG file without extension") << "plot" << false;
}

// A file whose name does not tell is not opened to find its type: in /proc
// such a file may never end.
void FileDialogsTest::types_go_by_the_name() {
    QFETCH(QString, name);
    QFETCH(bool, png);
    QTemporaryDir folder;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder.filePath(name), "PNG"));
    QWidget window;
    window.setObjectName("fenster");
    QFileDialog* dialog = make_dialog(&window, "dialog");
    dialog->setDirectory(folder.path());
    dialog->show();
    auto* files = dialog->findChild<QFileSystemModel*>();
    QVERIFY(files != nullptr);
    // The folder is read in the background.
    const auto type = [&] { return files->type(files->index(folder.filePath(name))); };
    QTRY_VERIFY_WITH_TIMEOUT(!type().isEmpty(), 10000);
    QVERIFY2(type().contains("PNG") == png, qPrintable(type()));
    dialog->reject();
}

void FileDialogsTest::system_folders_are_not_kept_data() {
    QTest::addColumn<QString>("file");  // returned by the dialog; "linked" a file in a folder linked to /proc
    QTest::addColumn<bool>("kept");
    QTest::newRow("/proc") << "/proc/self/status" << false;
    QTest::newRow("/sys") << "/sys/kernel/address_bits" << false;
    QTest::newRow("/dev") << "/dev/null" << false;
    QTest::newRow("a folder linked to /proc/self") << "linked" << false;
    QTest::newRow("a folder of the user's") << "" << true;
}

void FileDialogsTest::system_folders_are_not_kept() {
    QFETCH(QString, file);
    QFETCH(bool, kept);
    QTemporaryDir earlier;
    QTemporaryDir later;
    if (file.isEmpty()) file = later.filePath("plot.png");
    if (file == "linked") {
        std::filesystem::create_symlink("/proc/self", later.filePath("view").toStdString());
        file = later.filePath("view/status");
    }
    QWidget window;
    window.setObjectName("fenster");
    QString last;
    answer_next_dialog(earlier.filePath("first.png"));
    QCOMPARE(run_file_dialog(make_dialog(&window, "dialog"), last), std::optional<QString>(earlier.filePath("first.png")));
    answer_next_dialog(file);
    QCOMPARE(run_file_dialog(make_dialog(&window, "dialog"), last), std::optional<QString>(file));
    QCOMPARE(opening_folder(&window, "dialog"), kept ? QFileInfo(file).absolutePath() : earlier.path());
}

// A folder kept by an earlier version is not opened again either.
void FileDialogsTest::system_folder_kept_before_is_not_opened() {
    QWidget window;
    window.setObjectName("fenster");
    QSettings().setValue("fenster/dialog/folder", "/proc/self");
    QVERIFY(opening_folder(&window, "dialog") != "/proc/self");
}

// Not the folder the program was started in: the user's documents, or the
// home folder where there are none.
void FileDialogsTest::first_dialog_opens_in_the_documents() {
    QTemporaryDir home;
    const QByteArray home_before = qgetenv("HOME");
    const QByteArray config_before = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QWidget window;
    window.setObjectName("fenster");
    const QString without = opening_folder(&window, "dialog");
    QVERIFY(QDir().mkpath(home.filePath("Documents")));
    const QString with = opening_folder(&window, "dialog");
    qputenv("HOME", home_before);
    if (config_before.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", config_before);
    }
    QCOMPARE(without, QDir(home.path()).absolutePath());
    QCOMPARE(with, QDir(home.filePath("Documents")).absolutePath());
}

// Qt's dialogs write their state where all Qt programs keep theirs when they
// go; the program puts it back as it found it: gone when it was not there,
// another program's values as they were when it was.
void FileDialogsTest::shared_dialog_state_is_put_back_as_found() {
    using zelk20::ui::SharedDialogState;
    const QString shared = QSettings(QSettings::UserScope, "QtProject").fileName();
    QFile::remove(shared);
    {
        QWidget window;
        opening_folder(&window, "dialog");
    }  // the dialog goes with its window, and Qt writes
    QVERIFY2(!QFile::exists(shared), qPrintable(shared));

    {
        QSettings other(QSettings::UserScope, "QtProject");
        other.setValue("FileDialog/lastVisited", "file:///another/program");
        other.setValue("Elsewhere/kept", 7);
    }
    const SharedDialogState found = SharedDialogState::take();
    {
        QWidget window;
        opening_folder(&window, "dialog");
    }
    found.put_back();
    const QSettings after(QSettings::UserScope, "QtProject");
    QCOMPARE(after.value("FileDialog/lastVisited").toString(), QString("file:///another/program"));
    QVERIFY2(!after.contains("FileDialog/history"), "no value of ours stays");
    QCOMPARE(after.value("Elsewhere/kept").toInt(), 7);
}

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
