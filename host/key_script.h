// The --keys script: parsing it into keys, Ctrl-Breaks and waits, and playing it into a
// machine's BIOS keyboard buffer as the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace host {

struct KeyItem {
    enum Kind { KEY, CTRL_BREAK, WAIT };
    Kind kind = KEY;
    uint8_t character = 0;  // KEY: as the BIOS buffer holds it
    uint8_t scan = 0;
    uint64_t count = 0;  // WAIT: key-available tests to let pass
};

// Parses a script: printable ASCII characters stand for themselves (US keyboard scan codes),
// "{{" is a literal brace, "{Name}" a named key, "{wait N}" a hold. Returns false with
// `error` set to one line naming the offending piece.
bool parse_key_script(std::string_view script, std::vector<KeyItem>& items, std::string& error);

// The (character, scan) pair of a printable ASCII character on a US keyboard; false for
// anything else.
bool us_key(char ch, uint8_t& character, uint8_t& scan);

// Types a parsed script into a machine the way a person at the keyboard would: the next key
// when the program is ready for it.
// - When the program blocks on a key read with an empty buffer, one key is typed. So keys
//   given after a command that computes (a plot) wait for the program to ask again instead
//   of being swallowed by the computation's polling.
// - When a frame has been shown (a frame loop's retrace wait returned), the keys up to the
//   next hold are typed, all within that frame.
// - {wait N} holds the rest until the program has made N more key-available tests; then the
//   keys up to the next hold are typed at once. Counting starts when the script reaches the
//   hold, that is right after the key before it was typed.
// - {Ctrl-Break} is pressed only once the keys before it have been read and the program looks
//   for a key again (a key test or a blocking read), so that it meets whatever Ctrl-Break
//   handler the program has in place at that moment.
// When the program blocks on a key read while a hold is pending, the hold is released: the
// program can no longer make the key tests it waits for.
class KeyScriptPlayer {
  public:
    KeyScriptPlayer(platform::Machine& machine, std::vector<KeyItem> items);

    // Arms a hold that opens the script. Call once the machine's host is in place.
    void start();
    // The program blocks on a key read with an empty buffer: types the next key (releasing a
    // pending hold). Returns false when the script had nothing left to give.
    bool release_for_blocked_read();
    // Host::on_frame, forwarded: types the keys up to the next hold.
    void on_frame();
    // Host::on_key_test_alarm, forwarded.
    void on_key_test_alarm(uint64_t count);
    bool finished() const { return next_ >= items_.size() && hold_ == Hold::NONE; }

  private:
    enum class Hold { NONE, WAIT, BREAK };
    // Types items from next_ on until the script ends or an item holds the rest back, or,
    // with `one_key`, until one key has been typed (and a hold right behind it armed).
    // `looking`: the program is looking for a key right now.
    void play(bool looking, uint64_t tests, bool one_key = false);

    platform::Machine& machine_;
    std::vector<KeyItem> items_;
    size_t next_ = 0;
    Hold hold_ = Hold::NONE;
    uint64_t alarm_ = 0;
};

}  // namespace host
