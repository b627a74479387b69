#include "ui/file_saving.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include "ui/message_text.h"

namespace zelk20::ui {

std::filesystem::path file_path(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString file_failure_text(const std::error_code& error, Language language) {
    if (const Message* refusal = refusal_message(error)) return text(*refusal, language);
    return QString::fromLocal8Bit(error.message().c_str());
}

std::optional<QString> fill_place(FileReplacement& place, const FileFiller& fill) {
    // A name Qt cannot be given is a failure to say, not an abort that
    // leaves the temporary file behind.
    if (!has_unicode_name(place.temporary())) {
        place.drop();
        return QString::fromLocal8Bit(std::strerror(EILSEQ));
    }
    QFile file(QString::fromStdU16String(place.temporary().u16string()));
    std::optional<QString> failed;
    if (!file.open(QIODevice::WriteOnly)) failed = file.errorString();
    if (!failed) failed = fill(file);
    // A writer may go on after a failed write; the last bytes leave the buffer only here.
    if (!failed && (!file.flush() || file.error() != QFileDevice::NoError)) failed = file.errorString();
    file.close();
    if (failed) place.drop();
    return failed;
}

std::optional<QString> save_replacing(const QString& file, const FileFiller& fill, Language language) {
    FileReplacement place(file_path(file));
    std::error_code error = place.error();
    if (!error) {
        if (std::optional<QString> failed = fill_place(place, fill)) return failed;
        error = place.commit();
    }
    if (!error) return std::nullopt;
    return file_failure_text(error, language);
}

}  // namespace zelk20::ui
