// The window host's pure parts: key presses as BIOS pairs, the letterboxed screen area and the
// picture's place in each scaling mode, nearest and sharp scaling, pointer mapping, the first
// window size, frame periods and screenshot names (typed text as code page 437:
// tests/host/cp437_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/us_keyboard.h"
#include "host/window_keys.h"
#include "host/window_keys_sdl.h"
#include "host/window_view.h"
#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

using host::KeyAction;

// One key press and the action it must give. character and scan are compared only for the TEXT and
// CODE kinds, so the zeros in rows of another kind are filler. what labels a failing row.
struct KeyCase {
    const char* what;
    SDL_Scancode code;
    SDL_Keycode symbol;
    uint16_t mod;
    KeyAction::Kind kind;
    uint8_t character;
    uint8_t scan;
};

TEST(WindowKeys, UsKeyboardGivesTheBiosPairs) {
    constexpr uint16_t SHIFT = KMOD_LSHIFT, CTRL = KMOD_LCTRL, ALT = KMOD_LALT;
    constexpr auto T = KeyAction::TEXT, C = KeyAction::CODE, N = KeyAction::NONE;
    // Each row gives the physical key, the layout's symbol and the modifiers, then the expected
    // kind, character and scan code. Ctrl with a letter gives the letter's place in the alphabet,
    // so Ctrl+c is 0x03 and Ctrl+z is 0x1A. Alt gives character 0, which leaves the scan code to
    // tell the keys apart: Alt+1 is 0x78, while a plain 1 has scan code 0x02.
    const KeyCase cases[] = {
        {"a", SDL_SCANCODE_A, SDLK_a, 0, T, 'a', 0x1E},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, SHIFT, T, 'A', 0x1E},
        {"Caps a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, T, 'A', 0x1E},
        {"Caps Shift a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | SHIFT, T, 'a', 0x1E},
        {"Shift+g", SDL_SCANCODE_G, SDLK_g, SHIFT, T, 'G', 0x22},
        {"Ctrl+c", SDL_SCANCODE_C, SDLK_c, CTRL, C, 0x03, 0x2E},
        {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, C, 0x1A, 0x2C},
        {"Alt+x", SDL_SCANCODE_X, SDLK_x, ALT, C, 0x00, 0x2D},
        {"Ctrl+Alt+x is Alt", SDL_SCANCODE_X, SDLK_x, ALT | CTRL, C, 0x00, 0x2D},
        // Ctrl and Alt follow the layout's letter: AZERTY's A lies where US has Q.
        {"AZERTY Ctrl+a", SDL_SCANCODE_Q, SDLK_a, CTRL, C, 0x01, 0x1E},
        {"AZERTY Alt+a", SDL_SCANCODE_Q, SDLK_a, ALT, C, 0x00, 0x1E},
        // AltGr is a typing modifier, not Alt.
        {"AltGr+q", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, T, 'q', 0x10},
        {"1", SDL_SCANCODE_1, SDLK_1, 0, T, '1', 0x02},
        {"Shift+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, SHIFT, T, '+', 0x0D},
        {"-", SDL_SCANCODE_MINUS, SDLK_MINUS, 0, T, '-', 0x0C},
        {",", SDL_SCANCODE_COMMA, SDLK_COMMA, 0, T, ',', 0x33},
        {"Shift+,", SDL_SCANCODE_COMMA, SDLK_COMMA, SHIFT, T, '<', 0x33},
        {"Shift+.", SDL_SCANCODE_PERIOD, SDLK_PERIOD, SHIFT, T, '>', 0x34},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, T, ' ', 0x39},
        {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, CTRL, C, 0x00, 0x03},
        {"Ctrl+6", SDL_SCANCODE_6, SDLK_6, CTRL, C, 0x1E, 0x07},
        {"Ctrl+-", SDL_SCANCODE_MINUS, SDLK_MINUS, CTRL, C, 0x1F, 0x0C},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, CTRL, C, 0x1B, 0x1A},
        {"Ctrl+1 has no code", SDL_SCANCODE_1, SDLK_1, CTRL, N, 0, 0},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, ALT, C, 0x00, 0x78},
        {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, ALT, C, 0x00, 0x83},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, C, 0x0D, 0x1C},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, CTRL, C, 0x0A, 0x1C},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, C, 0x1B, 0x01},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, C, 0x08, 0x0E},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, CTRL, C, 0x7F, 0x0E},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, C, 0x09, 0x0F},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, SHIFT, C, 0x00, 0x0F},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, C, 0, 0x3B},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, C, 0, 0x44},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, C, 0, 0x85},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, C, 0, 0x86},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, SHIFT, C, 0, 0x54},
        {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, CTRL, C, 0, 0x67},
        {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, ALT, C, 0, 0x8C},
        {"Shift+F5", SDL_SCANCODE_F5, SDLK_F5, SHIFT, C, 0, 0x58},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, C, 0, 0x48},
        {"Shift+Up", SDL_SCANCODE_UP, SDLK_UP, SHIFT, C, 0, 0x48},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, C, 0, 0x50},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, C, 0, 0x4B},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, C, 0, 0x4D},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, CTRL, C, 0, 0x73},
        {"Alt+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, ALT, C, 0, 0xA0},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, C, 0, 0x47},
        {"End", SDL_SCANCODE_END, SDLK_END, 0, C, 0, 0x4F},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, C, 0, 0x52},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, C, 0, 0x53},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, C, 0, 0x49},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, C, 0, 0x51},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, CTRL, C, 0, 0x77},
        // The keypad: digits with Num Lock (Shift inverts it), cursor keys without.
        {"Num KP8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, T, '8', 0x48},
        {"KP8", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, C, 0, 0x48},
        {"Num Shift KP8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | SHIFT, C, 0, 0x48},
        {"Shift KP1", SDL_SCANCODE_KP_1, SDLK_KP_1, SHIFT, T, '1', 0x4F},
        {"KP5", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, N, 0, 0},
        {"KP+", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, T, '+', 0x4E},
        {"KP Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, C, 0x0D, 0x1C},
        {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT, N, 0, 0},
        {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, N, 0, 0},
        // Host keys and Break.
        {"F5", SDL_SCANCODE_F5, SDLK_F5, 0, C, 0, 0x3F},
        {"Ctrl+F5", SDL_SCANCODE_F5, SDLK_F5, CTRL, KeyAction::SCREENSHOT, 0, 0},
        {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, ALT, KeyAction::FULLSCREEN, 0, 0},
        {"Alt+KP Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, ALT, KeyAction::FULLSCREEN, 0, 0},
        {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, CTRL, KeyAction::CTRL_BREAK, 0, 0},
        {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL,
         KeyAction::CTRL_BREAK, 0, 0},
    };
    for (const KeyCase& c : cases) {
        // The physical key and the symbol are passed separately because they can differ: the
        // AZERTY rows send the key at US Q with the symbol a and expect A's scan code 0x1E, not
        // Q's 0x10.
        KeyAction a = host::translate_sdl_key(c.code, c.symbol, c.mod);
        EXPECT_EQ(a.kind, c.kind) << c.what;
        if (c.kind == T || c.kind == C) {
            EXPECT_EQ(a.character, c.character) << c.what;
            EXPECT_EQ(a.scan, c.scan) << c.what;
        }
    }
}

// A key typed at a host, by its HID usage, gives the pair the key script types for the same key:
// each named key of the table, and each printable character on the key that types it (plain or
// with Shift). The table is in ascending usage order, which makes a character two keys type
// go with the main block's key.
TEST(WindowKeys, EveryKeyTypesThePairTheKeyScriptTypesForIt) {
    // Starting from 0 with a strict comparison rejects a zero usage in the first entry and a
    // duplicate later on, not just entries out of order.
    uint16_t previous = 0;
    for (const host::UsKey& key : host::us_keys()) {
        EXPECT_GT(key.usage, previous) << "usage " << key.usage;
        previous = key.usage;
        // Unnamed keys take part in the order check above but have no {name} form in a script.
        // Those that type a character are covered by the second loop.
        if (!key.name) continue;
        std::vector<host::KeyItem> items;
        std::string error;
        // The script writes a named key in braces. These two checks are ASSERTs because items[0]
        // is read below and must exist.
        ASSERT_TRUE(host::parse_key_script("{" + std::string(key.name) + "}", items, error))
            << error;
        ASSERT_EQ(items.size(), 1u) << key.name;
        KeyAction a = host::translate_key(key.usage, 0, 0);
        EXPECT_EQ(a.kind, KeyAction::CODE) << key.name;
        EXPECT_EQ(a.character, items[0].character) << key.name;
        EXPECT_EQ(a.scan, items[0].scan) << key.name;
    }
    // Covers the 95 printable ASCII characters, space (0x20) to tilde (0x7E).
    for (int ch = 0x20; ch < 0x7F; ++ch) {
        std::vector<host::KeyItem> items;
        std::string error;
        // A single { opens a key name in a script, so the brace itself is written doubled and must
        // still parse to one item.
        const std::string script = ch == '{' ? "{{" : std::string(1, char(ch));
        ASSERT_TRUE(host::parse_key_script(script, items, error)) << error;
        ASSERT_EQ(items.size(), 1u) << script;
        // Holds the first key in table order that types ch, and later matches are ignored. '+'
        // shows why: the table of the test above has it on Shift+= with scan code 0x0D and on the
        // keypad with 0x4E, and the script's pair can match only one of them.
        const host::UsKey* typing = nullptr;
        for (const host::UsKey& key : host::us_keys()) {
            // The cast makes both list elements int. Without one common type the braced list would
            // not compile as a loop range.
            for (uint16_t modifiers : {0, int(host::MOD_SHIFT)}) {
                KeyAction a = host::translate_key(key.usage, 0, modifiers);
                if (!typing && a.kind == KeyAction::TEXT && a.character == ch) {
                    typing = &key;
                    EXPECT_EQ(a.scan, items[0].scan) << script;
                }
            }
        }
        // Fails when no key types the character, a case in which the scan code comparison in the
        // loop never runs.
        EXPECT_NE(typing, nullptr) << script << ": no key types it";
        EXPECT_EQ(items[0].character, ch) << script;
    }
}

TEST(WindowView, ScreenAreaIsTheLargestCentred4By3) {
    struct Case {
        int w, h;
        host::Area want;
    };
    // Sizes round down, and so do the centring offsets: 1000x700 allows a width of 700 * 4 / 3 =
    // 933.3, so 933, and x = 67 / 2 = 33. In a 1x1 window the height 0.75 becomes 0, and a window
    // without width gives an area of all zeros.
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},   {1000, 700, {33, 0, 933, 700}},
        {800, 800, {0, 100, 800, 600}}, {1920, 1080, {240, 0, 1440, 1080}},
        {1, 1, {0, 0, 1, 0}},           {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        host::Area a = host::screen_area(c.w, c.h);
        EXPECT_EQ(a.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(a.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(a.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(a.h, c.want.h) << c.w << "x" << c.h;
    }
}

// Builds a frame from pixels listed row by row, leaving its other fields at their defaults. The
// caller must pass width * height pixels, as the count is not checked here.
platform::Frame picture(int width, int height, std::vector<uint32_t> pixels) {
    platform::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = std::move(pixels);
    return frame;
}

TEST(WindowView, ScalingIsNearestNeighbourAndRedrawsOnlyChangedRows) {
    // The letters are distinct pixel values, so a misplaced pixel shows up as the wrong letter. S
    // fills the surface beforehand and marks what the scaler left alone.
    constexpr uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD, E = 0xE, F = 0xF, S = 0x5E5E5E;
    platform::Frame frame = picture(3, 2, {A, B, C, D, E, F});
    // A 6x3 area at (1, 1) of an 8x5 surface: columns 0 0 1 1 2 2, rows 0 1 1.
    std::vector<uint32_t> surface(8 * 5, S);
    // The same vector goes into every call of this test, including the last one with other widths,
    // so what one call leaves in it must not affect the next.
    std::vector<int> columns;
    host::Area area{1, 1, 6, 3};
    // With nullptr for the frame shown before, the whole area is drawn. The 8 is the surface's row
    // length in pixels, which is wider than the area.
    std::vector<host::RowBand> bands =
        host::scale_nearest(frame, nullptr, surface.data(), 8, area, columns);
    const std::vector<uint32_t> want = {
        S, S, S, S, S, S, S, S,  //
        S, A, A, B, B, C, C, S,  //
        S, D, D, E, E, F, F, S,  //
        S, D, D, E, E, F, F, S,  //
        S, S, S, S, S, S, S, S,
    };
    EXPECT_EQ(surface, want);
    ASSERT_EQ(bands.size(), 1u);
    // Bands count surface rows, not area rows, and bottom is one past the last row drawn: the area
    // starts at row 1 and is 3 high, which gives 1 to 4.
    EXPECT_EQ(bands[0].top, 1);
    EXPECT_EQ(bands[0].bottom, 4);

    // Against the frame shown: an equal frame draws nothing, a change in the second source
    // row redraws only the two target rows made from it.
    std::fill(surface.begin(), surface.end(), S);
    EXPECT_TRUE(host::scale_nearest(frame, &frame, surface.data(), 8, area, columns).empty());
    EXPECT_EQ(surface, std::vector<uint32_t>(8 * 5, S));
    platform::Frame changed = frame;
    // Index 4 is row 1, column 1 of the 3-wide frame, so E becomes A. That column lands on surface
    // columns 3 and 4.
    changed.pixels[4] = A;
    bands = host::scale_nearest(changed, &frame, surface.data(), 8, area, columns);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].top, 2);
    EXPECT_EQ(bands[0].bottom, 4);
    // Row 1 comes from the unchanged source row and keeps its filler. Row 2 shows the new A, and
    // the F in row 3 shows that a changed row is redrawn over its full width, not just at the
    // changed pixel.
    EXPECT_EQ(surface[1 * 8 + 1], S);
    EXPECT_EQ(surface[2 * 8 + 3], A);
    EXPECT_EQ(surface[3 * 8 + 6], F);

    // Shrinking takes the pixel under each target pixel's centre.
    platform::Frame wide = picture(4, 1, {A, B, C, D});
    std::vector<uint32_t> small(2, S);
    host::scale_nearest(wide, nullptr, small.data(), 2, host::Area{0, 0, 2, 1}, columns);
    // Each target pixel covers two source pixels. The centres lie at 1.0 and 3.0 in source units,
    // which picks pixels 1 and 3, B and D, not A and C.
    EXPECT_EQ(small, (std::vector<uint32_t>{B, D}));
}

TEST(WindowView, PictureFillsTheScreenAreaOrItsLargestWholeMultiples) {
    using host::ScaleMode;
    // w and h are the window's size, fw and fh the picture's own size before scaling.
    struct Case {
        ScaleMode mode;
        int w, h, fw, fh;
        host::Area want;
    };
    // Nearness to 4:3 goes by ratio, not by difference. 720x400 in 1440x1080 can be 1440x800
    // (shape 1.8, off by a factor of 1.35) or 720x800 (0.9, off by 1.48), and the first wins
    // although 0.9 is the closer number. In 1600x1200 a third vertical step fits, and 1440x1200
    // (1.2, off by 1.11) beats both. SHARP and NEAREST ignore the picture's size and fill the
    // screen area.
    const Case cases[] = {
        {ScaleMode::SHARP, 1000, 750, 640, 480, {0, 0, 1000, 750}},
        {ScaleMode::NEAREST, 1100, 750, 720, 400, {50, 0, 1000, 750}},
        {ScaleMode::SHARP, 800, 800, 320, 240, {0, 100, 800, 600}},
        // Whole multiples, centred in the screen area, square pixels alike on both axes.
        {ScaleMode::INTEGER, 1000, 750, 640, 480, {180, 135, 640, 480}},
        {ScaleMode::INTEGER, 1000, 750, 320, 240, {20, 15, 960, 720}},
        {ScaleMode::INTEGER, 1100, 750, 320, 240, {70, 15, 960, 720}},
        {ScaleMode::INTEGER, 1280, 960, 640, 480, {0, 0, 1280, 960}},
        // Text and 320x200: the pair of factors nearest the 4:3 shape, the larger of equals.
        {ScaleMode::INTEGER, 1000, 750, 720, 400, {140, 175, 720, 400}},
        {ScaleMode::INTEGER, 1440, 1080, 720, 400, {0, 140, 1440, 800}},
        {ScaleMode::INTEGER, 1600, 1200, 720, 400, {80, 0, 1440, 1200}},
        {ScaleMode::INTEGER, 960, 720, 320, 200, {0, 60, 960, 600}},
        // Too small for the picture once: the area's length on that axis.
        {ScaleMode::INTEGER, 320, 240, 640, 480, {0, 0, 320, 240}},
        {ScaleMode::INTEGER, 700, 400, 640, 480, {83, 0, 533, 400}},
        // No picture yet: the screen area.
        {ScaleMode::INTEGER, 1000, 750, 0, 0, {0, 0, 1000, 750}},
    };
    for (const Case& c : cases) {
        host::Area a = host::picture_area(c.mode, c.w, c.h, c.fw, c.fh);
        // Names the sizes and the mode in failure messages, since several rows share a window
        // size.
        const std::string what = std::to_string(c.fw) + "x" + std::to_string(c.fh) + " in " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " +
                                 std::to_string(int(c.mode));
        EXPECT_EQ(a.x, c.want.x) << what;
        EXPECT_EQ(a.y, c.want.y) << what;
        EXPECT_EQ(a.w, c.want.w) << what;
        EXPECT_EQ(a.h, c.want.h) << what;
    }
}

TEST(WindowView, SharpScalingBlendsOnlyWhereAPixelEdgeFallsInsideATargetPixel) {
    // 2x2 into 3x3: the middle row and column straddle the edge, half and half.
    constexpr uint32_t A = 0x000000, B = 0x0000FE, C = 0xFE0000, D = 0x00FE00, S = 0x5E5E5E;
    // The channel value 0xFE halves exactly to 0x7F, so the edge pixels need no rounding. The
    // centre takes a quarter of each source pixel, 63.5 in every channel, which rounds up to 0x40.
    platform::Frame frame = picture(2, 2, {A, B, C, D});
    std::vector<uint32_t> surface(5 * 4, S);
    host::SharpScratch scratch;
    std::vector<host::RowBand> bands =
        host::scale_sharp(frame, nullptr, surface.data(), 5, host::Area{1, 1, 3, 3}, scratch);
    const std::vector<uint32_t> want = {
        S, S,        S,        S,        S,  //
        S, A,        0x00007F, B,        S,  //
        S, 0x7F0000, 0x404040, 0x007F7F, S,  //
        S, C,        0x7F7F00, D,        S,
    };
    EXPECT_EQ(surface, want);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].top, 1);
    EXPECT_EQ(bands[0].bottom, 4);

    // Unequal shares, rounded: 2 into 5 gives 0, 0, half of each, 1, 1.
    platform::Frame pair = picture(2, 1, {0x000000, 0xFF8040});
    // The middle target pixel spans 0.8 to 1.2 in source units, half of each pixel. Half of FF, 80
    // and 40 is 127.5, 64 and 32, giving 0x804020 with the first rounded up.
    std::vector<uint32_t> row(5, S);
    host::SharpScratch other;
    host::scale_sharp(pair, nullptr, row.data(), 5, host::Area{0, 0, 5, 1}, other);
    EXPECT_EQ(row, (std::vector<uint32_t>{0, 0, 0x804020, 0xFF8040, 0xFF8040}));
    // Pure weights give the pixel itself; the blend is symmetric.
    EXPECT_EQ(host::blend_pixels(0x123456, 0xABCDEF, 256), 0x123456u);
    // The weight is the first colour's share out of 256, so swapping the colours needs the
    // complement: 256 - 100 = 156.
    EXPECT_EQ(host::blend_pixels(0x123456, 0xABCDEF, 100),
              host::blend_pixels(0xABCDEF, 0x123456, 156));
    // Blending a colour with itself must return it at an uneven weight too. Full white would show
    // a loss in rounding or a carry from one channel into the next.
    EXPECT_EQ(host::blend_pixels(0xFFFFFF, 0xFFFFFF, 77), 0xFFFFFFu);
}

