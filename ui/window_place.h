#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the windows go on the screen.
namespace zelk20::ui {

// Puts a shown window's outer corner (its frame, title bar and all) at
// `corner`, as the windowing system places its own windows. Asked for before
// the window shows (QWidget::move), a position is taken as the inside's on
// X11, which puts the title bar off the screen; the window is not to be
// moved before it shows.
void put_frame_at(QWidget* window, QPoint corner);

// The outer rectangle for a window that should not hide the main window:
// beside it (right) where the free width takes `minimum`, else below it where
// the free height does, else over its right part; sized up to `preferred` and
// always inside `available` (the screen without its panels). `frame`: what the
// window manager adds around a window's inside.
QRect beside_or_below(const QRect& available, const QRect& main_frame, const QMargins& frame, QSize preferred,
                      QSize minimum);

}  // namespace zelk20::ui
