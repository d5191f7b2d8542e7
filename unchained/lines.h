// Lines on the unchained 320x240 screen: the integer line between two points on the screen and
// the clipped segment the chain programs draw.
#pragma once

#include <cstdint>

// The line from one point to another on page `page` of the unchained screen: `page` is the
// page's byte offset within each plane, 0 or 8000h (unchained/display.h), and row_offset must
// be filled. Both ends must be on the screen, x in 0..319 and y in 0..239; if either is not,
// nothing is drawn. The walk runs from the left end (from (x1, y1) when x1 == x2) and leaves
// out the far end point: max(|dx|, |dy|) pixels, one per column for a flat line, one per row
// for a steep one (|dy| >= |dx|), none when the two ends coincide. Only the low 8 bits of
// `colour` count: the byte written, the 256-colour index.
void draw_page_line(uint16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// Which clipped end draw_clipped_line hands to draw_page_line first. The walk always runs
// left to right, so this only matters for a vertical segment: FORWARD starts at the clipped
// (x1, y1) and leaves out the clipped (x2, y2), REVERSED starts at (x2, y2) and leaves out
// (x1, y1).
enum class LineOrder { FORWARD, REVERSED };

// The part of the segment from (x1, y1) to (x2, y2) that lies on the 320x240 screen, drawn
// with draw_page_line (same `page`, `colour` and left-out far end). The ends may be any 16-bit
// values: each end off the screen is moved along the segment onto the edges it crosses (left,
// top, right, bottom, in that order, the offset truncated toward the other end); vertical and
// horizontal segments are clamped to the screen instead. A segment entirely off the screen
// (both ends beyond the same edge, or passing outside a corner) draws nothing and touches no
// register.
void draw_clipped_line(uint16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       int16_t colour, LineOrder order = LineOrder::FORWARD);