// A blended pixel's weight is the first source pixel's share of it, rounded to the nearest
// 256th (not cut down): at sizes where the two differ for many pixels (720 or 240 into 1000),
// every target pixel, across and down, is the reference's: the share worked out in doubles.
TEST(WindowView, SharpScalingRoundsEachBlendedShareToTheNearest256th) {
    const struct {
        int source, target;
    } sizes[] = {{720, 1000}, {240, 1000}, {320, 1000}, {400, 750}, {200, 750}};
    for (const auto& z : sizes) {
        std::vector<uint32_t> line(size_t(z.source));
        // Green stays at FF in both colours while red and blue swing over the full range, so a
        // weight wrong by one 256th shifts red and blue by about one level and leaves green alone.
        for (int j = 0; j < z.source; ++j) line[size_t(j)] = (j % 2) ? 0xFFFFFF : 0x00FF00;
        std::vector<uint32_t> want(size_t(z.target));
        int rounded_up = 0;
        for (int i = 0; i < z.target; ++i) {
            // lo is the target pixel's left edge, counted in units of 1/target of a source pixel
            // to stay in whole numbers. first is the source pixel that edge falls in.
            const int64_t lo = int64_t(i) * z.source, first = lo / z.target;
            // The part of the target pixel lying in first, where 1 or more means it is wholly
            // inside. For 720 into 1000 and i = 1: lo = 720, first = 0, share = 280 / 720 =
            // 0.3889, or 99.56 of 256, which gives weight 100 where cutting down would give 99.
            const double share = double((first + 1) * z.target - lo) / z.source;
            const long weight = share >= 1.0 ? 256 : std::lround(share * 256.0);
            rounded_up += std::floor(share * 256.0) != double(weight);
            const uint32_t a = line[size_t(first)];
            // The neighbour first + 1 is read only for weights below 256. That keeps the last
            // target pixel within line: it ends exactly at the end of the source, so its share is
            // 1 and its weight 256.
            want[size_t(i)] = weight >= 256 ? a
                              : weight == 0 ? line[size_t(first + 1)]
                                            : host::blend_pixels(a, line[size_t(first + 1)],
                                                                 uint32_t(weight));
        }
        EXPECT_GT(rounded_up, 50) << z.source << " into " << z.target << " shows no rounding";
        // The same line is scaled once as a single row and once as a single column. The other axis
        // is 1 to 1, so it adds no blending and one reference serves both directions.
        for (bool across : {true, false}) {
            SCOPED_TRACE(std::to_string(z.source) + " into " + std::to_string(z.target) +
                         (across ? " across" : " down"));
            platform::Frame frame =
                across ? picture(z.source, 1, line) : picture(1, z.source, line);
            std::vector<uint32_t> surface(size_t(z.target));
            host::SharpScratch scratch;
            // The row length passed is the surface's own: the whole line when scaling across, one
            // pixel when scaling down.
            host::scale_sharp(frame, nullptr, surface.data(), across ? z.target : 1,
                              across ? host::Area{0, 0, z.target, 1}
                                     : host::Area{0, 0, 1, z.target},
                              scratch);
            for (int i = 0; i < z.target; ++i)
                ASSERT_EQ(surface[size_t(i)], want[size_t(i)]) << "target pixel " << i;
        }
    }
}

