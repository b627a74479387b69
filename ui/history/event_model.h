#pragma once

#include <cstddef>
#include <cstdint>

#include <QAbstractTableModel>
#include <QFontMetricsF>

#include "history/history.h"
#include "texts/text_sets.h"

namespace zelk20::ui {

// How an event's state text gives way where its column is too narrow: a
// file's path in its middle, so that the file name (and a refused file's
// code) stays; the module's version and Fa number from the left, so that the
// Fa number stays whole; anything else at its end.
Qt::TextElideMode state_elide_mode(const HistoryEvent& event);

// `state` as it shows in `width`, elided by `mode`; a path (ElideMiddle) gives
// way in its folders, so that its file name and what follows it stay whole
// while they fit at all.
QString elided_state(const QString& state, Qt::TextElideMode mode, const QFontMetricsF& metrics, qreal width);

// An event's row as the list shows it, for the report.
struct EventRow {
    QStringList texts;  // time, event, state
    Qt::TextElideMode state_elide = Qt::ElideRight;
};

// The history's events as the history window lists them: time, event and
// state, newest at the top, in the current language. Rows are inserted at
// the top as events come and removed at the bottom as the oldest drop out of
// the history, so that the user's selection and place stay put.
class EventModel : public QAbstractTableModel {
public:
    EventModel(const History& history, QObject* parent);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    // The state column also answers state_elide_role with its Qt::TextElideMode.
    static constexpr int state_elide_role = Qt::UserRole + 1;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Catches up with the history: the oldest rows gone, the new ones, a
    // flickering alarm's count.
    void follow();
    void set_language(Language language);
    // Every text the event column can show, in the current language.
    QStringList event_names() const;
    // An event's time, event and state as its row shows them.
    EventRow row_of(const HistoryEvent& event) const;

private:
    QString event_text(const HistoryEvent& event) const;
    QString state_text(const HistoryEvent& event) const;

    const History& history_;
    Language language_ = Language::german;
    // The history's events that rows_ stands for: from events()[0] after
    // those dropped since dropped_seen_.
    int rows_ = 0;
    std::uint64_t dropped_seen_ = 0;
    std::uint64_t folded_seen_ = 0;
};

}  // namespace zelk20::ui
