#pragma once

#include <string>
#include <system_error>
#include <type_traits>

#include "texts/text_sets.h"

// Why a file is refused although the system might let a write or a read
// through: it would go to a device or wait on a pipe, or a file would be
// created where a link points, not where the user looked. The log files, the
// files that are replaced whole and the files that are read all say it so.
namespace zelk20 {

enum class FileRefusal {
    device = 1,     // a character or block device (/dev/null, a serial port; NUL, COM1)
    fifo,           // a named pipe
    socket,
    dangling_link,  // a symbolic link to a file that does not exist
};
std::error_code make_error_code(FileRefusal refusal);

// Our words for a refusal; none for the system's own errors.
const Message* refusal_message(const std::error_code& error);

// The reason a file could not be written or read, as the user reads it: the
// system's words, or ours for a refusal, in `language`.
std::string file_error_text(const std::error_code& error, Language language);

}  // namespace zelk20

template <>
struct std::is_error_code_enum<zelk20::FileRefusal> : std::true_type {};