// 320x240 into 1000x750 (3.125 times): columns of alternate black and white source columns
// come out pure (runs of 2 or 3, alternating) with one grey blend column at each of the 280
// source edges not on a target edge; every source column covers 3.125 target columns, so text
// reads evenly; rows alike.
TEST(WindowView, SharpScalingOf320By240Into1000By750CoversEverySourcePixelEvenly) {
    constexpr uint32_t WHITE = 0xFFFFFF;
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "columns" : "rows");
        platform::Frame frame = picture(320, 240, std::vector<uint32_t>(320 * 240));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                frame.pixels[size_t(y * 320 + x)] = ((across ? x : y) % 2) ? WHITE : 0;
        // The filler is not a grey, so a target pixel left undrawn fails the grey check below.
        std::vector<uint32_t> surface(1000 * 750, 0x123456);
        host::SharpScratch scratch;
        host::scale_sharp(frame, nullptr, surface.data(), 1000, host::Area{0, 0, 1000, 750},
                          scratch);
        // One line across the pattern: a row of the surface, or a column.
        const int length = across ? 1000 : 750;
        const int sources = across ? 320 : 240;
        // The pattern varies along one axis only, so any line across it would do; these run
        // through the inside of the picture.
        auto at = [&](int i) {
            return across ? surface[size_t(300 * 1000 + i)] : surface[size_t(i * 1000 + 500)];
        };
        // For each source pixel, the target pixels it fills along the line, with a blended pixel
        // split between its two sources.
        std::vector<double> cover(size_t(sources), 0.0);
        // source is the source pixel the current run belongs to, run the count of pure target
        // pixels in it so far. The first source pixel is wider than a target pixel, so at(0) is
        // pure and can start the first run.
        int source = 0, run = 0, blends = 0;
        uint32_t run_colour = at(0);
        for (int i = 0; i < length; ++i) {
            const uint32_t p = at(i);
            const uint32_t blue = p & 0xFF;
            // Repeating the blue byte in three channels rebuilds the grey, so this also requires
            // the top byte to be 0.
            ASSERT_EQ(p, blue * 0x010101) << i << ": not a grey";
            if (p == 0 || p == WHITE) {
                if (p != run_colour) {
                    // Source pixel 0 spans 0 to 3.125, giving 3 pure pixels and a blend at 3.
                    // Source pixel 1 spans 3.125 to 6.25, giving 2 pure pixels, 4 and 5, and a
                    // blend at 6.
                    EXPECT_TRUE(run == 2 || run == 3) << "run of " << run << " before " << i;
                    ++source;
                    run = 0;
                    run_colour = p;
                }
                ++run;
                cover[size_t(source)] += 1.0;
            } else {
                // Between the run's source pixel and the next: each takes its share.
                ++blends;
                // Black and white make the grey level itself the white share. At target pixel 3,
                // an eighth black and seven eighths white give 223, so source pixel 0 gains about
                // 0.125 and source pixel 1 about 0.875.
                const double white = double(blue) / 255.0;
                const bool is_white = run_colour == WHITE;
                cover[size_t(source)] += is_white ? white : 1.0 - white;
                // The last source pixel has no neighbour to blend with. Stopping here also keeps
                // the write to cover[source + 1] in range.
                ASSERT_LT(source + 1, sources);
                cover[size_t(source + 1)] += is_white ? 1.0 - white : white;
                EXPECT_NE(at(i + 1), p) << "two blends side by side at " << i;
            }
        }
        // A source pixel that was dropped or merged with its neighbour would cost a colour change
        // and leave this count short.
        EXPECT_EQ(source, sources - 1);
        // Source edges lie at multiples of 3.125, and every eighth falls on a target edge (8 *
        // 3.125 = 25). Across, 319 inner edges less 39 leave 280; down, 239 less 29 leave 210.
        EXPECT_EQ(blends, across ? 280 : 210);
        // The tolerance allows for the 8-bit grey levels: each blend can be off by half a level,
        // about 0.002, and a source pixel has at most two.
        for (int j = 0; j < sources; ++j) EXPECT_NEAR(cover[size_t(j)], 3.125, 0.01) << j;
    }
}

