// The five graph plotters and their memory between calls.
#pragma once

#include <cstdint>

using PlotFn = void (*)(double t, double x, double v, double a);

struct PlotTrack {
    int16_t prev_x;
    int16_t prev_y;
    int16_t has_prev;  // 0: no point recorded in this run yet; -1: recorded
    int16_t prev_cycle;
};
extern PlotTrack plot_track;

// P(z): truncation toward zero to 64 bits, low 16 bits as signed.
int16_t pixel_of(double z);
// P(z) where it is defined: false, pixel untouched, for a value that is not a number or lies
// outside the 64-bit range (pixel_of gives 0 for those). The plotters skip such a point.
bool to_pixel(double z, int16_t& pixel);

void plot_displacement_time(double t, double x, double v, double a);
void plot_velocity_time(double t, double x, double v, double a);
void plot_phase(double t, double x, double v, double a);
void plot_poincare(double t, double x, double v, double a);
void plot_bifurcation(double t, double x, double v, double a);
