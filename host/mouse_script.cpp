// The --mouse script: parser and the scripted driver wrapped around the driver already there.
#include "host/mouse_script.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace host {

namespace {

// One number of an entry, up to the next separator (or the end of the entry when `sep` is 0).
template <typename T>
bool take_number(std::string_view& text, char sep, T& value) {
    size_t end = sep ? text.find(sep) : text.size();
    if (end == std::string_view::npos || end == 0) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
    if (ec != std::errc() || ptr != text.data() + end) return false;
    text.remove_prefix(sep ? end + 1 : end);
    return true;
}

}  // namespace

bool parse_mouse_script(std::string_view script, std::vector<MouseEntry>& entries,
                        std::string& error) {
    entries.clear();
    if (script.empty()) {
        error = "mouse script is empty (expected F:X,Y,B;...)";
        return false;
    }
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string_view::npos) end = script.size();
        std::string_view text = script.substr(start, end - start);
        std::string shown = "'" + std::string(text) + "'";
        MouseEntry entry;
        if (!take_number(text, ':', entry.frame) || !take_number(text, ',', entry.x) ||
            !take_number(text, ',', entry.y) || !take_number(text, 0, entry.buttons)) {
            error = "mouse script: bad entry " + shown + " (expected F:X,Y,B with whole numbers)";
            return false;
        }
        if (entry.frame == 0) {
            error = "mouse script: bad entry " + shown + " (frames count from 1)";
            return false;
        }
        if (!entries.empty() && entry.frame <= entries.back().frame) {
            error = "mouse script: bad entry " + shown + " (frames must increase)";
            return false;
        }
        entries.push_back(entry);
        start = end + 1;
    }
    return true;
}

void install_mouse_script(platform::Machine& machine, std::vector<MouseEntry> entries) {
    machine.set_mouse_present(true);
    // Over whatever driver is there: the window's watches the resets on their way to the
    // standard one, and must go on seeing them.
    platform::MouseDriver below = machine.mouse_driver();
    platform::Machine* m = &machine;
    machine.set_mouse_driver([m, below, entries = std::move(entries)](platform::Regs& r) {
        if (r.ax != 3) return below(r);
        // Frame F begins when the (F-1)-th retrace wait returns.
        uint64_t frame = m->frames() + 1;
        auto after = std::upper_bound(entries.begin(), entries.end(), frame,
                                      [](uint64_t f, const MouseEntry& e) { return f < e.frame; });
        if (after == entries.begin()) return below(r);
        const MouseEntry& e = *(after - 1);
        // A program may set a range with its ends swapped; the driver keeps them in order.
        int min_x = std::min(m->mouse_min_x(), m->mouse_max_x());
        int max_x = std::max(m->mouse_min_x(), m->mouse_max_x());
        int min_y = std::min(m->mouse_min_y(), m->mouse_max_y());
        int max_y = std::max(m->mouse_min_y(), m->mouse_max_y());
        r.bx = e.buttons;
        r.cx = uint16_t(std::clamp(e.x, min_x, max_x));
        r.dx = uint16_t(std::clamp(e.y, min_y, max_y));
    });
}

}  // namespace host
