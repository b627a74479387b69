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

// What a window manager adds around a window, at least where it is not known
// yet: a title bar and borders as large as the common ones (Windows 10 and 11
// with a sizable window's borders, openbox with its grip, GNOME, KDE), so that
// a place computed with it holds once the frame comes.
constexpr QMargins frame_allowance{8, 34, 8, 8};
// `frame` grown on each side to the allowance: a frame measured on another
// window (the fixed main window has no sizing borders or grip) or none yet.
QMargins at_least_allowance(const QMargins& frame);

// The outer rectangle for a window that should not hide the main window:
// beside it (right) where the free width takes `minimum`, else below it where
// the free height does, else over its right part; sized up to `preferred` and
// always inside `available` (the screen without its panels). `frame`: what the
// window manager adds around a window's inside.
QRect beside_or_below(const QRect& available, const QRect& main_frame, const QMargins& frame, QSize preferred,
                      QSize minimum);

// A window's remembered outer rectangle brought onto the present screen's
// `available` area: no larger than it, and moved in where it reaches beyond an
// edge, so that a size remembered at another scale, or a place on a screen no
// longer there, comes back whole. A rectangle inside stays as it is.
QRect onto_screen(const QRect& remembered, const QRect& available);

}  // namespace zelk20::ui
