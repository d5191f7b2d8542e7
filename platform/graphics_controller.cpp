// Graphics controller (3CEh index, 3CFh data): 00h set/reset, 01h enable set/reset,
// 02h colour compare, 03h data rotate, 04h read map select, 05h mode, 06h miscellaneous,
// 07h colour don't care, 08h bit mask. The memory path implements write mode 0 and read
// mode 0 with set/reset off, no rotation and a full bit mask, which is what the BIOS mode
// set leaves and what the programs use; the other registers are kept for inspection.
#include "platform/machine_state.h"

namespace platform {

using namespace vga;

void gc_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= GC_INDEX_MASK;
    if (index == GC_READ_MAP) {
        hot_set_read_map(s.hot, value);  // the plane a read comes from
        return;
    }
    s.gc.reg[index] = value;
    if (index == GC_MISCELLANEOUS) recompute_display(s);  // text or graphics
}

}  // namespace platform
