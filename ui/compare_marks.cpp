#include "ui/compare_marks.h"

#include <QFrame>
#include <QWidget>

namespace zelk20::ui {

namespace {

// Orange, apart from the red "!" of a field left empty: a difference is no
// fault of the window's, but something to look at.
const QColor mark_colour{0xFF, 0x80, 0x00};
constexpr int mark_margin = 3;  // around the control, a pixel between it and the line
constexpr int mark_line = 2;

}  // namespace

std::size_t CompareMarks::place(WindowField field) {
    return field.kind == WindowField::Kind::threshold ? field.index : parameter_byte::threshold_count + field.index;
}

void CompareMarks::make(QWidget* control, WindowField field) {
    auto* frame = new QFrame(control->parentWidget());
    frame->setObjectName("vergleich_" + control->objectName());
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(mark_line);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, mark_colour);
    frame->setPalette(palette);
    frame->setGeometry(control->geometry().adjusted(-mark_margin, -mark_margin, mark_margin, mark_margin));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->stackUnder(control);
    frame->hide();
    frames_.at(place(field)) = frame;
    controls_.at(place(field)) = control;
}

void CompareMarks::show(const std::vector<WindowField>& differing, const std::vector<QString>& tips) {
    clear();
    for (std::size_t k = 0; k < differing.size(); ++k) {
        const std::size_t at = place(differing[k]);
        frames_.at(at)->show();
        controls_.at(at)->setToolTip(k < tips.size() ? tips[k] : QString());
    }
    shown_ = !differing.empty();
}

bool CompareMarks::clear() {
    if (!shown_) return false;
    for (std::size_t k = 0; k < mark_count; ++k) {
        if (frames_[k]->isHidden()) continue;
        frames_[k]->hide();
        controls_[k]->setToolTip({});
    }
    shown_ = false;
    return true;
}

}  // namespace zelk20::ui
