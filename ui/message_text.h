#pragma once

#include <QString>

#include "texts/text_sets.h"

namespace zelk20 {

// A text of the text sets in one language, as the windows show it.
inline QString text(const Message& message, Language language) {
    const std::string_view words = message.in(language);
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

}  // namespace zelk20
