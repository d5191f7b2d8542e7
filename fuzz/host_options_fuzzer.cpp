// Fuzz target: the emulated PC's command line. The input, split at its zero bytes, is the
// argument list; whatever parses is then played headless: the key script typed into a stand-in
// program that tests for keys, reads them (blocking too), reads the scripted mouse and waits
// for retraces, until the script ends the run or a bound of steps is reached. A failed parse
// must say why; nothing may crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/console.h"
#include "host/headless.h"
#include "host/options.h"
#include "platform/machine.h"
#include "unchained/display.h"
#include "unchained/mouse.h"

namespace {

// A program that does a little of everything the real ones do with the keyboard, the mouse
// and the display clock, chosen by the step number.
void stand_in_program(uint32_t steps) {
    reset_mouse();
    for (uint32_t step = 0; step < steps; ++step) {
        switch (step % 5) {
            case 0:
            case 1:
                if (key_available()) read_char();
                break;
            case 2:
                read_key();  // blocks: the host releases held keys or ends the run
                break;
            case 3:
                read_mouse();
                break;
            default:
                wait_vertical_retrace();
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "fuzzed");
    words.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    host::HostOptions options;
    std::string error;
    if (!host::parse_host_options(int(words.size()), argv.data(), options, error)) {
        if (error.empty()) __builtin_trap();  // a refusal must say why
        return 0;
    }
    if (options.help) return 0;

    platform::Machine machine;
    platform::set_current(&machine);
    options.script.mouse = !options.script.mouse_entries.empty();
    {
        host::HeadlessHost headless(machine, std::move(options.script));
        machine.set_host(&headless);
        headless.start();
        try {
            stand_in_program(2000);
        } catch (const platform::ProgramExit& exit) {
            if (!exit.by_host) __builtin_trap();
        }
        machine.set_host(nullptr);
    }
    platform::set_current(nullptr);
    return 0;
}
