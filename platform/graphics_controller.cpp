// Graphics controller (3CEh index, 3CFh data): 00h set/reset, 01h enable set/reset,
// 02h colour compare, 03h data rotate, 04h read map select, 05h mode, 06h miscellaneous,
// 07h colour don't care, 08h bit mask. The memory path implements write mode 0 and read
// mode 0 with set/reset off, no rotation and a full bit mask, which is what the BIOS mode
// set leaves and what the programs use; the other registers are kept for inspection.
#include "platform/machine_state.h"

namespace platform {

void gc_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= 0x0F;
    if (index == 0x04) {
        hot_set_read_map(s.hot, value);  // 04h bits 0-1: the plane a read comes from
        return;
    }
    s.gc[index] = value;
}

}  // namespace platform
