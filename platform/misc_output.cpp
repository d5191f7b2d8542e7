// Miscellaneous output register (write 3C2h, read 3CCh): the dot clock select and the sync
// polarities, which change the display timing, and the I/O address select (colour_io).
#include "platform/machine_state.h"

namespace platform {

void misc_write(Machine::State& s, uint8_t value) {
    sync_clock(s);
    s.misc.value = value;
    recompute_display(s);
}

}  // namespace platform
