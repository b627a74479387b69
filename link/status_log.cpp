#include "link/status_log.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "link/calendar_time.h"

namespace zelk20 {

namespace {

// Log columns after the time, in value label order, then one per alarm bit 0 to 7.
constexpr std::array<std::string_view, value_label_count> value_columns = {
    "u_in1_V",     "u_in2_V",     "u_out_V",     "i_in1_A",     "i_in2_A",     "i_out_A",
    "umin_in1_V",  "umin_in2_V",  "umin_out_V",  "imax_in1_A",  "imax_in2_A",  "imax_out_A",
    "pgood_in1_V", "pgood_in2_V", "pgood_out_V", "igood_in1_A", "igood_in2_A", "igood_out_A"};
constexpr std::array<std::string_view, 8> alarm_columns = {
    "alarm_pgood_in1",       "alarm_pgood_in2",       "alarm_pgood_out", "alarm_overcurrent_in1",
    "alarm_overcurrent_in2", "alarm_overcurrent_out", "alarm_bit6",      "alarm_hardware_fault"};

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

// Local time broken down, with the milliseconds and the offset from UTC in minutes.
struct LocalTime {
    std::tm local;
    int milliseconds;
    int offset;
};

LocalTime local_time(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(time);
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    const std::tm local = local_calendar_time(seconds);
    const std::tm utc = utc_calendar_time(seconds);
    // The offset from the two broken-down times, since %z is not an offset everywhere.
    int day = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year) day = local.tm_year > utc.tm_year ? 1 : -1;
    const int offset = day * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    return {local, static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds), offset};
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
    for (std::string_view column : alarm_columns) header.text(column);
    return header.line();
}

std::string csv_row(std::chrono::system_clock::time_point time, const StatusValues& values, CsvFormat format) {
    CsvLine row(format);
    row.text(iso8601_local(time));
    for (std::uint16_t hundredths : values.measured_hundredths) row.number(hundredths, 2);
    for (std::uint8_t tenths : values.threshold_tenths) row.number(tenths, 1);
    for (unsigned bit = 0; bit < alarm_columns.size(); ++bit) row.text((values.alarm >> bit & 1) != 0 ? "1" : "0");
    return row.line();
}

std::string_view alarm_column(std::uint8_t bit) {
    for (std::size_t k = 0; k < alarm_columns.size(); ++k) {
        if (bit == 1u << k) return alarm_columns[k];
    }
    return {};
}

std::string iso8601_local(std::chrono::system_clock::time_point time) {
    const LocalTime at = local_time(time);
    const std::tm& local = at.local;
    std::array<char, 96> text{};  // room for any int the compiler can see
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, at.milliseconds,
                  at.offset < 0 ? '-' : '+', std::abs(at.offset) / 60, std::abs(at.offset) % 60);
    return text.data();
}

std::string local_clock_time(std::chrono::system_clock::time_point time) {
    const LocalTime at = local_time(time);
    std::array<char, 48> text{};  // room for any int the compiler can see
    std::snprintf(text.data(), text.size(), "%02d:%02d:%02d.%03d", at.local.tm_hour, at.local.tm_min, at.local.tm_sec,
                  at.milliseconds);
    return text.data();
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

}  // namespace zelk20
