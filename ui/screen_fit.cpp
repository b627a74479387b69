#include "ui/screen_fit.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "ui/window_place.h"

namespace zelk20::ui {

namespace {

// A control's place and font as the window built them, kept on the control,
// so that every fit starts from the built layout and zooms never compound.
constexpr const char* built_place = "zelk20_built_place";
constexpr const char* built_font = "zelk20_built_font";
// A label the window sized to its text: zoomed, it is sized to its text again,
// as text drawn smaller does not shrink exactly with the zoom.
constexpr const char* sized_to_text = "zelk20_sized_to_text";

QRect zoomed(const QRect& place, double zoom) {
    const auto at = [zoom](int v) { return static_cast<int>(std::lround(v * zoom)); };
    return QRect(QPoint(at(place.left()), at(place.top())), QPoint(at(place.right() + 1) - 1, at(place.bottom() + 1) - 1));
}

// A font of pixel size p, zoomed, in points: the zoomed size need not be a whole pixel.
QFont zoomed(QFont font, double zoom, const QWidget* widget) {
    if (zoom == 1.0) return font;
    if (font.pixelSize() > 0) {
        font.setPointSizeF(font.pixelSize() * zoom * 72.0 / widget->logicalDpiY());
    } else {
        font.setPointSizeF(font.pointSizeF() * zoom);
    }
    return font;
}

void keep_built(QWidget* control, bool keep_place) {
    if (control->property(built_place).isValid()) return;
    control->setProperty(built_place, keep_place ? control->geometry() : QRect(QPoint(), control->size()));
    // A font the control inherits follows its area's; only its own is zoomed.
    if (!keep_place || control->testAttribute(Qt::WA_SetFont)) control->setProperty(built_font, control->font());
    if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && label->size() == label->sizeHint()) {
        label->setProperty(sized_to_text, true);
    }
}

// A list's arrow and frame are drawn at the style's size, which does not
// zoom: a zoomed list is made as wide as its longest item needs, up to its
// built width, so that "COM11" and "20,4" stay whole.
void keep_items_whole(QComboBox* list, const QRect& built) {
    const int width = std::clamp(list->sizeHint().width(), list->width(), std::max(list->width(), built.width()));
    list->resize(width, list->height());
}

// A check box's square is drawn at the style's size, which does not zoom: a
// box without a caption keeps room for its whole square, about its place's centre.
void keep_box_whole(QAbstractButton* box) {
    if (!box->text().isEmpty()) return;
    const QSize whole = box->size().expandedTo(box->sizeHint());
    QRect place(QPoint(), whole);
    place.moveCenter(box->geometry().center());
    box->setGeometry(place);
}

void zoom_controls(QWidget* area, double zoom) {
    const QList<QWidget*> controls = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    keep_built(area, false);
    for (QWidget* control : controls) {
        if (!control->isWindow()) keep_built(control, true);
    }
    const QSize built_size = area->property(built_place).toRect().size();
    area->setFixedSize(static_cast<int>(built_size.width() * zoom), static_cast<int>(built_size.height() * zoom));
    area->setFont(zoomed(area->property(built_font).value<QFont>(), zoom, area));
    for (QWidget* control : controls) {
        if (control->isWindow()) continue;
        control->setGeometry(zoomed(control->property(built_place).toRect(), zoom));
        if (const QVariant font = control->property(built_font); font.isValid()) {
            control->setFont(zoomed(font.value<QFont>(), zoom, control));
        }
        if (control->property(sized_to_text).toBool()) control->adjustSize();
        if (auto* list = qobject_cast<QComboBox*>(control)) keep_items_whole(list, control->property(built_place).toRect());
        if (zoom < 1.0 && (qobject_cast<QCheckBox*>(control) != nullptr || qobject_cast<QRadioButton*>(control) != nullptr)) {
            keep_box_whole(static_cast<QAbstractButton*>(control));
        }
    }
}

}  // namespace

double fitting_zoom(QSize content, QSize around, QSize room) {
    if (content.isEmpty()) return 1.0;
    const double across = double(room.width() - around.width()) / content.width();
    const double down = double(room.height() - around.height()) / content.height();
    return std::clamp(std::min(across, down), 0.0, 1.0);
}

double fit_to_screen(QWidget* window, QWidget* area, std::optional<QPoint> corner) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return 1.0;
    const QRect available = screen->availableGeometry();
    QSize room = available.size();
    if (corner) room = QSize(available.right() + 1 - corner->x(), available.bottom() + 1 - corner->y());

    const QWindow* handle = window->windowHandle();
    const QMargins framed = handle != nullptr ? handle->frameMargins() : QMargins();
    const QMargins frame = framed.isNull() ? frame_allowance : framed;

    const bool zoomed_before = area->property(built_place).isValid();
    const QSize content = zoomed_before ? area->property(built_place).toRect().size() : area->size();
    // The menu bar above the area, which does not zoom.
    const auto* main_window = qobject_cast<const QMainWindow*>(window);
    const QWidget* menu = main_window != nullptr && area != window ? main_window->menuWidget() : nullptr;
    // The window's layout gives it its height for the window's width, which at
    // a fractional scale can be a pixel more than its size hint says.
    const int menu_height =
        menu != nullptr ? std::max(menu->sizeHint().height(), menu->heightForWidth(room.width())) : 0;
    const QSize beside(0, menu_height);
    const double zoom = fitting_zoom(content, beside.grownBy(frame), room);
    // A window that fits and was never zoomed keeps its controls untouched.
    if (zoom < 1.0 || zoomed_before) zoom_controls(area, zoom);
    return zoom;
}

QWidget* scrolled_inside(QWidget* window) {
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName("rollen");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inside = new QWidget;
    inside->setObjectName("innen");
    scroll->setWidget(inside);
    auto* whole = new QVBoxLayout(window);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll);
    return inside;
}

}  // namespace zelk20::ui
