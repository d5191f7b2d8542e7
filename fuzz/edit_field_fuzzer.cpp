// Fuzz target: edit_field with any prompt length, any place on (or off) the screen, any
// starting text that fits its buffer, and any keys, checked against a small model of the
// editing rules written apart from the editor. Every character the editor draws through
// char_writer is recorded (and then drawn as usual); afterwards the text must be the model's,
// terminated inside its buffer, every cell drawn must hold the model's character, and the
// last cell drawn (the cursor stands behind it) must be the model's. The buffer is allocated
// with exactly the size the editor is allowed to use, so AddressSanitizer sees a write past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "common/console.h"
#include "fuzz/chaoplot_user.h"
#include "platform/machine.h"

namespace {

// Hands the editor one key each time it waits; once the input is used up, Enter.
class EditorKeys : public platform::Host {
  public:
    EditorKeys(platform::Machine& machine, const uint8_t* data, size_t size)
        : machine_(machine), data_(data), size_(size) {}

    uint64_t now_ns() override { return 0; }
    void wait_until(uint64_t) override {}
    void wait_for_key() override {
        const robustness::Key key =
            at_ < size_ ? robustness::key_of_byte(data_[at_++]) : robustness::Key{13, 0x1C};
        if (key.ctrl_break) {
            machine_.ctrl_break();
        } else {
            machine_.push_key(key.character, key.scan);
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
};

// The field's cells as drawn, by (column, row), and the cell drawn last.
using Cell = std::pair<int16_t, int16_t>;
struct Drawing {
    std::map<Cell, uint8_t> cells;
    Cell last{-1, -1};

    void draw(int16_t column, int16_t row, uint8_t ch) {
        cells[{column, row}] = ch;
        last = {column, row};
    }
};

Drawing drawn_by_editor;

void recording_writer(int16_t column, int16_t row, int16_t character) {
    drawn_by_editor.draw(column, row, uint8_t(character));
    put_char_at(column, row, character);
}

// The code read_key gives for a key: its character, else 256 + its scan code; Ctrl-Break
// leaves the empty key (0, 0) in the buffer.
int key_code(const robustness::Key& key) {
    if (key.ctrl_break) return 256;
    return key.character != 0 ? key.character : 256 + key.scan;
}

// The editing rules, one key at a time. Cells are addressed with 16-bit wrap-around, as the
// editor's (column, row) arguments are 16-bit.
struct FieldModel {
    int16_t column, row;
    std::string prompt, text, saved;
    size_t point = 0;
    bool moved = false;
    Drawing drawing;
    bool done = false;

    FieldModel(int16_t c, int16_t r, std::string p, std::string t)
        : column(c), row(r), prompt(std::move(p)), text(std::move(t)), saved(text) {
        point = text.size();
        for (size_t k = 0; k < prompt.size(); ++k) put(k, prompt[k]);
        for (size_t k = 0; k < text.size(); ++k) put_text(k, text[k]);
    }
    size_t limit() const { return 80 - prompt.size(); }
    void put(size_t offset, char ch) {
        drawing.draw(int16_t(column + int32_t(offset)), row, uint8_t(ch));
    }
    void put_text(size_t k, char ch) { put(prompt.size() + k, ch); }

    void key(int code) {
        switch (code) {
            case 27:
                text = saved;
                done = true;
                return;
            case 13:
                done = true;
                return;
            case 256 + 72:  // Up
                point = 0;
                moved = true;
                return;
            case 256 + 80:  // Down
                point = text.size();
                moved = true;
                return;
            case 256 + 75:  // Left
                if (point > 0) --point, moved = true;
                return;
            case 256 + 77:  // Right
                if (point < text.size()) ++point, moved = true;
                return;
            case 8:  // Backspace
                if (point == 0) return;
                moved = true;
                text.erase(--point, 1);
                put_text(text.size(), ' ');
                for (size_t k = 0; k < text.size(); ++k) put_text(k, text[k]);
                return;
            default:
                break;
        }
        if (code < 32 || code > 255) return;
        const char ch = char(code);
        if (!moved) {  // typing first replaces the whole text
            for (size_t k = 0; k < text.size(); ++k) put_text(k, ' ');
            text.clear();
            put(prompt.size() - 1, prompt.back());
            point = 0;
            moved = true;
        }
        put_text(point, ch);
        if (point < limit()) {
            if (point < text.size()) {
                text[point] = ch;
            } else {
                text += ch;
            }
            ++point;
        } else if (point < text.size()) {
            // At the limit the key is drawn; this editor also lets it overwrite a character of
            // a text that started out longer than the field, never lengthening it.
            text[point] = ch;
        }
    }
};

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "edit_field differs from the model: %s\n", what);
    __builtin_trap();
}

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

    std::string prompt(prompt_length, ' ');
    std::unique_ptr<char[]> text(new char[buffer_size]);
    std::memset(text.get(), 'x', buffer_size);  // nothing past the terminator is zero
    for (size_t k = 0; k < text_length; ++k) {
        uint8_t c = data[HEADER + k];
        text[k] = char(c == 0 ? '0' : c);
    }
    text[text_length] = '\0';

    const uint8_t* keys_data = data + HEADER + text_length;
    const size_t keys_size = size - HEADER - text_length;
    FieldModel model(column, row, prompt, text.get());
    for (size_t k = 0; !model.done; ++k) {
        model.key(k < keys_size ? key_code(robustness::key_of_byte(keys_data[k])) : 13);
    }

    platform::Machine machine;
    platform::set_current(&machine);
    EditorKeys keys(machine, keys_data, keys_size);
    machine.set_host(&keys);
    drawn_by_editor = Drawing();
    const CharWriter writer = char_writer;
    char_writer = recording_writer;
    edit_field(column, row, prompt.c_str(), text.get());
    char_writer = writer;
    machine.set_host(nullptr);
    platform::set_current(nullptr);

    if (!std::memchr(text.get(), 0, buffer_size)) mismatch("text not terminated in its buffer");
    if (model.text != text.get()) mismatch("text");
    if (drawn_by_editor.cells != model.drawing.cells) mismatch("cells drawn");
    if (drawn_by_editor.last != model.drawing.last) mismatch("cursor (the cell drawn last)");
    return 0;
}
