#include "ui/history/event_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>


#include "records/local_time.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

const Message& step_text(ConfigurationStep step) {
    switch (step) {
    case ConfigurationStep::loaded: return history_texts::configuration_loaded;
    case ConfigurationStep::written: return history_texts::configuration_written;
    case ConfigurationStep::defaults: return history_texts::defaults_filled_in;
    case ConfigurationStep::file_opened: return history_texts::file_opened;
    case ConfigurationStep::file_saved: return history_texts::file_saved;
    case ConfigurationStep::load_failed: return history_texts::load_failed;
    case ConfigurationStep::write_failed: return history_texts::write_failed;
    case ConfigurationStep::file_refused: return history_texts::file_refused;
    case ConfigurationStep::file_not_saved: return history_texts::file_not_saved;
    }
    return history_texts::configuration_loaded;
}

QString local_text(const HistoryEvent& event, LocalTimeForm form) {
    return QString::fromStdString(local_time_text(event.time, form));
}

}  // namespace

Qt::TextElideMode state_elide_mode(const HistoryEvent& event) {
    if (event.subject != HistorySubject::configuration) return Qt::ElideRight;
    switch (event.step) {
    case ConfigurationStep::loaded: return Qt::ElideLeft;
    case ConfigurationStep::file_opened:
    case ConfigurationStep::file_saved:
    case ConfigurationStep::file_refused:
    case ConfigurationStep::file_not_saved: return Qt::ElideMiddle;
    default: return Qt::ElideRight;
    }
}

QString elided_state(const QString& state, Qt::TextElideMode mode, const QFontMetricsF& metrics, qreal width) {
    if (metrics.horizontalAdvance(state) <= width) return state;
    if (mode != Qt::ElideMiddle) return metrics.elidedText(state, mode, width);
    // The folders go first, from their end; the file name, then, from its start.
    const qsizetype name = std::max(state.lastIndexOf('/'), state.lastIndexOf('\\'));
    const QString folders = name < 0 ? QString() : state.left(name);
    const QString rest = state.mid(std::max<qsizetype>(name, 0));
    const qreal folders_room = width - metrics.horizontalAdvance(rest);
    if (folders.isEmpty() || folders_room < metrics.horizontalAdvance(QString(u'\u2026') + folders.left(1))) {
        return metrics.elidedText(state, Qt::ElideLeft, width);
    }
    return metrics.elidedText(folders, Qt::ElideRight, folders_room) + rest;
}

EventModel::EventModel(const History& history, QObject* parent) : QAbstractTableModel(parent), history_(history) {}

int EventModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int EventModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant EventModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != state_elide_role)) return {};
    if (role == state_elide_role && index.column() != 2) return {};
    // Rows the history dropped and the model has not yet removed are not asked for.
    const auto pending = static_cast<int>(history_.events_dropped() - dropped_seen_);
    const int kept = rows_ - 1 - index.row() - pending;
    if (kept < 0 || kept >= static_cast<int>(history_.events().size())) return {};
    const auto at = static_cast<std::size_t>(kept);
    const HistoryEvent& event = history_.events()[at];
    switch (index.column()) {
    case 0: {
        // At the autumn clock change an hour of local times repeats: the
        // offset tells them apart where it changes, and always in the tooltip.
        const QString shown = local_text(event, LocalTimeForm::event);
        const QString offset = local_text(event, LocalTimeForm::utc_offset);
        if (role == Qt::ToolTipRole) return shown + ' ' + offset;
        if (at > 0 && local_text(history_.events()[at - 1], LocalTimeForm::utc_offset) != offset) {
            return shown + ' ' + offset;
        }
        return shown;
    }
    case 1: return event_text(event);
    default:
        if (role == state_elide_role) return static_cast<int>(state_elide_mode(event));
        return state_text(event);  // a file's path may be longer than the column: the tooltip holds it whole
    }
}

EventRow EventModel::row_of(const HistoryEvent& event) const {
    return {.texts = {local_text(event, LocalTimeForm::event), event_text(event), state_text(event)},
            .state_elide = state_elide_mode(event)};
}

QString EventModel::event_text(const HistoryEvent& event) const {
    switch (event.subject) {
    case HistorySubject::alarm: return QString::fromUtf8(text_of(lamp_captions[event.lamp], language_).data());
    case HistorySubject::link: return text(history_texts::link, language_);
    case HistorySubject::hand_over: return text(history_texts::hand_over, language_);
    case HistorySubject::configuration: return text(step_text(event.step), language_);
    case HistorySubject::run: break;  // zelk20ctl monitor's alone: the windows' history has no runs
    }
    return {};
}

QString EventModel::state_text(const HistoryEvent& event) const {
    switch (event.subject) {
    case HistorySubject::alarm: {
        const QString state = text(event.on ? history_texts::alarm_on : history_texts::alarm_off, language_);
        if (event.changes == 1) return state;
        return text(history_texts::flickering, language_).arg(state).arg(event.changes);
    }
    case HistorySubject::link: return text(event.on ? history_texts::link_silent : history_texts::link_back, language_);
    case HistorySubject::hand_over:
        return text(event.on ? history_texts::handed_over : history_texts::handed_back, language_);
    case HistorySubject::configuration: return QString::fromStdString(event.detail);
    case HistorySubject::run: break;
    }
    return {};
}

QVariant EventModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const std::array<const Message*, 3> columns = {&history_texts::time_column, &history_texts::event_column,
                                                   &history_texts::state_column};
    return text(*columns[static_cast<std::size_t>(section)], language_);
}

QStringList EventModel::event_names() const {
    QStringList names;
    for (TextId caption : lamp_captions) names << QString::fromUtf8(text_of(caption, language_).data());
    names << text(history_texts::link, language_) << text(history_texts::hand_over, language_);
    for (ConfigurationStep step :
         {ConfigurationStep::loaded, ConfigurationStep::written, ConfigurationStep::defaults,
          ConfigurationStep::file_opened, ConfigurationStep::file_saved, ConfigurationStep::load_failed,
          ConfigurationStep::write_failed, ConfigurationStep::file_refused, ConfigurationStep::file_not_saved}) {
        names << text(step_text(step), language_);
    }
    return names;
}

void EventModel::follow() {
    const std::uint64_t dropped = history_.events_dropped() - dropped_seen_;
    if (dropped > 0) {
        // Some may have come and gone between two looks, never shown.
        const int gone = static_cast<int>(std::min<std::uint64_t>(dropped, static_cast<std::uint64_t>(rows_)));
        if (gone > 0) beginRemoveRows({}, rows_ - gone, rows_ - 1);
        rows_ -= gone;
        dropped_seen_ = history_.events_dropped();
        if (gone > 0) endRemoveRows();
    }
    const int size = static_cast<int>(history_.events().size());
    if (size > rows_) {
        beginInsertRows({}, 0, size - rows_ - 1);
        rows_ = size;
        endInsertRows();
    }
    if (history_.changes_folded() != folded_seen_) {
        folded_seen_ = history_.changes_folded();
        if (rows_ > 0) emit dataChanged(index(0, 2), index(rows_ - 1, 2));
    }
}

void EventModel::set_language(Language language) {
    language_ = language;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    if (rows_ > 0) emit dataChanged(index(0, 1), index(rows_ - 1, 2));
}

}  // namespace zelk20::ui
