// The console streams of a DOS program: standard output through the BIOS teletype (a line
// break is carriage return and line feed, as DOS writes it in text mode), standard error to
// the host's stderr, and the normal program exit.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/machine_state.h"

namespace platform {

namespace {

// Format into a buffer that grows to whatever the text needs.
std::vector<char> format_text(const char* format, va_list args) {
    std::vector<char> buffer(256);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n < 0) n = 0;
    if (size_t(n) >= buffer.size()) {
        buffer.resize(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
    }
    buffer.resize(size_t(n));
    return buffer;
}

}  // namespace

void write_stderr(Machine::State& s, const char* text, size_t length) {
    if (s.host) {
        s.host->write_stderr(text, length);
    } else {
        std::fwrite(text, 1, length, stderr);
    }
}

void con_write(const char* text, size_t length) {
    Machine::State& s = current_state();
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') teletype(s, '\r', CONSOLE_COLOUR);
        teletype(s, uint8_t(text[i]), CONSOLE_COLOUR);
    }
}

void con_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vector<char> text = format_text(format, args);
    va_end(args);
    con_write(text.data(), text.size());
}

void err_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vector<char> text = format_text(format, args);
    va_end(args);
    write_stderr(current_state(), text.data(), text.size());
}

void exit_program(int status) {
    std::fflush(stderr);
    throw ProgramExit{status, false};
}

}  // namespace platform
