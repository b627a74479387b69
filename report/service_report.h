#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/status_frame.h"
#include "parameter/line_messages.h"
#include "texts/text_sets.h"

// What the service report says, as text, without drawing it: the history
// window's "Bericht..." draws it on A4 pages with the plot and the event list.
namespace zelk20::report {

struct ReportFacts {
    std::chrono::system_clock::time_point written;
    std::string port;    // "COM1"; empty when no port was opened (no line then)
    std::string device;  // what it reaches, or empty
    // The configuration as last read or written in this session (the version
    // and Fa number from the last read), or none.
    std::optional<ReadAnswer> configuration;
    bool last_written = false;  // the set is the one last written, not read
    std::optional<StatusValues> present;  // the latest frame's numbers; none while the link is silent
    std::chrono::system_clock::time_point from;  // the span of the plot and the events
    std::chrono::system_clock::time_point to;
};

struct ReportText {
    std::string title;
    std::vector<std::string> head;  // date, port and device, module
    std::string configuration_heading;
    std::vector<std::string> configuration;  // in the parameter window's words, or that it was not read
    std::string present_heading;
    std::vector<std::string> present;  // a line per channel, then the lamps lit
    std::string plot_heading;          // with the span
    std::string events_heading;
};

ReportText service_report_text(const ReportFacts& facts, Language language);

}  // namespace zelk20::report
