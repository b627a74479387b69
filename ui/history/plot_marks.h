#pragma once

#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "history/history_view.h"

// What the history plot draws in an axis rect besides its lines: a band in
// its alarm's colour along the top for each alarm lit (a lane per lamp), the
// gaps shaded by cause (a silent spell grey, a hand-over violet), and the
// pointer's line while the readout shows. Under the lines.
namespace zelk20::ui {

// The colour of a lamp's alarm band (lamps in the order of their alarm bits), one for each.
QColor band_colour(std::size_t lamp);

class PlotMarks : public QCPAbstractItem {
    Q_OBJECT
public:
    // `lanes`: the lamps whose bands run along this rect's top, from the top down.
    PlotMarks(QCustomPlot* plot, QCPAxisRect* rect, std::vector<std::size_t> lanes);

    void set_marks(std::vector<AlarmBand> bands, std::vector<GapSpan> gaps);
    // The pointer's place on the time axis, or none.
    void set_pointer(std::optional<double> axis) { pointer_ = axis; }
    // How far the lanes reach down from the top, in pixels.
    double bands_height() const;

    const std::vector<AlarmBand>& bands() const { return bands_; }
    const std::vector<GapSpan>& gaps() const { return gaps_; }

    double selectTest(const QPointF& pos, bool only_selectable, QVariant* details) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect* rect_;
    std::vector<std::size_t> lanes_;
    std::vector<AlarmBand> bands_;
    std::vector<GapSpan> gaps_;
    std::optional<double> pointer_;
};

}  // namespace zelk20::ui
