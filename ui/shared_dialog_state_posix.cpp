#include <QFile>
#include <QSettings>

#include "ui/shared_dialog_state.h"

namespace zelk20::ui {

namespace {

QString shared_file() { return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(); }

}  // namespace

bool shared_dialog_state_exists() { return QFile::exists(shared_file()); }

void remove_shared_dialog_state() { QFile::remove(shared_file()); }

}  // namespace zelk20::ui
