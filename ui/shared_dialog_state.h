#pragma once

#include <utility>

#include <QList>
#include <QString>
#include <QVariant>

namespace zelk20::ui {

// Qt's file dialogs keep their state (last folder, history, view) under a key
// all Qt programs share, written when a dialog goes: HKCU\Software\QtProject
// on Windows, QtProject.conf in the user's settings folder elsewhere. The
// program keeps the folders it needs in its own settings, so it puts that key
// back as it found it: gone when it was not there and holds nothing else
// (an uninstaller could not take it away without harming other programs),
// its dialog values as they were when it was.
class SharedDialogState {
public:
    // The state now.
    static SharedDialogState take();
    // The state as the program's first file dialog found it, taken then.
    static const SharedDialogState& as_found();
    // Puts it back; after a dialog has gone.
    void put_back() const;

private:
    bool existed_ = false;
    QList<std::pair<QString, QVariant>> values_;  // of the dialogs' group
};

// The shared key on this system (shared_dialog_state_posix.cpp, _win32.cpp):
// whether it is there, and taking it away whole.
bool shared_dialog_state_exists();
void remove_shared_dialog_state();

}  // namespace zelk20::ui
