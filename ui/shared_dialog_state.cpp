#include "ui/shared_dialog_state.h"

#include <QSettings>

namespace zelk20::ui {

namespace {

// Where Qt's dialogs keep their state: the organization's defaults of "QtProject".
const QString shared_organization = QStringLiteral("QtProject");
const QString dialogs_group = QStringLiteral("FileDialog");

}  // namespace

SharedDialogState SharedDialogState::take() {
    SharedDialogState state;
    state.existed_ = shared_dialog_state_exists();
    if (!state.existed_) return state;  // reading it would make it, on Windows
    QSettings settings(QSettings::UserScope, shared_organization);
    settings.beginGroup(dialogs_group);
    for (const QString& key : settings.allKeys()) state.values_.append({key, settings.value(key)});
    return state;
}

const SharedDialogState& SharedDialogState::as_found() {
    static const SharedDialogState found = take();
    return found;
}

void SharedDialogState::put_back() const {
    {
        QSettings settings(QSettings::UserScope, shared_organization);
        settings.beginGroup(dialogs_group);
        settings.remove(QString());  // the group's keys, as a dialog of ours left them
        for (const auto& [key, value] : values_) settings.setValue(key, value);
        settings.endGroup();
        settings.sync();
        // Another program's, made meanwhile, stays.
        if (existed_ || !settings.allKeys().isEmpty()) return;
    }
    remove_shared_dialog_state();  // nothing in it but what a dialog of ours made
}

}  // namespace zelk20::ui