TEST(WindowView, SharpScalingRedrawsOnlyTheRowsAChangedSourceRowReaches) {
    platform::Frame frame = picture(320, 240, std::vector<uint32_t>(320 * 240, 0x202020));
    host::SharpScratch scratch;
    const host::Area area{0, 0, 1000, 750};
    std::vector<uint32_t> full(1000 * 750), surface(1000 * 750, 0x5E5E5E);
    // The same frame as new and as shown must report no bands and leave the filler in place.
    EXPECT_TRUE(host::scale_sharp(frame, &frame, surface.data(), 1000, area, scratch).empty());
    EXPECT_EQ(surface, std::vector<uint32_t>(1000 * 750, 0x5E5E5E)) << "equal frames: nothing";
    // Source row 100 spans target rows 312.5 to 315.625: 312 and 315 blend it with its
    // neighbours, 313 and 314 are it.
    platform::Frame changed = frame;
    // Ten pixels of one source row change. They reach target columns 125 to 156, and several of
    // the columns sampled below fall in that span.
    for (int x = 40; x < 50; ++x) changed.pixels[size_t(100 * 320 + x)] = 0xFFFFFF;
    std::vector<host::RowBand> bands =
        host::scale_sharp(changed, &frame, surface.data(), 1000, area, scratch);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].top, 312);
    EXPECT_EQ(bands[0].bottom, 316);
    // A full draw of the changed frame is the reference: the rows redrawn in part must come out
    // just as if everything had been drawn.
    host::scale_sharp(changed, nullptr, full.data(), 1000, area, scratch);
    for (int y = 0; y < 750; ++y) {
        const bool written = y >= 312 && y < 316;
        // Every row is checked but only every seventh column, which keeps the number of
        // comparisons down.
        for (int x = 0; x < 1000; x += 7) {
            const uint32_t want = written ? full[size_t(y * 1000 + x)] : 0x5E5E5E;
            ASSERT_EQ(surface[size_t(y * 1000 + x)], want) << x << "," << y;
        }
    }
    // Column 140 comes from source pixel 44 (140 / 3.125 = 44.8), one of those changed, and row
    // 313 is not blended. Without this, the comparison above would also pass if the change never
    // showed.
    EXPECT_NE(full[size_t(313 * 1000 + 140)], 0x202020u) << "the change is drawn";
}

