#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <span>

#include <QColor>
#include <QIcon>

#include "link/history.h"

class QCPGraph;

// The history plot's lines as QCustomPlot holds them: a colour per channel,
// a gap where the link fell silent or the port was handed over, and the
// lines that change rarely (thresholds, lowest voltages, highest currents)
// kept as steps. Series in value label order, thresholds as the frame orders them.
namespace zelk20::ui {

// The lowest voltages and highest currents (series 6 to 11).
bool is_extreme(std::size_t series);
QColor series_colour(std::size_t series);
// A short line in a series' colour, as its legend entry; a dashed one for the thresholds.
QIcon line_icon(const QColor& colour);
QIcon dashed_icon();

// The lines drawn afresh from the whole history.
void fill_lines(const std::deque<HistoryPoint>& points, std::span<QCPGraph* const> series,
                std::span<QCPGraph* const> thresholds);
// The lines' keys are the points' places on the time axis (HistoryPoint::axis).
// The latest point added; points before `oldest` (the history's first) dropped.
void add_to_lines(const HistoryPoint& point, double oldest, std::span<QCPGraph* const> series,
                  std::span<QCPGraph* const> thresholds);

}  // namespace zelk20::ui
