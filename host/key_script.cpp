// The --keys script: parser (characters and key names from the US keyboard table) and the
// player that types the script into the BIOS keyboard buffer.
#include "host/key_script.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "host/us_keyboard.h"

namespace host {

namespace {

bool same_name(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// "{wait N}": N in decimal, at least one space after "wait".
bool parse_wait(std::string_view name, bool& is_wait, uint64_t& count) {
    is_wait = name.size() >= 4 && strncasecmp(name.data(), "wait", 4) == 0 &&
              (name.size() == 4 || name[4] == ' ');
    if (!is_wait) return false;
    std::string_view digits = name.substr(4);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty()) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

bool parse_key_script(std::string_view script, std::vector<KeyItem>& items, std::string& error) {
    items.clear();
    for (size_t i = 0; i < script.size(); ++i) {
        char ch = script[i];
        KeyItem item;
        if (ch == '{' && i + 1 < script.size() && script[i + 1] == '{') {
            us_key('{', item.character, item.scan);
            items.push_back(item);
            ++i;
            continue;
        }
        if (ch == '{') {
            size_t close = script.find('}', i + 1);
            if (close == std::string_view::npos) {
                error = "key script: '{' at position " + std::to_string(i + 1) +
                        " is not closed (write {{ for a literal brace)";
                return false;
            }
            std::string_view name = script.substr(i + 1, close - i - 1);
            std::string shown = "{" + std::string(name) + "}";
            bool is_wait = false;
            if (parse_wait(name, is_wait, item.count)) {
                item.kind = KeyItem::WAIT;
            } else if (is_wait) {
                error = "key script: bad number in " + shown;
                return false;
            } else if (same_name(name, "Ctrl-Break")) {
                item.kind = KeyItem::CTRL_BREAK;
            } else {
                const UsKey* found = us_named_key(name);
                if (!found) {
                    error = "key script: unknown key name " + shown;
                    return false;
                }
                item.character = uint8_t(found->plain);
                item.scan = uint8_t(found->plain >> 8);
            }
            items.push_back(item);
            i = close;
            continue;
        }
        if (!us_key(ch, item.character, item.scan)) {
            char code[8];
            std::snprintf(code, sizeof code, "%02Xh", unsigned(uint8_t(ch)));
            error = "key script: byte " + std::string(code) + " at position " +
                    std::to_string(i + 1) +
                    " is not a printable ASCII character (name keys as {Enter}, {Tab}, ...)";
            return false;
        }
        items.push_back(item);
    }
    return true;
}

namespace {

// `tests` + `more`, saturated: a huge count means "until a blocking read".
uint64_t later(uint64_t tests, uint64_t more) {
    constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
    return more > MAX - tests ? MAX : tests + more;
}

}  // namespace

KeyScriptPlayer::KeyScriptPlayer(platform::Machine& machine, std::vector<KeyItem> items,
                                 bool end_when_idle, AlarmSink alarm)
    : machine_(machine),
      items_(std::move(items)),
      end_when_idle_(end_when_idle),
      alarm_sink_(std::move(alarm)) {}

void KeyScriptPlayer::start() {
    // Nothing is typed before the program asks; only the hold that opens the script is armed.
    uint64_t tests = machine_.key_tests();
    if (next_ >= items_.size()) {
        if (end_when_idle_) arm(Hold::IDLE, later(tests, KEY_PATIENCE));
    } else if (items_[next_].kind == KeyItem::WAIT) {
        play(false, tests, true);
    } else {
        arm(Hold::PATIENCE, later(tests, KEY_PATIENCE));
    }
}

bool KeyScriptPlayer::release_for_blocked_read() {
    patience_spent_ = false;
    if (finished()) return false;
    play(true, machine_.key_tests(), hold_ != Hold::ROOM || room_one_key_);
    return true;
}

void KeyScriptPlayer::on_frame() {
    if ((hold_ == Hold::NONE || hold_ == Hold::PATIENCE || hold_ == Hold::ROOM) &&
        next_ < items_.size())
        play(true, machine_.key_tests());
}

ScriptEnd KeyScriptPlayer::on_key_test_alarm(uint64_t count) {
    switch (hold_) {
        case Hold::WAIT:
            if (count < alarm_) break;
            if (next_ >= items_.size()) {
                arm(Hold::NONE, 0);
                return ScriptEnd::TRAILING_WAIT;
            }
            play(true, count);
            break;
        case Hold::PATIENCE:
            if (count >= alarm_) {
                patience_spent_ = true;
                play(true, count, true);
            }
            break;
        case Hold::BREAK:
        case Hold::ROOM: {
            // Keys typed before the Ctrl-Break are still unread, or the buffer is full: look
            // again at the next test.
            size_t limit = hold_ == Hold::BREAK ? 1 : platform::Machine::KEY_BUFFER_KEYS;
            if (machine_.keys_queued() < limit) {
                play(true, count, hold_ == Hold::ROOM && room_one_key_);
            } else {
                arm(hold_, count + 1);
            }
            break;
        }
        case Hold::IDLE:
            if (count >= alarm_) return ScriptEnd::IDLE;
            break;
        case Hold::NONE:
            break;
    }
    return ScriptEnd::NONE;
}

void KeyScriptPlayer::extend_idle(uint64_t count) {
    if (hold_ == Hold::IDLE) arm(Hold::IDLE, later(count, KEY_PATIENCE));
}

void KeyScriptPlayer::arm(Hold hold, uint64_t at) {
    hold_ = hold;
    alarm_ = at;
    alarm_sink_(at);
}

void KeyScriptPlayer::play(bool looking, uint64_t tests, bool one_key) {
    hold_ = Hold::NONE;
    bool typed = false;
    while (next_ < items_.size()) {
        const KeyItem& item = items_[next_];
        if (typed && item.kind != KeyItem::WAIT) {
            arm(Hold::PATIENCE, later(tests, patience_spent_ ? 1 : KEY_PATIENCE));
            return;
        }
        if (item.kind == KeyItem::KEY) {
            if (!machine_.push_key(item.character, item.scan)) {
                room_one_key_ = one_key;
                arm(Hold::ROOM, later(tests, 1));
                return;
            }
            ++next_;
            typed = one_key;
        } else if (item.kind == KeyItem::CTRL_BREAK) {
            if (!looking || machine_.keys_queued() != 0) {
                arm(Hold::BREAK, later(tests, 1));
                return;
            }
            machine_.ctrl_break();
            ++next_;
        } else {
            ++next_;
            if (item.count == 0) continue;
            arm(Hold::WAIT, later(tests, item.count));
            return;
        }
    }
    if (end_when_idle_) {
        arm(Hold::IDLE, later(tests, KEY_PATIENCE));
    } else {
        arm(Hold::NONE, 0);
    }
}

}  // namespace host
