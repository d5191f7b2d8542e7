// Fuzz target: edit_field with any prompt length, any place on (or off) the screen, any
// starting text that fits its buffer, and any keys. The buffer is allocated with exactly the
// size the editor is allowed to use, so AddressSanitizer sees a write past it; afterwards the
// text must be terminated inside the buffer, no longer than the editor allows, and after Esc
// equal to the text it started with.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/console.h"
#include "fuzz/chaoplot_user.h"
#include "platform/machine.h"

namespace {

// Hands the editor one key each time it waits; once the input is used up, Enter.
class EditorKeys : public platform::Host {
  public:
    EditorKeys(platform::Machine& machine, const uint8_t* data, size_t size)
        : machine_(machine), data_(data), size_(size) {}

    robustness::Key last_key() const { return last_; }

    uint64_t now_ns() override { return 0; }
    void wait_until(uint64_t) override {}
    void wait_for_key() override {
        last_ = at_ < size_ ? robustness::key_of_byte(data_[at_++]) : robustness::Key{13, 0x1C};
        if (last_.ctrl_break) {
            machine_.ctrl_break();
        } else {
            machine_.push_key(last_.character, last_.scan);
        }
    }
    void on_frame(uint64_t) override {}
    void on_key_test_alarm(uint64_t) override {}
    void write_stderr(const char*, size_t) override {}

  private:
    platform::Machine& machine_;
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    robustness::Key last_;
};

int16_t read_i16(const uint8_t* at) {
    return int16_t(uint16_t(at[0] | at[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEADER = 6;
    if (size < HEADER) return 0;
    const size_t prompt_length = 1 + data[0] % 80;
    const int16_t column = read_i16(data + 1);
    const int16_t row = read_i16(data + 3);
    // The editor keeps 80 - p characters; a longer starting text (up to the 255 the editor
    // copies aside) needs a buffer of its own length.
    const size_t limit = 80 - prompt_length;
    const size_t text_length = std::min<size_t>(data[5], size - HEADER);
    const size_t buffer_size = std::max(limit + 1, text_length + 1);

    std::unique_ptr<char[]> prompt(new char[prompt_length + 1]);
    std::memset(prompt.get(), ' ', prompt_length);
    prompt[prompt_length] = '\0';
    std::unique_ptr<char[]> text(new char[buffer_size]);
    std::memset(text.get(), 'x', buffer_size);  // nothing past the terminator is zero
    for (size_t k = 0; k < text_length; ++k) {
        uint8_t c = data[HEADER + k];
        text[k] = char(c == 0 ? '0' : c);
    }
    text[text_length] = '\0';
    const std::string start(text.get());

    platform::Machine machine;
    platform::set_current(&machine);
    EditorKeys keys(machine, data + HEADER + text_length, size - HEADER - text_length);
    machine.set_host(&keys);
    edit_field(column, row, prompt.get(), text.get());
    machine.set_host(nullptr);
    platform::set_current(nullptr);

    const char* end = static_cast<const char*>(std::memchr(text.get(), 0, buffer_size));
    if (!end) __builtin_trap();  // not terminated inside its buffer
    const size_t length = size_t(end - text.get());
    if (length > std::max(limit, text_length)) __builtin_trap();  // longer than allowed
    if (keys.last_key().character == 27 && start != text.get()) __builtin_trap();  // Esc
    return 0;
}
