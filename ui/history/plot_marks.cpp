#include "ui/history/plot_marks.h"

#include <algorithm>
#include <array>

namespace zelk20::ui {

namespace {

// A lane's height, and the least width a band or gap gets so that one frame still shows.
constexpr double lane_height = 5;
constexpr double least_width = 2;

}  // namespace

// Six of the seven lamps light yellow: their bands would be told apart only
// by their lane. The two lamp colours stay with the hardware fault (yellow,
// along both plots) and the output's power-good (red); the other alarms take
// colours apart from the lines' and from each other in one plot, that also
// readers who cannot tell red from green can tell apart.
QColor band_colour(std::size_t lamp) {
    static const std::array<QColor, lamp_count> colours = {
        QColor(86, 180, 233),   // Uin1<Power Good: sky blue
        QColor(0, 158, 115),    // Uin2<Power Good: bluish green
        QColor(211, 47, 40),    // Uout<Power Good: its lamp's red
        QColor(204, 121, 167),  // Überstrom I1: reddish purple
        QColor(230, 159, 0),    // Überstrom I2: orange
        QColor(0, 114, 178),    // Überstrom Iout: blue
        QColor(241, 220, 27),   // Hardwarefehler: its lamp's yellow
    };
    return colours[std::min(lamp, lamp_count - 1)];
}

PlotMarks::PlotMarks(QCustomPlot* plot, QCPAxisRect* rect, std::vector<std::size_t> lanes)
    : QCPAbstractItem(plot), rect_(rect), lanes_(std::move(lanes)) {
    setClipAxisRect(rect);
    setSelectable(false);
}

void PlotMarks::set_marks(std::vector<AlarmBand> bands, std::vector<GapSpan> gaps) {
    bands_ = std::move(bands);
    gaps_ = std::move(gaps);
}

double PlotMarks::bands_height() const { return 1 + static_cast<double>(lanes_.size()) * (lane_height + 1); }

double PlotMarks::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

void PlotMarks::draw(QCPPainter* painter) {
    QCPAxis* time = rect_->axis(QCPAxis::atBottom);
    const QRect area = rect_->rect();
    const auto span = [&](double from, double to) {
        const double left = time->coordToPixel(from);
        const double right = std::max(time->coordToPixel(to), left + least_width);
        return std::pair{left, right};
    };
    painter->setPen(Qt::NoPen);
    for (const GapSpan& gap : gaps_) {
        if (gap.cause == HistoryGap::clock_set) continue;  // no time passed without frames: nothing to shade
        const auto [left, right] = span(gap.from, gap.to);
        painter->setBrush(gap.cause == HistoryGap::hand_over ? QColor(150, 80, 200, 45) : QColor(0, 0, 0, 30));
        painter->drawRect(QRectF(left, area.top(), right - left, area.height()));
    }
    for (const AlarmBand& band : bands_) {
        const auto lane = std::find(lanes_.begin(), lanes_.end(), band.lamp);
        if (lane == lanes_.end()) continue;
        const auto [left, right] = span(band.from, band.to);
        const double top = area.top() + 1 + static_cast<double>(lane - lanes_.begin()) * (lane_height + 1);
        painter->setBrush(band_colour(band.lamp));
        painter->setPen(QPen(band_colour(band.lamp).darker(140), 0));
        painter->drawRect(QRectF(left, top, right - left, lane_height));
        painter->setPen(Qt::NoPen);
    }
    if (pointer_) {
        painter->setPen(QPen(QColor(60, 60, 60), 1, Qt::DotLine));
        const double x = time->coordToPixel(*pointer_);
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

}  // namespace zelk20::ui
