// chaoplot's menu screen, help pages, commands and plot runs.
#pragma once

#include <cstdint>

#include "planar/planar.h"

// The double nearest to 1e99: the duration of the runs that end only by Esc.
constexpr double ENDLESS_DURATION = 1e99;

// The menu's text-to-double conversion: leading white space, optional sign, digits with an
// optional point, optional exponent; stops at the first character that does not fit; text
// without a number gives 0.
double text_to_double(const char* text);

void draw_menu();
void show_help();
void edit_parameter(double& field, int16_t row);
void run_plot();
void erase_graph();

// The program entry: start-up and the command loop; returns after Esc.
int chaoplot_main();

// Values begin in column 31 of their rows and may run up to column 78: a character in column
// 79 moves the cursor on by itself, and the row's line break would then leave an empty row.
// The field editor opens a value in the same room, so that it opens with what its row shows.
constexpr int VALUE_COLUMN = 31;
constexpr int VALUE_ROOM = 48;

// The kept graphics screen (153604 bytes, taken at start-up).
extern ScreenImage* screen_copy;
extern char field_text[80];