TEST(WindowView, PointerMapsOntoTheDriverRange) {
    struct Case {
        int p, origin, length, lo, hi, want;
    };
    // The offset from origin is scaled by the number of values, hi - lo + 1, and rounded down: 130
    // - 120 = 10, and 10 * 240 / 720 = 3. Positions outside the length are held at the nearer end,
    // and a length of 0 gives lo. The last rows use the full 16-bit range, whose 65536 values do
    // not fit in 16 bits themselves.
    const Case cases[] = {
        {0, 0, 960, 0, 639, 0},        {959, 0, 960, 0, 639, 639},
        {480, 0, 960, 0, 639, 320},    {-5, 0, 960, 0, 639, 0},
        {5000, 0, 960, 0, 639, 639},   {719, 0, 720, 0, 239, 239},
        {360, 0, 720, 0, 239, 120},    {130, 120, 720, 0, 239, 3},  // under a bar above
        {100, 120, 720, 0, 239, 0},    {0, 0, 640, -100, 100, -100},
        {639, 0, 640, -100, 100, 100}, {50, 0, 100, 7, 7, 7},
        {50, 0, 0, 3, 9, 3},           {0, 0, 2, 0, 32767, 0},
        {1, 0, 2, -32768, 32767, 0},   {0, 0, 1, -32768, 32767, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::pointer_to_driver(c.p, c.origin, c.length, c.lo, c.hi), c.want)
            << c.p << " in " << c.origin << "+" << c.length << " onto " << c.lo << ".." << c.hi;
    }
}

