// Fixed numbers of the PC the programs are written for: VGA I/O ports, display memory
// segments, BIOS video modes, interrupt and service function numbers and key codes. Public, like
// platform.h: the programs, their libraries and the machine itself all name these numbers from
// here.
#pragma once

#include <cstdint>

namespace pc {

// ---- VGA I/O ports ----
constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;     // index and data writes, alternately
constexpr uint16_t ATTRIBUTE_READ = 0x3C1;     // data read at the last index written
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;  // miscellaneous output register
constexpr uint16_t INPUT_STATUS_0 = 0x3C2;     // read at the misc output's write port
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;    // data at +1
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t DAC_PEL_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;   // write: start reading at; read: DAC state
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;  // write: start writing at
constexpr uint16_t DAC_DATA = 0x3C9;         // red, green, blue in turn, 6 bits each
constexpr uint16_t FEATURE_CONTROL_READ = 0x3CA;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;  // data at +1
constexpr uint16_t GRAPHICS_DATA = 0x3CF;
// The CRT controller and input status 1 sit in the colour block (3Dxh) or the monochrome
// block (3Bxh), as miscellaneous output bit 0 selects; their data and status ports are found
// from the index port by the offsets below.
constexpr uint16_t CRTC_INDEX_COLOUR = 0x3D4;
constexpr uint16_t CRTC_INDEX_MONO = 0x3B4;
constexpr uint16_t INPUT_STATUS_COLOUR = 0x3DA;  // reading it also resets the attribute flip-flop
constexpr uint16_t INPUT_STATUS_MONO = 0x3BA;
constexpr uint16_t CRTC_DATA_OFFSET = 1;
constexpr uint16_t INPUT_STATUS_OFFSET = 6;
constexpr uint8_t RETRACE_BIT = 0x08;  // input status 1: vertical retrace under way

// ---- display memory segments ----
constexpr uint16_t GRAPHICS_SEGMENT = 0xA000;   // the four planes (64 KB window)
constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;  // monochrome text, mode 7
constexpr uint16_t TEXT_SEGMENT = 0xB800;       // colour text, character and attribute pairs

// ---- BIOS video modes (interrupt 10h, function 00h) ----
constexpr uint8_t MODE_TEXT = 0x03;       // 80x25 text, 16 colours
constexpr uint8_t MODE_MONO_TEXT = 0x07;  // 80x25 monochrome text
constexpr uint8_t MODE_PLANAR = 0x12;     // 640x480, 16 colours in four planes
constexpr uint8_t MODE_256 = 0x13;        // 320x200, 256 colours, chain-4

// ---- interrupts ----
constexpr uint8_t VIDEO_BIOS = 0x10;
constexpr uint8_t KEYBOARD_BIOS = 0x16;
constexpr uint8_t CTRL_BREAK_VECTOR = 0x1B;  // called by the BIOS on Ctrl-Break
constexpr uint8_t DOS_SERVICES = 0x21;
constexpr uint8_t MOUSE_DRIVER = 0x33;

// ---- video BIOS functions (interrupt 10h, AH) ----
constexpr uint8_t VIDEO_SET_MODE = 0x00;  // AL: mode, bit 7 set keeps display memory
constexpr uint8_t VIDEO_SET_CURSOR_SHAPE = 0x01;
constexpr uint8_t VIDEO_SET_CURSOR = 0x02;
constexpr uint8_t VIDEO_READ_CURSOR = 0x03;
constexpr uint8_t VIDEO_WRITE_CHARACTER_ATTRIBUTE = 0x09;  // AL character, BL attribute, CX count
constexpr uint8_t VIDEO_WRITE_CHARACTER = 0x0A;
constexpr uint8_t VIDEO_TELETYPE = 0x0E;
constexpr uint8_t VIDEO_GET_MODE = 0x0F;

// ---- keyboard BIOS functions (interrupt 16h, AH) ----
constexpr uint8_t KEYBOARD_READ = 0x00;    // wait for a key: AL character, AH scan code
constexpr uint8_t KEYBOARD_STATUS = 0x01;  // zero flag set while no key waits
constexpr uint8_t KEYBOARD_SHIFT_FLAGS = 0x02;
constexpr uint8_t KEYBOARD_READ_EXTENDED = 0x10;  // as 00h and 01h, for the 101-key keyboard
constexpr uint8_t KEYBOARD_STATUS_EXTENDED = 0x11;

// ---- DOS functions (interrupt 21h, AH) ----
constexpr uint8_t DOS_CHARACTER_OUTPUT = 0x02;
constexpr uint8_t DOS_DIRECT_INPUT = 0x07;  // console input, no echo, no Ctrl-C check
constexpr uint8_t DOS_INPUT = 0x08;         // console input, no echo
constexpr uint8_t DOS_INPUT_STATUS = 0x0B;  // AL FFh while a key waits, else 00h
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t DOS_TERMINATE = 0x4C;

// ---- mouse driver functions (interrupt 33h, AX) ----
constexpr uint16_t MOUSE_RESET = 0x00;  // AX FFFFh and BX buttons when a driver is there
constexpr uint16_t MOUSE_SHOW_CURSOR = 0x01;
constexpr uint16_t MOUSE_HIDE_CURSOR = 0x02;
constexpr uint16_t MOUSE_STATUS = 0x03;  // BX buttons, CX x, DX y
constexpr uint16_t MOUSE_SET_POSITION = 0x04;
constexpr uint16_t MOUSE_X_RANGE = 0x07;  // CX, DX: the least and greatest x
constexpr uint16_t MOUSE_Y_RANGE = 0x08;
constexpr uint16_t MOUSE_TEXT_CURSOR = 0x0A;

// ---- key codes (the character code a key gives) ----
constexpr uint8_t ESC = 0x1B;

}  // namespace pc
