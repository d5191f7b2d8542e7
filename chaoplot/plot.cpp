// The five graph plotters and their memory between calls.
#include "chaoplot/plot.h"

#include "planar/planar.h"
#include "video/video_mode.h"

PlotTrack plot_track = {0, 0, 0, 0, 0, 0};

static_assert(FRAME_ROWS == PLANAR_HEIGHT, "the strobe's rows are the screen's");

namespace {

// The graphs' frame on the mode 12h screen: the time graphs span its columns, and every other
// axis is centred on it, rows counted down from the top.
constexpr double SPAN = PLANAR_WIDTH;
constexpr double CENTRE_COLUMN = PLANAR_WIDTH / 2;
constexpr double CENTRE_ROW = PLANAR_HEIGHT / 2;
constexpr int64_t BOTTOM_ROW = PLANAR_HEIGHT - 1;

// Where a line graph puts a point: join it to the previous one, or record the first one.
// Segments are drawn between the full 64-bit points. While both ends fit 16 bits that is
// the 16-bit line it always was; a segment that reaches beyond is clipped to the screen by
// draw_wide_line, which lights exactly the screen pixels of the same line drawn whole, so a
// curve that runs off the screen leaves it where it runs off and never comes back wrapped.
void line_point(int64_t x, int64_t y, int16_t colour) {
    if (plot_track.has_prev) {
        draw_wide_line(plot_track.wide_x, plot_track.wide_y, x, y, colour, 0);
    } else {
        plot_track.has_prev = -1;
    }
    plot_track.prev_x = low_word(x);
    plot_track.prev_y = low_word(y);
    plot_track.wide_x = x;
    plot_track.wide_y = y;
}

// One line-graph call: a point that cannot be converted (a zero divisor, an overflowed
// state) is skipped and leaves PlotTrack as it was. The row is flipped in 64 bits, whose low
// 16 bits are the 16-bit flip; the one value without a 64-bit row (-2^63, flipped past 2^63)
// is skipped with the others beyond the 64-bit range.
void line_graph(double column, double value, int16_t colour) {
    int64_t x, level, y;
    if (!to_coordinate(column, x) || !to_coordinate(value, level)) return;
    if (__builtin_sub_overflow(BOTTOM_ROW, level, &y)) return;
    line_point(x, y, colour);
}

}  // namespace

void plot_displacement_time(const SimParams& p, double t, double x, double, double) {
    line_graph(((t - p.start_time) * SPAN) / p.duration,
               (x * CENTRE_ROW) / p.vertical_scale + CENTRE_ROW, p.graph_colour);
}

void plot_velocity_time(const SimParams& p, double t, double, double v, double) {
    line_graph(((t - p.start_time) * SPAN) / p.duration,
               (v * CENTRE_ROW) / p.vertical_scale + CENTRE_ROW, p.graph_colour);
}

void plot_phase(const SimParams& p, double, double x, double v, double) {
    line_graph((x * CENTRE_COLUMN) / p.horizontal_scale + CENTRE_COLUMN,
               (v * CENTRE_ROW) / p.vertical_scale + CENTRE_ROW, p.graph_colour);
}

// Strobe rows are not flipped: larger values lie lower on the screen.
void plot_poincare(const SimParams& p, double t, double x, double v, double a) {
    double x_b, v_b;
    if (!strobe_cycle(plot_track, p.drive_frequency, t, x, v, a, x_b, v_b)) return;
    int16_t column, row;
    if (!strobe_pixel((x_b * CENTRE_COLUMN) / p.horizontal_scale + CENTRE_COLUMN, column)) return;
    if (!strobe_pixel((v_b * CENTRE_ROW) / p.vertical_scale + CENTRE_ROW, row)) return;
    put_pixel(column, row, p.graph_colour);
}

// The column is the sweep's, set in prev_x before the run; this plotter never writes it.
void plot_bifurcation(const SimParams& p, double t, double x, double v, double a) {
    double x_b, v_b;
    if (!strobe_cycle(plot_track, p.drive_frequency, t, x, v, a, x_b, v_b)) return;
    int16_t row;
    if (!bifurcation_row(x_b, p.vertical_scale, row)) return;
    put_pixel(plot_track.prev_x, row, p.graph_colour);
}
