#include "process/terminal.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <string_view>

#include <windows.h>

#include "process/utf8_text.h"

namespace zelk20 {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// A console's output as UTF-16 characters (WriteConsoleW), line by line and
// at each flush. Handed bytes, the C runtime writes them to a console one by
// one, each as a character of its own, so that "ü" comes out as "Ã¼" or as
// two marks, whatever the console's code page; characters need no code page.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }

protected:
    int_type overflow(int_type next) override {
        if (!write_out()) return traits_type::eof();
        if (traits_type::eq_int_type(next, traits_type::eof())) return traits_type::not_eof(next);
        *pptr() = traits_type::to_char_type(next);
        pbump(1);
        if (next == '\n' && !write_out()) return traits_type::eof();
        return next;
    }

    std::streamsize xsputn(const char* text, std::streamsize size) override {
        std::streamsize taken = 0;
        while (taken < size) {
            if (pptr() == epptr() && !write_out()) return taken;
            const std::streamsize room = epptr() - pptr();
            const std::streamsize part = std::min(room, size - taken);
            std::memcpy(pptr(), text + taken, static_cast<std::size_t>(part));
            pbump(static_cast<int>(part));
            taken += part;
        }
        if (std::memchr(text, '\n', static_cast<std::size_t>(size)) != nullptr && !write_out()) return 0;
        return taken;
    }

    int sync() override { return write_out() ? 0 : -1; }

private:
    // Writes what is whole and keeps an unfinished character for the next time.
    bool write_out() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = whole_utf8_prefix(std::string_view(pbase(), size));
        if (whole > 0) {
            const int length = ::MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole), nullptr, 0);
            wide_.resize(static_cast<std::size_t>(length));
            ::MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole), wide_.data(), length);
            for (std::size_t done = 0; done < wide_.size();) {
                DWORD written = 0;
                if (!::WriteConsoleW(console_, wide_.data() + done, static_cast<DWORD>(wide_.size() - done), &written,
                                     nullptr) ||
                    written == 0) {
                    return false;
                }
                done += written;
            }
        }
        std::memmove(buffer_, pbase() + whole, size - whole);
        setp(buffer_, buffer_ + sizeof buffer_);
        pbump(static_cast<int>(size - whole));
        return true;
    }

    HANDLE console_;
    char buffer_[4096];
    std::wstring wide_;
};

// For the program's whole life: the standard streams flush into it at exit,
// after every static object of ours is gone.
void write_as_characters(std::ostream& stream, HANDLE console) {
    alignas(ConsoleBuffer) static unsigned char places[2][sizeof(ConsoleBuffer)];  // std::cout's, std::cerr's
    static int used = 0;
    stream.flush();
    stream.rdbuf(new (places[used++]) ConsoleBuffer(console));
}

}  // namespace

bool error_output_is_terminal() { return is_console(::GetStdHandle(STD_ERROR_HANDLE)); }

void use_utf8_console() {
    static bool done = false;
    if (done) return;
    done = true;
    // Into a file or a pipe the bytes go as they are: UTF-8.
    if (is_console(::GetStdHandle(STD_OUTPUT_HANDLE))) write_as_characters(std::cout, ::GetStdHandle(STD_OUTPUT_HANDLE));
    if (is_console(::GetStdHandle(STD_ERROR_HANDLE))) write_as_characters(std::cerr, ::GetStdHandle(STD_ERROR_HANDLE));
}

}  // namespace zelk20
