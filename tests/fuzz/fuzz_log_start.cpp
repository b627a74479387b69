// Fuzzes what a log is continued after: the check of a file's first bytes
// against the log's header, and the fields a row is made of (an event's
// detail holds a file name a user chose), which a spreadsheet program must
// read back as they were written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"
#include "records/status_log.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// One CSV line read as RFC 4180 has it: fields split at `separator`, a quoted
// field's doubled quotes made single.
std::vector<std::string> fields_of(std::string_view line, char separator) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk20;
    if (size == 0) return 0;
    const CsvFormat format = (data[0] & 1) != 0 ? CsvFormat::excel_de : CsvFormat::plain;
    const std::string_view head(reinterpret_cast<const char*>(data + 1), size - 1);

    static const std::string headers[2][2] = {
        {csv_header(CsvFormat::plain), history_events_csv_header(CsvFormat::plain)},
        {csv_header(CsvFormat::excel_de), history_events_csv_header(CsvFormat::excel_de)}};
    for (const std::string& header : headers[format == CsvFormat::excel_de ? 1 : 0]) {
        const LogStart start = log_start_of(head, header, format);
        FUZZ_CHECK((start == LogStart::empty) == head.empty());
        const std::string first = (format == CsvFormat::excel_de ? "\xEF\xBB\xBF" : "") + header + "\r\n";
        FUZZ_CHECK((start == LogStart::header_matches) == head.starts_with(first));
    }

    // The input's bytes as two fields of one row: read back as they were.
    const std::size_t cut = head.size() / 2;
    const std::string one(head.substr(0, cut));
    const std::string two(head.substr(cut));
    const std::string line = CsvLine(format).text(one).text(two).line();
    const char separator = format == CsvFormat::excel_de ? ';' : ',';
    const std::vector<std::string> back = fields_of(line, separator);
    FUZZ_CHECK(back.size() == 2 && back[0] == one && back[1] == two);
    return 0;
}
