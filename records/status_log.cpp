#include "records/status_log.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "history/event_names.h"
#include "records/local_time.h"

namespace zelk20 {

namespace {

// Log columns after the time, in value label order; then one per alarm bit 0 to 7.
constexpr std::array<std::string_view, value_label_count> value_columns = {
    "u_in1_V",     "u_in2_V",     "u_out_V",     "i_in1_A",     "i_in2_A",     "i_out_A",
    "umin_in1_V",  "umin_in2_V",  "umin_out_V",  "imax_in1_A",  "imax_in2_A",  "imax_out_A",
    "pgood_in1_V", "pgood_in2_V", "pgood_out_V", "igood_in1_A", "igood_in2_A", "igood_out_A"};

// The byte-order mark that tells a spreadsheet program the file is UTF-8.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

struct Spelling {
    char separator;
    char decimal_mark;
    bool byte_order_mark;
};

constexpr Spelling spelling(CsvFormat format) {
    return format == CsvFormat::excel_de ? Spelling{';', ',', true} : Spelling{',', '.', false};
}

}  // namespace

CsvLine::CsvLine(CsvFormat format)
    : separator_(spelling(format).separator), decimal_mark_(spelling(format).decimal_mark) {}

void CsvLine::next_field() {
    if (!first_) line_ += separator_;
    first_ = false;
}

CsvLine& CsvLine::text(std::string_view field) {
    next_field();
    const char special[] = {separator_, '"', '\r', '\n', '\0'};
    if (field.find_first_of(special) == std::string_view::npos) {
        line_ += field;
        return *this;
    }
    line_ += '"';
    for (char c : field) {
        if (c == '"') line_ += '"';
        line_ += c;
    }
    line_ += '"';
    return *this;
}

CsvLine& CsvLine::number(unsigned value, int decimals) {
    next_field();
    std::array<char, 16> text{};
    const unsigned scale = decimals == 2 ? 100 : 10;
    std::snprintf(text.data(), text.size(), "%u%c%0*u", value / scale, decimal_mark_, decimals, value % scale);
    line_ += text.data();
    return *this;
}

std::string csv_header(CsvFormat format) {
    CsvLine header(format);
    header.text("time");
    for (std::string_view column : value_columns) header.text(column);
    for (const AlarmNames& alarm : alarm_bit_names) header.text(alarm.column);
    return header.line();
}

std::string csv_row(std::chrono::system_clock::time_point time, const StatusValues& values, CsvFormat format) {
    CsvLine row(format);
    row.text(iso8601_local(time));
    for (std::uint16_t hundredths : values.measured_hundredths) row.number(hundredths, 2);
    for (std::uint8_t tenths : values.threshold_tenths) row.number(tenths, 1);
    for (const AlarmNames& alarm : alarm_bit_names) row.text((values.alarm & alarm.bit) != 0 ? "1" : "0");
    return row.line();
}


namespace {

// Enough of a file's beginning for its first line: the longest header and more.
constexpr std::size_t head_bytes = 4096;
// How far back from its end a half row is looked for; a row is far shorter.
constexpr std::size_t tail_bytes = 4096;

std::string first_line_of(std::string_view header, CsvFormat format) {
    std::string first(spelling(format).byte_order_mark ? utf8_byte_order_mark : "");
    first += header;
    return first;
}


}  // namespace

CsvFile::CsvFile(const std::filesystem::path& path, std::string_view header, CsvFormat format, std::nullopt_t)
    : path_(path), header_(header), format_(format) {
    if (const std::error_code error = file_.open(path)) {
        fail(file_.locked_by_another() ? LogProblem::in_use : LogProblem::not_written, error);
    }
}

CsvFile::CsvFile(const std::filesystem::path& path, std::string_view header, CsvFormat format, LogFile::Start start)
    : CsvFile(path, header, format, std::nullopt) {
    begin(start);
}

CsvFile CsvFile::held(const std::filesystem::path& path, std::string_view header, CsvFormat format) {
    return CsvFile(path, header, format, std::nullopt);
}

LogStart CsvFile::start_found() const {
    return log_start_of(file_.read(0, head_bytes), header_, format_);
}

void CsvFile::begin(LogFile::Start start) {
    if (!good()) return;
    if (start == LogFile::Start::replace) {
        if (const std::error_code error = file_.cut_to(0)) return fail(LogProblem::not_written, error);
    } else if (const LogStart found = start_found(); found == LogStart::other) {
        return fail(LogProblem::header_differs);
    } else if (found == LogStart::header_matches) {
        // A row cut short (the power failed in its write) would run into the next one.
        const std::uint64_t size = file_.size();
        const std::uint64_t from = size > tail_bytes ? size - tail_bytes : 0;
        const std::string tail = file_.read(from, static_cast<std::size_t>(size - from));
        const std::size_t line_end = tail.rfind('\n');
        if (!tail.empty() && tail.back() != '\n' && line_end != std::string::npos) {
            if (const std::error_code error = file_.cut_to(from + line_end + 1)) {
                return fail(LogProblem::not_written, error);
            }
        }
        return;
    }
    if (file_.size() == 0) {
        add(first_line_of(header_, format_));
        rows_unchecked_ = 0;
    }
}

void CsvFile::add(std::string_view row) {
    // A file refused, or gone: its rows would go nowhere.
    if (!file_.is_open() || problem_ == LogProblem::gone || problem_ == LogProblem::header_differs) return;
    std::string line(row);
    line += "\r\n";
    if (const std::error_code error = file_.write(line)) return fail(LogProblem::not_written, error);
    problem_ = LogProblem::none;
    error_.clear();
    ++rows_unchecked_;
}

void CsvFile::check_place() {
    if (!file_.is_open() || problem_ == LogProblem::gone) return;
    if (file_.still_at(path_)) {
        rows_unchecked_ = 0;
        return;
    }
    deleted_ = file_.deleted();
    fail(LogProblem::gone, std::make_error_code(std::errc::no_such_file_or_directory));
}

void CsvFile::withdraw() {
    const bool ours = file_.created() && file_.size() == 0 && file_.still_at(path_);
    file_ = LogFile();
    if (ours) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void CsvFile::fail(LogProblem problem, std::error_code error) {
    problem_ = problem;
    error_ = error;
}

LogStart log_start_of(std::string_view head, std::string_view header, CsvFormat format) {
    if (head.empty()) return LogStart::empty;
    const std::string expected = first_line_of(header, format) + "\r\n";
    return head.substr(0, expected.size()) == expected ? LogStart::header_matches : LogStart::other;
}

LogStart existing_log_start(const std::filesystem::path& path, std::string_view header, CsvFormat format) {
    // Only a regular file is read: a FIFO would keep the reader waiting.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return LogStart::empty;
    std::ifstream file(path, std::ios::binary);
    std::string head(head_bytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return log_start_of(head, header, format);
}

namespace {

// A free text as one field of a row: the module's version bytes may be
// anything at all, and a line end would split the row.
std::string printable(std::string_view text) {
    std::string field(text);
    for (char& c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return field;
}

}  // namespace

std::string history_events_csv_header(CsvFormat format) {
    return CsvLine(format).text("time").text("event").text("state").line();
}

std::string csv_row(const HistoryEvent& event, CsvFormat format) {
    const EventWords words = event_words(event, EventReader::log_file);
    return CsvLine(format).text(iso8601_local(event.time)).text(words.event).text(printable(words.state)).line();
}

}  // namespace zelk20
