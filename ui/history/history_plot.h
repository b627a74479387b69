#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QWidget>

#include "history/history.h"
#include "texts/text_sets.h"

class QCheckBox;
class QLabel;
class QCPAxisRect;
class QCPGraph;
class QCPItemText;
class QCPPainter;
class QCustomPlot;
class QPainter;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace zelk20::ui {

class PlotLines;
class PlotMarks;

// The history window's plot: the twelve measured values over a span of time
// (voltages above, currents below, the thresholds dashed), with a legend
// whose check boxes show and hide the lines. The view follows the latest
// frame until it is held: by the pause, or by the mouse (the wheel zooms the
// time axis about the pointer, a drag moves it); follow() brings it back to
// now. Alarm bands along the tops, gaps shaded by cause, and a readout of
// the values under the pointer.
class HistoryPlot : public QWidget {
    Q_OBJECT
public:
    HistoryPlot(History& history, QWidget* parent);
    ~HistoryPlot() override;

    // The span the view shows, ending now while it follows.
    void set_span(std::chrono::seconds span);
    // Back to now, or held where it is.
    void follow();
    void hold();
    bool held() const { return held_; }

    // The lines from the whole history; then one frame at a time.
    void rebuild();
    void add_latest();
    // update_view() now, or once the time axis has moved by a pixel.
    void redraw_soon();
    // The view moved on to the latest time (unless held), its value axes
    // fitted, and redrawn.
    void update_view();

    void apply_language(Language language);
    // A control of the window's at the foot of the legend column.
    void add_below_legend(QWidget* control);
    // The plot as a picture, under `title` (a line each) and the legend of the lines shown.
    QPixmap picture(const QStringList& title);
    // The plot drawn at `size` into `painter` (a report's page), as vectors,
    // without the readout.
    void draw_into(QCPPainter* painter, QSize size);
    // The legend of the lines shown, in rows `width` wide from the painter's
    // origin; its height (only measured without a painter).
    double draw_legend(QPainter* painter, double width) const;
    // The time span shown, on the wall clock.
    std::pair<std::chrono::system_clock::time_point, std::chrono::system_clock::time_point> shown_span() const;
    double last_redraw_ms() const;

signals:
    // The user zoomed or moved the view: it now stands where they left it.
    void held_by_user();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_plot();
    QLayout* build_legend();
    void set_series_visible(std::size_t series, bool visible);
    // Each value axis over the values its shown lines hold in view; the thresholds outside it marked at its edge.
    void fit_value_axes();
    // Runs `draw` with the note that the view stands hidden.
    void without_paused_note(const std::function<void()>& draw);
    // The plot's parts placed for a drawing of the viewport's size.
    void lay_out(const QRect& viewport);
    void held_by_mouse();
    void show_readout(double x_pixel);
    void hide_readout();
    QString readout_text(const HistorySample& sample) const;
    // The alarm a band stands for: its lamp's caption.
    QString band_caption(std::size_t lamp) const;
    // The legend names the alarms whose bands the view shows.
    void show_band_entries();

    History& history_;
    Language language_ = Language::german;
    QCustomPlot* plot_ = nullptr;
    std::array<QCPAxisRect*, 2> axis_rects_{};  // voltages, currents
    std::array<QCPGraph*, status_layout::measured_count> series_{};          // value label order
    std::array<QCPGraph*, status_layout::threshold_count> threshold_lines_{}; // as the frame orders them
    std::array<QCheckBox*, status_layout::measured_count> series_boxes_{};
    // The alarms' legend entries, each shown while its band is in view.
    std::array<QWidget*, lamp_count> band_entries_{};
    std::array<QLabel*, lamp_count> band_captions_{};
    std::array<PlotMarks*, 2> marks_{};
    std::array<std::array<QCPItemText*, 2>, 2> edge_marks_{};  // per axis rect: above, below
    QCPItemText* paused_note_ = nullptr;
    QCPItemText* readout_ = nullptr;
    QPushButton* show_thresholds_ = nullptr;
    QVBoxLayout* legend_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    std::unique_ptr<PlotLines> lines_;
    std::chrono::seconds span_{600};
    bool held_ = false;
    bool setting_view_ = false;  // the view's own change of the time axis, not the user's
    std::chrono::steady_clock::time_point last_redraw_{};
};

}  // namespace zelk20::ui
