/*
 * Gives FileRefusal its own std::error_category, so that refusals travel as std::error_code beside
 * system errors. Either kind then turns into text, ours in the user's language.
 */
#include "files/file_refusal.h"

namespace zelk20 {

namespace {

const Message* refusal_text(FileRefusal refusal) {
    switch (refusal) {
    case FileRefusal::device: return &messages::not_a_file_but_device;
    case FileRefusal::fifo: return &messages::not_a_file_but_fifo;
    case FileRefusal::socket: return &messages::not_a_file_but_socket;
    case FileRefusal::dangling_link: return &messages::link_to_nothing;
    }
    // Reached for a value outside the enum.
    return nullptr;
}

class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "zelk20 file"; }
    std::string message(int value) const override {
        const Message* text = refusal_text(static_cast<FileRefusal>(value));
        // Always English. A value outside the enum gives "refused".
        return text != nullptr ? std::string(text->in(Language::english)) : "refused";
    }
};

// The single instance: error_category equality compares objects, so refusal_message() knows a
// refusal by this object.
const RefusalCategory refusal_category;

}  // namespace

std::error_code make_error_code(FileRefusal refusal) { return {static_cast<int>(refusal), refusal_category}; }

const Message* refusal_message(const std::error_code& error) {
    return error.category() == refusal_category ? refusal_text(static_cast<FileRefusal>(error.value())) : nullptr;
}

// The language applies only to refusals; a system error keeps error.message()'s words.
std::string file_error_text(const std::error_code& error, Language language) {
    if (const Message* refusal = refusal_message(error)) return std::string(refusal->in(language));
    return error.message();
}

}  // namespace zelk20
