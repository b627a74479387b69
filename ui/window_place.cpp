#include "ui/window_place.h"

#include <algorithm>

#include <QWidget>
#include <QWindow>

namespace zelk20::ui {

void put_frame_at(QWidget* window, QPoint corner) {
    if (QWindow* handle = window->windowHandle()) handle->setFramePosition(corner);
}

QMargins at_least_allowance(const QMargins& frame) {
    return QMargins(std::max(frame.left(), frame_allowance.left()), std::max(frame.top(), frame_allowance.top()),
                    std::max(frame.right(), frame_allowance.right()), std::max(frame.bottom(), frame_allowance.bottom()));
}

QRect beside_or_below(const QRect& available, const QRect& main_frame, const QMargins& frame, QSize preferred,
                      QSize minimum) {
    const QSize outer_preferred = preferred.grownBy(frame);
    const QSize outer_minimum = minimum.grownBy(frame);
    const int right_free = available.right() - main_frame.right();
    const int below_free = available.bottom() - main_frame.bottom();
    QRect place;
    if (right_free >= outer_minimum.width()) {
        place = QRect(QPoint(main_frame.right() + 1, available.top()),
                      QSize(std::min(outer_preferred.width(), right_free), outer_preferred.height()));
    } else if (below_free >= outer_minimum.height()) {
        place = QRect(QPoint(available.left(), main_frame.bottom() + 1),
                      QSize(outer_preferred.width(), std::min(outer_preferred.height(), below_free)));
    } else {
        // No room beside or below: over the main window's right part, so that
        // its panels at the left stay in view.
        place = QRect(QPoint(available.right() + 1 - outer_preferred.width(), available.top()), outer_preferred);
    }
    return onto_screen(place, available);
}

QRect onto_screen(const QRect& remembered, const QRect& available) {
    QRect place(remembered.topLeft(), remembered.size().boundedTo(available.size()));
    place.moveLeft(std::clamp(place.left(), available.left(), available.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), available.top(), available.bottom() + 1 - place.height()));
    return place;
}

}  // namespace zelk20::ui
