// The fixed-point update rule: force and drag tables, halving and screen coordinates, and one
// axis step from a shared snapshot with wrapping sums.
#include <gtest/gtest.h>

#include <climits>

#include "chains/chains.h"

namespace {

struct ForceCase {
    uint16_t shift;
    Fix8 lap;
    Fix8 force;
};

TEST(SpringForce, UpperHalfOfShiftedLapReadAsSigned) {
    const ForceCase cases[] = {
        {11, 30720, 960},
        {11, -15360, -480},
        {11, 31, 0},
        {11, 32, 1},
        {11, -1, -1},
        {16, 32767, 32767},
        {16, 32768, -32768},
        {16, 40000, -25536},
        {0, -1, -1},
        {0, 65535, 0},
        // Past the signed 32-bit range the shifted lap loses its top bits.
        {11, 1 << 20, -32768},
        {11, 1 << 21, 0},
        {14, -(1 << 17), -32768},
    };
    for (const ForceCase& c : cases)
        EXPECT_EQ(spring_force(c.lap, c.shift), c.force) << "shift " << c.shift << " lap " << c.lap;
}

struct DragCase {
    uint16_t damping;
    Fix8 vel;
    Fix8 damped;  // vel - drag, the new velocity when the force is zero
};

TEST(DampingDrag, LowWordOfProductShiftedByTen) {
    const DragCase cases[] = {
        {256, 1000, 750},
        {256, -1000, -750},
        {256, 3, 3},
        {256, -3, -2},
        {256, -1, 0},
        {1, 1024, 1023},
        {1, 1023, 1023},
        {1, -1, 0},
        {0, -77777, -77777},
        // vel * 256 = 2^32 wraps to 0: no drag at all.
        {256, 1 << 24, 1 << 24},
    };
    for (const DragCase& c : cases)
        EXPECT_EQ(c.vel - damping_drag(c.vel, c.damping), c.damped)
            << "damping " << c.damping << " vel " << c.vel;
}

TEST(Fix8, HalvesAndScreenCoordinatesRoundDown) {
    EXPECT_EQ(fix8_half(-3), -2);
    EXPECT_EQ(fix8_half(3), 1);
    EXPECT_EQ(screen_coord(-1), -1);
    EXPECT_EQ(screen_coord(255), 0);
    EXPECT_EQ(screen_coord(81792), 319);
    // Only the low 16 bits of the shifted position reach the screen.
    EXPECT_EQ(screen_coord(0x7FFFFF00), -1);
    EXPECT_EQ(screen_coord(INT32_MIN), 0);
}

// A straight line with nodes 10 pixels apart: every lap is 0 until something moves.
struct Line {
    Fix8 pos[NODE_COUNT], vel[NODE_COUNT] = {}, half[NODE_COUNT];
    Line() {
        for (int i = 0; i < NODE_COUNT; ++i) {
            pos[i] = 2560 * i;
            half[i] = pos[i] >> 1;
        }
    }
};

TEST(AdvanceAxis, StepsEveryNodeFromTheSameSnapshot) {
    Line line;
    line.vel[5] = 1000;
    line.pos[6] += 512;  // lap of node 6 is -512; nodes 5 and 7 see only its old half
    advance_axis(line.pos, line.vel, line.half, 11, 256);

    EXPECT_EQ(line.vel[5], 750);  // drag only
    EXPECT_EQ(line.pos[5], 5 * 2560 + 750);
    EXPECT_EQ(line.vel[6], -16);  // -512 / 32
    EXPECT_EQ(line.pos[6], 6 * 2560 + 512 - 16);
    EXPECT_EQ(line.vel[4], 0);
    EXPECT_EQ(line.vel[7], 0);
    EXPECT_EQ(line.pos[0], 0);
    EXPECT_EQ(line.pos[32], 32 * 2560);
    for (int i = 0; i < NODE_COUNT; ++i) EXPECT_EQ(line.half[i], 2560 * i / 2);
}

TEST(AdvanceAxis, PositionsAndVelocitiesWrapModulo2To32) {
    Line line;
    line.half[9] = 0x3FFFFFFF;
    line.half[11] = 0x40000000;
    line.pos[10] = INT32_MAX;  // lap 0
    line.vel[10] = INT32_MAX;
    line.half[19] = line.half[21] = INT32_MIN;  // lap wraps: 2^31 * 2 - 0 = 0 mod 2^32
    line.pos[20] = 0;
    advance_axis(line.pos, line.vel, line.half, 16, 0);

    EXPECT_EQ(line.vel[10], INT32_MAX);
    EXPECT_EQ(line.pos[10], -2);
    EXPECT_EQ(line.vel[20], 0);
    EXPECT_EQ(line.pos[20], 0);
}

}  // namespace
