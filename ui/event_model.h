#pragma once

#include <cstddef>

#include <QAbstractTableModel>

#include "link/history.h"
#include "texts/text_sets.h"

namespace zelk20::ui {

// The history's events as the history window lists them: time, event and
// state, newest at the top, in the current language. Rows are inserted at
// the top as events come; when the oldest drop out of the history the model
// is reset.
class EventModel : public QAbstractTableModel {
public:
    EventModel(const History& history, QObject* parent);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The history has taken `count` more events.
    void added(std::size_t count);
    void set_language(Language language);
    // Every text the event column can show, in the current language.
    QStringList event_names() const;

private:
    QString event_text(const HistoryEvent& event) const;
    QString state_text(const HistoryEvent& event) const;

    const History& history_;
    Language language_ = Language::german;
    int rows_ = 0;
};

}  // namespace zelk20::ui
