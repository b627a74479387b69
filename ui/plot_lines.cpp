#include "ui/plot_lines.h"

#include <array>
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
void add_step_point(QCPGraphDataContainer& data, double key, double value, bool after_gap) {
    if (after_gap && !data.isEmpty()) data.add(QCPGraphData((data.constEnd() - 1)->key + gap_after, no_value));
    const int size = data.size();
    if (!after_gap && size >= 2 && data.at(size - 1)->value == value && data.at(size - 2)->value == value) {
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

// A short line in the series' colour, as its legend entry.
QIcon line_icon(const QColor& colour) {
    QPixmap picture(24, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(colour, 3));
    painter.drawLine(2, 6, 22, 6);
    return QIcon(picture);
}

QIcon dashed_icon() {
    QPixmap picture(24, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::darkGray, 2, Qt::DashLine));
    painter.drawLine(0, 6, 24, 6);
    return QIcon(picture);
}

void fill_lines(const std::deque<HistoryPoint>& points, std::span<QCPGraph* const> series,
                std::span<QCPGraph* const> thresholds) {
    for (QCPGraph* graph : series) graph->data()->clear();
    for (QCPGraph* graph : thresholds) graph->data()->clear();
    QVector<QCPGraphData> line;
    line.reserve(static_cast<int>(2 * points.size()));
    for (std::size_t k = 0; k < series.size(); ++k) {
        if (is_extreme(k)) {
            for (const HistoryPoint& point : points) {
                add_step_point(*series[k]->data(), point.axis, measured(point, k), point.after_gap);
            }
            continue;
        }
        line.clear();
        for (const HistoryPoint& point : points) {
            const double key = point.axis;
            if (point.after_gap && !line.isEmpty()) line.append(QCPGraphData(line.last().key + gap_after, no_value));
            line.append(QCPGraphData(key, measured(point, k)));
        }
        series[k]->data()->set(line, true);
    }
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        QCPGraphDataContainer& data = *thresholds[k]->data();
        for (const HistoryPoint& point : points) {
            add_step_point(data, point.axis, threshold(point, k), point.after_gap);
        }
    }
}

void add_to_lines(const HistoryPoint& point, double oldest, std::span<QCPGraph* const> series,
                  std::span<QCPGraph* const> thresholds) {
    const double key = point.axis;
    for (std::size_t k = 0; k < series.size(); ++k) {
        QCPGraphDataContainer& data = *series[k]->data();
        if (is_extreme(k)) {
            add_step_point(data, key, measured(point, k), point.after_gap);
            drop_step_points_before(data, oldest);
            continue;
        }
        if (point.after_gap && !data.isEmpty()) data.add(QCPGraphData((data.constEnd() - 1)->key + gap_after, no_value));
        data.add(QCPGraphData(key, measured(point, k)));
        data.removeBefore(oldest);
    }
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        QCPGraphDataContainer& data = *thresholds[k]->data();
        add_step_point(data, key, threshold(point, k), point.after_gap);
        drop_step_points_before(data, oldest);
    }
}

}  // namespace zelk20::ui
