#include "ui/connection_line.h"

#include <chrono>

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

#include "records/local_time.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

QString clock_time(std::chrono::system_clock::time_point time) {
    return QString::fromStdString(local_time_text(time, LocalTimeForm::clock));
}

// What the link is doing, in a few words.
QString condition_text(const LinkState& state, Language language) {
    using namespace connection_texts;
    switch (state.condition) {
    case LinkCondition::waiting: return text(waiting, language);
    case LinkCondition::receiving: return text(receiving, language);
    case LinkCondition::silent: return text(silent_since, language).arg(clock_time(*state.since));
    case LinkCondition::absent:
        return state.since ? text(gone_since, language).arg(clock_time(*state.since))
                           : text(messages::no_device, language);
    case LinkCondition::permission_denied: return text(permission_denied, language);
    case LinkCondition::in_use: return text(in_use, language);
    case LinkCondition::not_serial: return text(not_serial, language);
    case LinkCondition::cannot_open:
        return text(cannot_open, language).arg(QString::fromLocal8Bit(state.reason.c_str()));
    case LinkCondition::handed_over: return text(handed_over, language);
    }
    return {};
}

// Who holds the port, as zelk20ctl ports says it; empty when the system does not say.
QString holder_text(const std::optional<PortHolder>& holder, Language language) {
    if (!holder) return {};
    const std::string pid = std::to_string(holder->pid);
    return QString::fromStdString(holder->program.empty() ? fill(messages::port_held.in(language), {pid})
                                                          : fill(messages::port_held_by.in(language), {holder->program, pid}));
}

bool is_trouble(LinkCondition condition) {
    switch (condition) {
    case LinkCondition::waiting:
    case LinkCondition::receiving:
    case LinkCondition::handed_over: return false;
    default: return true;
    }
}

}  // namespace

ConnectionLine::ConnectionLine(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void ConnectionLine::show_link(const QString& port, const QString& device, const LinkState& state,
                               const QString& recording, Language language) {
    Shown now{.port = port, .device = device, .state = state, .recording = recording, .language = language};
    if (shown_ == now) return;
    shown_ = std::move(now);
    render();
}

void ConnectionLine::render() {
    const Shown& shown = *shown_;
    const QFontMetrics metrics(font());
    const int room = width();
    // The device's path can be long (/dev/serial/by-id/...): its middle goes
    // first. It stands as the system gives it: on Windows the Device
    // Manager's words, where a slash is no separator ("RS-232/485").
    const QString where = shown.device.isEmpty() ? shown.port : shown.port + ": " + shown.device;
    QStringList lines = {metrics.elidedText(where, Qt::ElideMiddle, room),
                         metrics.elidedText(condition_text(shown.state, shown.language), Qt::ElideRight, room)};
    QStringList tip = {where, condition_text(shown.state, shown.language)};
    if (const auto& bad = shown.state.bad_line) {
        using namespace connection_texts;
        const QString since = clock_time(bad->since);
        lines << metrics.elidedText(zelk20::text(bad_line, shown.language).arg(since), Qt::ElideRight, room);
        tip << zelk20::text(bad_line_count, shown.language).arg(bad->refused).arg(bad->frames).arg(since);
    }
    if (const QString holder = holder_text(shown.state.holder, shown.language); !holder.isEmpty()) {
        lines << metrics.elidedText(holder, Qt::ElideMiddle, room);
        tip << holder;
    }
    if (!shown.state.reason.empty()) tip << QString::fromLocal8Bit(shown.state.reason.c_str());
    if (shown.state.condition == LinkCondition::permission_denied) {
        tip << zelk20::text(connection_texts::permission_hint, shown.language);
    }
    if (!shown.recording.isEmpty()) {
        const QString recording = zelk20::text(connection_texts::recording, shown.language);
        lines << metrics.elidedText(recording.arg(QFileInfo(shown.recording).fileName()), Qt::ElideMiddle, room);
        tip << recording.arg(QDir::toNativeSeparators(shown.recording));
    }
    setText(lines.join('\n'));
    setToolTip(tip.join('\n'));
    QPalette colours = parentWidget()->palette();
    if (is_trouble(shown.state.condition) || shown.state.bad_line) colours.setColor(QPalette::WindowText, QColor(Qt::red).darker(130));
    setPalette(colours);
}

}  // namespace zelk20::ui
