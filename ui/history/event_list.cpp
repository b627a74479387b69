#include "ui/history/event_list.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace zelk20::ui {

namespace {

// The state column, each cell elided as its event asks (a path in its middle).
class StateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant mode = index.data(EventModel::state_elide_role);
        if (!mode.isValid()) return;
        // The room the style leaves the text: the cell less its text margins.
        const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        option->text = elided_state(option->text, static_cast<Qt::TextElideMode>(mode.toInt()),
                                    QFontMetricsF(option->font), option->rect.width() - 2 * margin);
    }
};

}  // namespace

EventList::EventList(const History& history, QWidget* parent) : QTableView(parent), history_(history) {
    model_ = new EventModel(history, this);
    setObjectName("events");
    setModel(model_);
    setItemDelegateForColumn(2, new StateDelegate(this));
    // One line per row: wrapped, a long path broke at a '/' and lost its end
    // whatever the elide mode.
    setWordWrap(false);
    verticalHeader()->hide();
    const int row_height = fontMetrics().height() + 4;
    verticalHeader()->setDefaultSectionSize(row_height);
    verticalHeader()->setMinimumSectionSize(row_height);
    horizontalHeader()->setStretchLastSection(true);
    setMinimumHeight(horizontalHeader()->sizeHint().height() + minimum_rows * row_height + 2 * frameWidth());
    // Row by row, so that the top row always shows whole under the header.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_->follow();
    fit_columns();
}

void EventList::follow() {
    const bool at_top = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    model_->follow();
    if (at_top) scrollToTop();
}

void EventList::set_language(Language language) {
    model_->set_language(language);
    fit_columns();
}

QList<EventRow> EventList::rows_between(std::chrono::system_clock::time_point from,
                                        std::chrono::system_clock::time_point to) const {
    QList<EventRow> rows;
    for (auto event = history_.events().rbegin(); event != history_.events().rend(); ++event) {
        if (event->time >= from && event->time <= to) rows << model_->row_of(*event);
    }
    return rows;
}

void EventList::fit_columns() {
    const QFontMetrics metrics(font());
    const int padding = 2 * metrics.averageCharWidth() + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    setColumnWidth(0, metrics.horizontalAdvance("2026-12-31 23:59:59,999 +00:00") + padding);
    int widest = 0;
    for (const QString& name : model_->event_names()) widest = std::max(widest, metrics.horizontalAdvance(name));
    setColumnWidth(1, widest + padding);
}

}  // namespace zelk20::ui
