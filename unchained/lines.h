// Lines on the unchained screen: the clipped segment of the chain programs.
#pragma once

#include <cstdint>

// Segment with both ends on the screen, drawn rightward, far end point excluded.
void draw_page_line(uint16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                    int16_t colour);

// Which end order the final draw uses: chain2d passes (1, 2), string1d (2, 1).
enum class LineOrder { FORWARD, REVERSED };

// The part of the segment on the 320x240 screen.
void draw_clipped_line(uint16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       int16_t colour, LineOrder order = LineOrder::FORWARD);
