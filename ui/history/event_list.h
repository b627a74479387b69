#pragma once

#include <chrono>

#include <QTableView>

#include "history/history.h"
#include "ui/history/event_model.h"
#include "texts/text_sets.h"

// The history window's list of events (`events`): time, event and state,
// newest at the top, following the history in place.
namespace zelk20::ui {

class EventList : public QTableView {
    Q_OBJECT
public:
    // At least this many rows show, however the window is divided.
    static constexpr int minimum_rows = 4;

    EventList(const History& history, QWidget* parent);

    // Catches up with the history; a list looked at from its top stays at
    // its top, so that the newest row shows whole.
    void follow();
    void set_language(Language language);
    // The rows of the events between `from` and `to` on the wall clock, newest first.
    QList<EventRow> rows_between(std::chrono::system_clock::time_point from,
                                    std::chrono::system_clock::time_point to) const;

private:
    // The time and event columns as wide as their texts; the state takes the rest.
    void fit_columns();

    const History& history_;
    EventModel* model_ = nullptr;
};

}  // namespace zelk20::ui
