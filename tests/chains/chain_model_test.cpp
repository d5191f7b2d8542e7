// chain2d and string1d against an independent transcription of their fixed-point update rule,
// frame by frame, while the keys take the stiffness and the damping to both of their limits:
// every expected node value below comes from the model in this file, which is written from
// the rule (lap from the previous frame's halves, the force as the upper 16 bits of the lap
// shifted by the stiffness, the drag as velocity times damping shifted right by 10, the
// halves refreshed while drawing) and shares no code with the programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chains/chains.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int N = 33;

// One axis of the model: positions, velocities and the halves of the previous frame.
struct Axis {
    int32_t pos[N], vel[N], half[N];
};

// Sums and products modulo 2^32, right shifts arithmetic.
int32_t wrap(int64_t value) {
    return int32_t(uint32_t(uint64_t(value)));
}

void model_step(Axis& a, unsigned shift, unsigned damping) {
    for (int i = 1; i < N - 1; ++i) {
        int32_t lap = wrap(int64_t(a.half[i - 1]) + a.half[i + 1] - a.pos[i]);
        int32_t force = int16_t(uint16_t((uint32_t(lap) << shift) >> 16));
        int32_t drag = wrap(int64_t(a.vel[i]) * int64_t(damping)) >> 10;
        a.vel[i] = wrap(int64_t(a.vel[i]) + (int64_t(force) - drag));
        a.pos[i] = wrap(int64_t(a.pos[i]) + a.vel[i]);
    }
}

// The drawing refreshes the halves of nodes 0 to 31; node 32's stays.
void model_refresh(Axis& a) {
    for (int i = 0; i < N - 1; ++i) a.half[i] = a.pos[i] >> 1;
}

// The program's arrays of one axis against the model's.
void expect_axis(const Fix8* pos, const Fix8* vel, const Fix8* half, const Axis& a,
                 const char* axis) {
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(pos[i], a.pos[i]) << axis << " position of node " << i;
        ASSERT_EQ(vel[i], a.vel[i]) << axis << " velocity of node " << i;
        ASSERT_EQ(half[i], a.half[i]) << axis << " half of node " << i;
    }
}

// The keys, as both programs take them.
void model_key(char key, unsigned& shift, unsigned& damping) {
    if (key == '+' && shift < 16) ++shift;
    if (key == '-' && shift > 0) --shift;
    if ((key == '<' || key == ',') && damping > 0) --damping;
    if ((key == '>' || key == '.') && damping < 256) ++damping;
}

// Keys that walk both settings to both limits and past them: the stiffness from its start up
// to 16 (with two more "+" that must do nothing), down to 0 (two more "-"), the damping up to
// 256 and back to 0 (again two past each limit, in both spellings), with runs of frames
// between so that every setting acts on a moving chain.
std::string key_walk(unsigned start_shift) {
    std::string keys(20, ' ');
    keys += std::string(16 - start_shift + 2, '+') + std::string(30, ' ');
    keys += std::string(18, '-') + std::string(30, ' ');
    keys += std::string(8, '+') + std::string(20, ' ');  // a stiffness that moves the chain
    for (int i = 0; i < 258; ++i) keys += i % 2 ? "." : ">";
    keys += std::string(30, ' ');
    for (int i = 0; i < 258; ++i) keys += i % 2 ? "," : "<";
    keys += std::string(20, ' ');
    return keys;
}

struct Limits {
    bool shift_16 = false, shift_0 = false, damping_256 = false;
};

class ChainModel : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        machine.set_mouse_present(false);
    }
    void typed(char key) {
        std::string one(1, key);
        type(one);
    }
    Limits reached;
    void note(unsigned shift, unsigned damping) {
        reached.shift_16 |= shift == 16;
        reached.shift_0 |= shift == 0;
        reached.damping_256 |= damping == 256;
    }
};

// chain2d takes at most one key a frame, after drawing: a key typed before frame f changes the
// physics of frame f + 1.
TEST_F(ChainModel, Chain2dFollowsTheRuleWithEveryStiffnessAndDamping) {
    ChainNodes nodes;
    ChainControls controls;
    chain2d_start(nodes, controls);

    // The mouseless start: nodes 10 px apart on row 120, node 1 at the top moving right,
    // node 31 below the screen moving left, halves taken from the positions.
    Axis x, y;
    for (int i = 0; i < N; ++i) {
        x.pos[i] = i * 2560;
        y.pos[i] = 30720;
        x.vel[i] = y.vel[i] = 0;
    }
    x.vel[1] = 5000;
    y.pos[1] = 0;
    x.vel[31] = -5000;
    y.pos[31] = 61440;
    for (int i = 0; i < N; ++i) {
        x.half[i] = x.pos[i] >> 1;
        y.half[i] = y.pos[i] >> 1;
    }
    unsigned shift = 11, damping = 0;

    const std::string keys = key_walk(shift);
    for (size_t frame = 0; frame < keys.size(); ++frame) {
        if (keys[frame] != ' ') typed(keys[frame]);
        ASSERT_TRUE(chain2d_frame(nodes, controls));
        model_step(x, shift, damping);
        model_step(y, shift, damping);
        model_refresh(x);
        model_refresh(y);
        if (keys[frame] != ' ') model_key(keys[frame], shift, damping);
        note(shift, damping);

        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        ASSERT_EQ(controls.stiffness_shift, shift);
        ASSERT_EQ(controls.damping, damping);
        ASSERT_NO_FATAL_FAILURE(expect_axis(nodes.pos_x, nodes.vel_x, nodes.half_x, x, "x"));
        ASSERT_NO_FATAL_FAILURE(expect_axis(nodes.pos_y, nodes.vel_y, nodes.half_y, y, "y"));
    }
    EXPECT_TRUE(reached.shift_16 && reached.shift_0 && reached.damping_256);
    EXPECT_EQ(damping, 0u);
}

// string1d takes every waiting key in its frame: here the keys come three at a time.
TEST_F(ChainModel, String1dFollowsTheRuleWithEveryStiffnessAndDamping) {
    StringNodes nodes;
    ChainControls controls;
    string1d_start(nodes, controls);

    // The mouseless start: straight along row 120, node 1 plucked downward.
    Axis y;
    for (int i = 0; i < N; ++i) {
        y.pos[i] = 30720;
        y.vel[i] = 0;
        y.half[i] = 15360;
    }
    y.vel[1] = 14000;
    unsigned shift = 14, damping = 0;

    const std::string walk = key_walk(shift);
    for (size_t frame = 0; frame * 3 < walk.size(); ++frame) {
        std::string keys = walk.substr(frame * 3, 3);
        for (char key : keys)
            if (key != ' ') typed(key);
        ASSERT_TRUE(string1d_frame(nodes, controls));
        model_step(y, shift, damping);
        model_refresh(y);
        for (char key : keys) model_key(key, shift, damping);
        note(shift, damping);

        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        ASSERT_EQ(controls.stiffness_shift, shift);
        ASSERT_EQ(controls.damping, damping);
        ASSERT_NO_FATAL_FAILURE(expect_axis(nodes.pos_y, nodes.vel_y, nodes.half_y, y, "y"));
    }
    EXPECT_TRUE(reached.shift_16 && reached.shift_0 && reached.damping_256);
    EXPECT_EQ(damping, 0u);
}

}  // namespace
