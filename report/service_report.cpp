/*
 * Builds the service report's texts from ReportFacts in one language, without drawing them.
 * service_report_text fills the title and head lines, then the configuration and present-state
 * sections, then the plot and event headings with the shown span. said takes a message's text in
 * the language, and filled puts a value into its "%1".
 */
#include "report/service_report.h"

#include <algorithm>

#include "records/local_time.h"
#include "report/report_words.h"

namespace zelk20::report {

namespace {

std::string said(const Message& message, Language language) { return std::string(message.in(language)); }

// "%1" in `text` replaced by `value`.
std::string filled(const Message& message, Language language, const std::string& value) {
    std::string text = said(message, language);
    const auto at = text.find("%1");
    // Only the first "%1" is replaced. A text without one comes back unchanged and the value is
    // dropped.
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

ReportText service_report_text(const ReportFacts& facts, Language language) {
    ReportText report;
    report.title = said(history_texts::report_title, language);
    report.head.push_back(filled(history_texts::report_date, language, local_time_text(facts.written, LocalTimeForm::minute)));
    // The port line is left out entirely when no port was opened.
    if (!facts.port.empty()) report.head.push_back(filled(history_texts::port, language, port_place(facts.port, facts.device)));
    report.configuration_heading = said(history_texts::report_configuration, language);
    if (facts.configuration) {
        // A set written without a read before it has no version or Fa number:
        // placeholders of their length, for lines that are then not used.
        ReadAnswer shown = *facts.configuration;
        // max keeps a field that is already long enough as it is. Only short ones are padded, so
        // an empty version becomes four spaces.
        shown.version.resize(std::max<std::size_t>(shown.version.size(), 4), ' ');
        shown.fa_number.resize(std::max<std::size_t>(shown.fa_number.size(), 11), '0');
        // The padded copy goes to configuration_words. The emptiness test below still looks at the
        // unpadded facts.configuration.
        ConfigurationWords words = configuration_words(shown, language);
        const std::string module = words.version + ", " + words.fa_number;
        // A set written without a read before it: the module is not known by name.
        report.head.push_back(facts.configuration->version.empty() ? said(history_texts::module_not_read, language)
                                                                   : filled(history_texts::module, language, module));
        // The heading gains a suffix telling whether the shown set is the one last written or last
        // read.
        report.configuration_heading += ' ';
        report.configuration_heading +=
            said(facts.last_written ? history_texts::report_last_written : history_texts::report_last_read, language);
        report.configuration = std::move(words.items);
    } else {
        // With no configuration, the head and the section both say it was not read.
        report.head.push_back(said(history_texts::module_not_read, language));
        report.configuration.push_back(said(history_texts::report_not_read, language));
    }
    report.present_heading = said(history_texts::report_present, language);
    if (facts.present) {
        const StatusWords words = status_words(status_display(*facts.present), language);
        // One present line per channel, with the lamps line appended last.
        report.present.assign(words.channels.begin(), words.channels.end());
        report.present.push_back(words.lamps);
    } else {
        report.present.push_back(said(history_texts::report_no_data, language));
    }
    const LocalSpan ends = local_span(facts.from, facts.to);
    std::string span = said(history_texts::from_to, language);
    // The unchecked find requires from_to to contain both "%1" and "%2". Otherwise find yields
    // npos and replace throws std::out_of_range.
    span.replace(span.find("%1"), 2, ends.from);
    span.replace(span.find("%2"), 2, ends.to);
    // The plot and event headings both carry the same span text.
    report.plot_heading = filled(history_texts::report_plot, language, span);
    report.events_heading = filled(history_texts::report_events, language, span);
    return report;
}

}  // namespace zelk20::report
