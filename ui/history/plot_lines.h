#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include <QColor>
#include <QIcon>
#include <QSize>

#include "history/history.h"

class QCPGraph;

// The history plot's lines as QCustomPlot holds them: a colour per channel,
// a gap where the link fell silent or the port was handed over, and the
// lines that change rarely (thresholds, lowest voltages, highest currents)
// kept as steps. Series in value label order, thresholds as the frame orders
// them. Older data comes from the history's buckets: each as its lowest and
// then its highest value, so that a dip of one frame still shows.
namespace zelk20::ui {

// The lowest voltages and highest currents (series 6 to 11).
bool is_extreme(std::size_t series);
QColor series_colour(std::size_t series);
// The legend's samples, each shown at this size: a sample of another
// aspect than its pictures is drawn wider than its room on a screen
// at 200 % and runs into its name.
inline constexpr QSize legend_sample_size{24, 12};
// A short line in a series' colour, as its legend entry; a dashed one for the thresholds.
QIcon line_icon(const QColor& colour);
QIcon dashed_icon();
// An alarm band's legend entry: a short band in its colour.
QIcon band_icon(const QColor& colour);

class PlotLines {
public:
    PlotLines(std::span<QCPGraph* const> series, std::span<QCPGraph* const> thresholds);

    // The lines drawn afresh from the whole history.
    void fill(const History& history);
    // The history's latest point added; the buckets completed since added in
    // place of the points they hold, and what the history dropped dropped.
    void add_latest(const History& history);

private:
    void add_point(const HistoryPoint& point);
    void add_bucket(const HistoryBucket& bucket);
    // The bucket still filling, over the part its points have left the full rate.
    void add_filling(const History& history);
    template <typename Each>
    void each_line(Each each);

    std::span<QCPGraph* const> series_;
    std::span<QCPGraph* const> thresholds_;
    // Where the buckets in the lines end; the points after are at full rate.
    double buckets_end_ = -std::numeric_limits<double>::infinity();
};

}  // namespace zelk20::ui
