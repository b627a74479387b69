#pragma once

#include <QTableView>

#include "link/history.h"
#include "texts/text_sets.h"

// The history window's list of events (`events`): time, event and state,
// newest at the top, following the history in place.
namespace zelk20::ui {

class EventModel;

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

private:
    // The time and event columns as wide as their texts; the state takes the rest.
    void fit_columns();

    EventModel* model_ = nullptr;
};

}  // namespace zelk20::ui
