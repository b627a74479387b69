#include "cli/service_report.h"

#include <algorithm>
#include <ctime>

#include "cli/report.h"

namespace zelk20::cli {

namespace {

std::string said(const Message& message, Language language) { return std::string(message.in(language)); }

// "%1" in `text` replaced by `value`.
std::string filled(const Message& message, Language language, const std::string& value) {
    std::string text = said(message, language);
    const auto at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string local_time(std::chrono::system_clock::time_point time, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const std::tm local = *std::localtime(&seconds);  // one thread, as the frame log's times
    char text[64];
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

std::vector<std::string> lines_of(const std::string& text, const std::string& separator) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = text.find(separator, from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + separator.size();
    }
    return lines;
}

}  // namespace

ReportText service_report_text(const ReportFacts& facts, Language language) {
    ReportText report;
    report.title = said(history_texts::report_title, language);
    report.head.push_back(filled(history_texts::report_date, language, local_time(facts.written, "%Y-%m-%d %H:%M")));
    if (!facts.port.empty()) report.head.push_back(filled(history_texts::port, language, port_place(facts.port, facts.device)));
    report.configuration_heading = said(history_texts::report_configuration, language);
    if (facts.configuration) {
        // A set written without a read before it has no version or Fa number:
        // placeholders of their length, for the lines left out below.
        ReadAnswer shown = *facts.configuration;
        shown.version.resize(std::max<std::size_t>(shown.version.size(), 4), ' ');
        shown.fa_number.resize(std::max<std::size_t>(shown.fa_number.size(), 11), '0');
        std::vector<std::string> lines = lines_of(configuration_text(shown, language), "\n");
        // Its last two lines, the version and the Fa number, name the module in the head.
        const std::string module = lines.size() >= 2 ? lines[lines.size() - 2] + ", " + lines.back() : std::string();
        if (lines.size() >= 2) lines.resize(lines.size() - 2);
        // A set written without a read before it: the module is not known by name.
        report.head.push_back(facts.configuration->version.empty() ? said(history_texts::module_not_read, language)
                                                                   : filled(history_texts::module, language, module));
        report.configuration_heading += ' ';
        report.configuration_heading +=
            said(facts.last_written ? history_texts::report_last_written : history_texts::report_last_read, language);
        report.configuration = std::move(lines);
    } else {
        report.head.push_back(said(history_texts::module_not_read, language));
        report.configuration.push_back(said(history_texts::report_not_read, language));
    }
    report.present_heading = said(history_texts::report_present, language);
    if (facts.present) {
        report.present = lines_of(status_line(status_display(*facts.present), language), " | ");
    } else {
        report.present.push_back(said(history_texts::report_no_data, language));
    }
    const bool one_day = local_time(facts.from, "%Y-%m-%d") == local_time(facts.to, "%Y-%m-%d");
    std::string span = said(history_texts::from_to, language);
    span.replace(span.find("%1"), 2, local_time(facts.from, "%Y-%m-%d %H:%M:%S"));
    span.replace(span.find("%2"), 2, local_time(facts.to, one_day ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S"));
    report.plot_heading = filled(history_texts::report_plot, language, span);
    report.events_heading = filled(history_texts::report_events, language, span);
    return report;
}

}  // namespace zelk20::cli
