#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <QString>

#include "parameter/config_compare.h"
#include "parameter/window_fields.h"

class QFrame;
class QWidget;

// The marks of "Vergleichen...": a coloured frame around each threshold
// field and check box that differs from the file, with the file's value as
// the control's tooltip. A frame lies beneath its control and lets every
// click through, so a marked box keeps its state and can be ticked as ever.
namespace zelk20::ui {

class CompareMarks {
public:
    inline static constexpr std::size_t mark_count = parameter_byte::threshold_count + check_box_count;

    // The frame around `control`, named "vergleich_" and the control's name,
    // hidden; `field` is the control's place in the compare.
    void make(QWidget* control, WindowField field);

    // Marks the fields of `differing`, each control with its tooltip (the
    // file's value, in the window's words), after taking away earlier marks.
    void show(const std::vector<WindowField>& differing, const std::vector<QString>& tips);
    // Takes every mark and its tooltip away; true when there were some.
    bool clear();
    bool shown() const { return shown_; }

private:
    static std::size_t place(WindowField field);

    std::array<QFrame*, mark_count> frames_{};
    std::array<QWidget*, mark_count> controls_{};
    bool shown_ = false;
};

}  // namespace zelk20::ui
