#include "ui/history/plot_marks.h"

#include <algorithm>

namespace zelk20::ui {

namespace {

// A lane's height, and the least width a band or gap gets so that one frame still shows.
constexpr double lane_height = 5;
constexpr double least_width = 2;

}  // namespace

// The lamps' lit faces: yellow, and red for the output's power-good lamp.
QColor lamp_colour(std::size_t lamp) { return lamp == 2 ? QColor(211, 47, 40) : QColor(241, 220, 27); }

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
        painter->setBrush(lamp_colour(band.lamp));
        painter->setPen(QPen(lamp_colour(band.lamp).darker(140), 0));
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
