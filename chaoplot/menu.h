// chaoplot's menu screen and its two help pages, in text mode, and the layout of the menu's
// value rows that the field editor shares.
#pragma once

// Values begin in column 31 of their rows and may run up to column 78: a character in column
// 79 moves the cursor on by itself, and the row's line break would then leave an empty row.
// The field editor opens a value in the same room, so that it opens with what its row shows.
constexpr int VALUE_COLUMN = 31;
constexpr int VALUE_ROOM = 48;

// The menu: title, credits, one row per parameter with its value as value_text shows it, the
// colour sample, the basin, graph and method choices and the commands. Sets text mode first.
void draw_menu();
// The two help pages, each shown until a key is read.
void show_help();
