#pragma once

#include <optional>

#include <QPoint>
#include <QSize>

class QWidget;

// How the windows of fixed layout fit a screen that is smaller than they are
// (a laptop at 125 % to 200 %, where the screen has fewer pixels to lay out
// in than the windows' fixed sizes).
namespace zelk20::ui {

// The zoom at which a window fits `room`: `content` (the part of fixed
// layout) scales with it, `around` (menu bar and window frame) does not.
// 1 where the window fits as it is: the layout is never enlarged.
double fitting_zoom(QSize content, QSize around, QSize room);

// Fits a window of fixed layout to the screen it is about to show on. Where
// its frame, with its outer corner at `corner` (none: where the windowing
// system puts it), would reach beyond the screen's available area, the
// controls of `area` (places, sizes and fonts) are scaled down together, so
// that every control stays reachable and in proportion; the pictures are
// drawn at the screen's own pixels and stay sharp. A window that fits keeps
// its layout as built. Called before each showing; `area` holds the controls
// as its direct children and may be the window itself. Returns the zoom.
double fit_to_screen(QWidget* window, QWidget* area, std::optional<QPoint> corner);

// The inside of a window that can be sized, to lay its controls out on: in a
// scroll area that fills the window, so that on a screen smaller than the
// least size the controls need, the window fits the screen and scrolls
// rather than reach beyond its edge. As large as the window, it does not.
QWidget* scrolled_inside(QWidget* window);

}  // namespace zelk20::ui