TEST(WindowView, FirstWindowIsTheLargest320By240MultipleThatFitsEightyPercent) {
    struct Case {
        int uw, uh, w, h;
    };
    // The smaller of the two factors decides: 80% of 1920x1050 is 1536x840, room for 4 widths of
    // 320 but 3 heights of 240, so 960x720. The factor is at least 1, even where 320x240 exceeds
    // the usable 320x200. It also has an upper limit: 40000x30000 has room for 100 but gives 51.
    const Case cases[] = {
        {1920, 1050, 960, 720},  {1366, 740, 640, 480},    {1280, 1024, 960, 720},
        {2560, 1400, 1280, 960}, {1200, 1200, 960, 720},   {800, 560, 320, 240},
        {320, 200, 320, 240},    {3840, 2120, 2240, 1680}, {40000, 30000, 16320, 12240},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        host::initial_window_size(c.uw, c.uh, w, h);
        EXPECT_EQ(w, c.w) << c.uw << "x" << c.uh;
        EXPECT_EQ(h, c.h) << c.uw << "x" << c.uh;
    }
}

class WindowFrameTest : public MachineTest {};

TEST_F(WindowFrameTest, FramePeriodFollowsTheModesTimings) {
    struct Case {
        uint8_t mode;
        double hz;
    };
    // 720x400 text: 28.322 MHz, 900 dots x 449 lines; 640x480: 25.175 MHz, 800 x 525;
    // mode 13h: 25.175 MHz, 800 x 449.
    const Case cases[] = {{0x03, 70.087}, {0x12, 59.940}, {0x13, 70.086}};
    for (const Case& c : cases) {
        platform::Regs r;
        // INT 10h with AH = 0 sets the video mode in AL, and a mode number below 0x100 leaves AH
        // at 0. The mode must be set before frame_ns is read, since the period follows from it.
        r.ax = c.mode;
        platform::interrupt(0x10, r);
        // frame_ns is the length of a frame in nanoseconds. Text mode takes 900 * 449 / 28.322
        // MHz, about 14.268 ms, which is 70.087 Hz.
        double hz = 1e9 / double(machine.display().frame_ns);
        EXPECT_NEAR(hz, c.hz, 0.002) << "mode " << int(c.mode);
    }
}

