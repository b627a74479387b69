#include "ui/history/plot_lines.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPixmap>

#include <qcustomplot.h>

namespace zelk20::ui {

namespace {

// A colour per channel; the lowest voltage and highest current in a lighter
// shade of it, the thresholds dashed in the full one.
const std::array<QColor, 3> channel_colours = {QColor(0, 90, 200), QColor(0, 150, 60), QColor(210, 70, 0)};

std::size_t channel_of(std::size_t series) { return series % 3; }

// A gap in a line: a point without a value just after the last one before
// the gap (a step line would carry its value on up to the next point).
constexpr double gap_after = 0.001;
const double no_value = std::numeric_limits<double>::quiet_NaN();

// A threshold, the lowest voltage and the highest current change rarely: a
// run of equal values is kept as its first point and one that moves along
// with the latest frame, and drawn as steps. Half the lines then cost next to
// nothing to draw.
// A run is never drawn out of a bucket (before `runs_from`): its points stay as they are.
void add_step_point(QCPGraphDataContainer& data, double key, double value, bool after_gap, double runs_from) {
    if (after_gap && !data.isEmpty()) data.add(QCPGraphData((data.constEnd() - 1)->key + gap_after, no_value));
    const int size = data.size();
    if (!after_gap && size >= 2 && data.at(size - 2)->key >= runs_from && data.at(size - 1)->value == value &&
        data.at(size - 2)->value == value) {
        (data.end() - 1)->key = key;
        return;
    }
    data.add(QCPGraphData(key, value));
}

// Drops the points before `key`, keeping a run that began earlier by moving
// its first point up to `key`.
void drop_step_points_before(QCPGraphDataContainer& data, double key) {
    if (data.isEmpty() || data.constBegin()->key >= key) return;
    auto last_before = data.findBegin(key, true);
    if (last_before != data.constEnd() && last_before->key < key && !std::isnan(last_before->value)) {
        (data.begin() + (last_before - data.constBegin()))->key = key;
    }
    data.removeBefore(key);
}

double measured(const HistoryPoint& point, std::size_t series) {
    return point.values.measured_hundredths[series] / 100.0;
}
double threshold(const HistoryPoint& point, std::size_t line) { return point.values.threshold_tenths[line] / 10.0; }

}  // namespace

bool is_extreme(std::size_t series) { return series >= 6; }

QColor series_colour(std::size_t series) {
    const QColor full = channel_colours[channel_of(series)];
    return is_extreme(series) ? full.lighter(165) : full;
}

namespace {

// A legend sample, drawn in the sample's own 24 x 12 units at each pixel
// ratio a screen is likely to have, so that it is sharp and, shown at the
// size of the sample (legend_sample_size), exactly that size at every scale.
template <typename Draw>
QIcon legend_sample(Draw draw) {
    QIcon icon;
    for (const int ratio : {1, 2, 3}) {
        QPixmap picture(legend_sample_size * ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.scale(ratio, ratio);
        draw(painter);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace

// A short line in the series' colour, as its legend entry.
QIcon line_icon(const QColor& colour) {
    return legend_sample([&colour](QPainter& painter) {
        painter.setPen(QPen(colour, 3));
        painter.drawLine(2, 6, 22, 6);
    });
}

QIcon dashed_icon() {
    return legend_sample([](QPainter& painter) {
        painter.setPen(QPen(Qt::darkGray, 2, Qt::DashLine));
        painter.drawLine(0, 6, 24, 6);
    });
}

QIcon band_icon(const QColor& colour) {
    return legend_sample([&colour](QPainter& painter) {
        painter.setPen(QPen(colour.darker(140), 1));
        painter.setBrush(colour);
        painter.drawRect(2, 3, 20, 6);
    });
}

PlotLines::PlotLines(std::span<QCPGraph* const> series, std::span<QCPGraph* const> thresholds)
    : series_(series), thresholds_(thresholds) {}

// Each line with its value in a frame's numbers, and whether it is drawn as steps.
template <typename Each>
void PlotLines::each_line(Each each) {
    for (std::size_t k = 0; k < series_.size(); ++k) {
        each(*series_[k]->data(), [k](const StatusValues& values) { return values.measured_hundredths[k] / 100.0; },
             is_extreme(k));
    }
    for (std::size_t k = 0; k < thresholds_.size(); ++k) {
        each(*thresholds_[k]->data(), [k](const StatusValues& values) { return values.threshold_tenths[k] / 10.0; },
             true);
    }
}

void PlotLines::fill(const History& history) {
    for (QCPGraph* graph : series_) graph->data()->clear();
    for (QCPGraph* graph : thresholds_) graph->data()->clear();
    buckets_end_ = -std::numeric_limits<double>::infinity();
    for (const HistoryBucket& bucket : history.buckets()) add_bucket(bucket);
    add_filling(history);
    // The plain lines in one go: adding point by point would sort each time.
    QVector<QCPGraphData> line;
    line.reserve(static_cast<int>(2 * history.points().size()));
    for (std::size_t k = 0; k < series_.size(); ++k) {
        QCPGraphDataContainer& data = *series_[k]->data();
        if (is_extreme(k)) {
            for (const HistoryPoint& point : history.points()) {
                add_step_point(data, point.axis, measured(point, k), point.gap != HistoryGap::none, buckets_end_);
            }
            continue;
        }
        line.clear();
        for (const HistoryPoint& point : history.points()) {
            if (point.gap != HistoryGap::none && (!line.isEmpty() || !data.isEmpty())) {
                const double last = line.isEmpty() ? (data.constEnd() - 1)->key : line.last().key;
                line.append(QCPGraphData(last + gap_after, no_value));
            }
            line.append(QCPGraphData(point.axis, measured(point, k)));
        }
        data.add(line, true);
    }
    for (std::size_t k = 0; k < thresholds_.size(); ++k) {
        QCPGraphDataContainer& data = *thresholds_[k]->data();
        for (const HistoryPoint& point : history.points()) {
            add_step_point(data, point.axis, threshold(point, k), point.gap != HistoryGap::none, buckets_end_);
        }
    }
}

void PlotLines::add_latest(const History& history) {
    const auto& buckets = history.buckets();
    for (auto b = std::lower_bound(buckets.begin(), buckets.end(), buckets_end_,
                                   [](const HistoryBucket& bucket, double end) { return bucket.axis < end; });
         b != buckets.end(); ++b) {
        add_bucket(*b);
    }
    add_point(history.points().back());
    const double oldest = buckets.empty() ? history.points().front().axis : buckets.front().axis;
    each_line([&](QCPGraphDataContainer& data, auto, bool steps) {
        if (steps) {
            drop_step_points_before(data, oldest);
        } else {
            data.removeBefore(oldest);
        }
    });
}

void PlotLines::add_point(const HistoryPoint& point) {
    const bool after_gap = point.gap != HistoryGap::none;
    each_line([&](QCPGraphDataContainer& data, auto value_of, bool steps) {
        if (steps) return add_step_point(data, point.axis, value_of(point.values), after_gap, buckets_end_);
        if (after_gap && !data.isEmpty()) data.add(QCPGraphData((data.constEnd() - 1)->key + gap_after, no_value));
        data.add(QCPGraphData(point.axis, value_of(point.values)));
    });
}

void PlotLines::add_filling(const History& history) {
    const std::optional<HistoryBucket>& filling = history.filling();
    if (!filling || history.points().empty()) return;
    // Its points have left the full rate: drawn folded over the part of its
    // width they span, until the complete bucket takes their place.
    const double until = history.points().front().axis;
    if (until <= filling->axis) return;
    const double width = until - filling->axis;
    each_line([&](QCPGraphDataContainer& data, auto value_of, bool) {
        QVector<QCPGraphData> folded;
        if (filling->gap != HistoryGap::none) folded.append(QCPGraphData(filling->axis, no_value));
        folded.append(QCPGraphData(filling->axis + width / 4, value_of(filling->lowest)));
        folded.append(QCPGraphData(filling->axis + 3 * width / 4, value_of(filling->highest)));
        data.add(folded, true);
    });
}

void PlotLines::add_bucket(const HistoryBucket& bucket) {
    const double width = std::chrono::duration<double>(history_bucket_width).count();
    const double end = bucket.axis + width;
    each_line([&](QCPGraphDataContainer& data, auto value_of, bool) {
        // The bucket's points at full rate, while they were still in the lines, give way to it.
        data.remove(std::max(buckets_end_, bucket.axis), end);
        QVector<QCPGraphData> folded;
        if (bucket.gap != HistoryGap::none) folded.append(QCPGraphData(bucket.axis, no_value));
        folded.append(QCPGraphData(bucket.axis + width / 4, value_of(bucket.lowest)));
        folded.append(QCPGraphData(bucket.axis + 3 * width / 4, value_of(bucket.highest)));
        data.add(folded, true);
    });
    buckets_end_ = end;
}

}  // namespace zelk20::ui
