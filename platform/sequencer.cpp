// Sequencer (3C4h index, 3C5h data): 00h reset, 01h clocking mode, 02h map mask,
// 03h character map select, 04h memory mode.
#include "platform/machine_state.h"

namespace platform {

void seq_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= 0x07;
    if (index == 0x01) {
        // 01h bit 0 picks 8- or 9-dot characters, which sets the line length.
        sync_clock(s);
        s.seq[index] = value;
        recompute_timing(s);
        return;
    }
    if (index == 0x02) {
        hot_set_map_mask(s.hot, value);  // 02h: the planes a write goes to
        return;
    }
    s.seq[index] = value;
    if (index == 0x04) s.hot.chain4 = (value & 0x08) != 0;  // 04h bit 3: chain 4
}

}  // namespace platform