TEST(WindowView, ScreenshotTakesTheFirstFreeNumber) {
    namespace fs = std::filesystem;
    // The process number keeps test runs going on at the same time out of each other's directory.
    fs::path dir =
        fs::path(testing::TempDir()) / ("vortrel-window-shots-" + std::to_string(getpid()));
    // Files left by an earlier process with the same number would count as taken and shift the
    // expected names.
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(host::screenshot_path(dir.string(), "chaoplot"),
              (dir / "vortrel-chaoplot-1.png").string());
    std::ofstream(dir / "vortrel-chaoplot-1.png") << "x";
    std::ofstream(dir / "vortrel-chaoplot-3.png") << "x";
    // With 1 and 3 taken the answer is the gap at 2, not one past the highest number.
    EXPECT_EQ(host::screenshot_path(dir.string(), "chaoplot"),
              (dir / "vortrel-chaoplot-2.png").string());
    // A dangling link is a taken name: writing through it would land elsewhere.
    fs::create_symlink(dir / "nowhere", dir / "vortrel-chaoplot-2.png");
    // 1 and 3 are files and 2 is now a link whose target does not exist, so 4 is the first free
    // number. A check that follows links would still offer 2.
    EXPECT_EQ(host::screenshot_path(dir.string(), "chaoplot"),
              (dir / "vortrel-chaoplot-4.png").string());
    // Numbers count separately for each name, so the files taken for chaoplot do not move chain2d
    // past 1.
    EXPECT_EQ(host::screenshot_path(dir.string(), "chain2d"),
              (dir / "vortrel-chain2d-1.png").string());
    fs::remove_all(dir);
}

}  // namespace
