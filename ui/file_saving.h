#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include <QString>

#include "files/file_replacement.h"

class QFile;

// The windows' own files (a configuration, the plot as a picture, the
// service report) written whole or not at all: through a temporary file
// beside the one chosen, which takes its place only once every byte is on
// the disk; a symbolic link stays and its file gets the new contents.
namespace zelk20::ui {

// A file name as the file system wants it, non-ASCII letters included (on
// Windows a narrow string would go through the ANSI code page).
std::filesystem::path file_path(const QString& name);

// Why a file could not be written, as the windows show it: the system's
// words, or ours for a place refused, in `language`.
QString file_failure_text(const std::error_code& error, Language language);

// Writes into `file`, open for writing; the reason when it failed.
using FileFiller = std::function<std::optional<QString>(QFile& file)>;

// Fills the temporary file of the claimed `place` through a QFile: the
// reason when `fill` failed or a byte did not reach the file (which a writer
// such as QPdfWriter never says); `place` is then dropped.
std::optional<QString> fill_place(FileReplacement& place, const FileFiller& fill);

// `file` replaced by what `fill` writes: claimed, filled and committed; the
// reason, in `language`, when it cannot be. The file is then as it was.
std::optional<QString> save_replacing(const QString& file, const FileFiller& fill, Language language);

}  // namespace zelk20::ui
