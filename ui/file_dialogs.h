#pragma once

#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

// What every file dialog of the program does alike: it opens large enough
// to read its columns, in the folder the user last chose in it (kept from
// run to run, unless it is one of the system's views of the kernel and its
// devices: /proc, /sys, /dev), offers again the file it returned last in
// this run, tells the files' types by their names without reading them, and
// leaves nothing of itself behind when it closes; when it goes, the state Qt
// keeps for all its programs' dialogs is put back as the program found it.
namespace zelk20::ui {

// A file dialog of `parent`'s, named for the tests and for what it remembers.
QFileDialog* make_dialog(QWidget* parent, const char* name);

// Runs `dialog` modally: the file chosen, which becomes `last_file`, or none
// when the user cancels.
std::optional<QString> run_file_dialog(QFileDialog* dialog, QString& last_file);

}  // namespace zelk20::ui
