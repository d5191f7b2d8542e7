// An independent model of what chaoplot draws, written from the rules of its force laws, its
// fourth-order step, its adaptive driver, its plotters and its planar line, and sharing no
// code with them: tests compare the program's screen with this model's picture, pixel for
// pixel. It covers runs whose states stay finite (the drivers' end for a runaway state is a
// choice of the program, tested on its own).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "chaoplot/params.h"

namespace model {

// The 640x480 screen as colour numbers, row after row.
struct Picture {
    std::vector<uint8_t> colour = std::vector<uint8_t>(640 * 480, 0);
    // Pixels off the screen are dropped, as the program's planar library drops them.
    void set(int32_t x, int32_t y, int c) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480) colour[size_t(y * 640 + x)] = uint8_t(c & 15);
    }
    int at(int x, int y) const { return colour[size_t(y * 640 + x)]; }
    // As the four display planes hold it, plane 0 first: pixel (x, y) is bit 7 - x mod 8 of
    // byte 80 y + x / 8, bit p of its colour in plane p.
    std::vector<uint8_t> planes() const {
        std::vector<uint8_t> out(4 * 38400, 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                for (int p = 0; p < 4; ++p)
                    if (at(x, y) >> p & 1)
                        out[size_t(p * 38400 + y * 80 + x / 8)] |= uint8_t(0x80 >> (x % 8));
        return out;
    }
    bool operator==(const Picture&) const = default;
};

// a(t, x, v) in the written order: sin(w t) F, then (-b) v, then the basin's term.
inline double accel(bool quartic, const SimParams& p, double t, double x, double v) {
    double s = std::sin(p.drive_frequency * t);
    double drive = s * p.drive_force;
    double d = (-p.friction) * v;
    d = quartic ? d - (x * x) * x : (d - x) + x * x;
    return drive + d;
}

// One classical fourth-order step; a1 is the caller's acceleration at the start.
inline void step(bool quartic, const SimParams& p, double x, double v, double a1, double t,
                 double h, double& x_out, double& v_out) {
    double hh = h / 2;
    double v2 = v + hh * a1;
    double a2 = accel(quartic, p, t + hh, x + hh * v, v2);
    double v3 = v + hh * a2;
    double a3 = accel(quartic, p, t + hh, x + hh * v2, v3);
    double v4 = v + h * a3;
    x_out = x + (((v + v4) + 2 * (v2 + v3)) * h) / 6;
    double a4 = accel(quartic, p, t + h, x + h * v3, v4);
    v_out = v + (((a1 + a4) + 2 * (a2 + a3)) * h) / 6;
}

// The adaptive driver: plot(t, x, v, a) at the start of every accepted step from t0 on.
// Stops after `passes` passes (an Esc read in that pass) or when the state is no longer
// finite. Returns the passes made.
template <class Plot>
long adaptive_run(bool quartic, const SimParams& p, Plot&& plot,
                  long passes = std::numeric_limits<long>::max()) {
    double t = 0, x = p.start_displacement, v = p.start_velocity, h = 0.1;
    long done = 0;
    do {
        double a = accel(quartic, p, t, x, v);
        double s_x = (std::fabs(x) + std::fabs(h * v)) + 1e-30;
        double s_v = (std::fabs(v) + std::fabs(h * a)) + 1e-30;
        if (t >= p.start_time) plot(t, x, v, a);
        if (((t + h) - p.start_time - p.duration) * (t + h) > 0)
            h = (p.start_time + p.duration) - t;
        const double t_s = t, x_s = x, v_s = v, a_s = a;
        double d_x, d_v, e;
        for (;;) {
            t = t_s;
            double hh = h / 2, x_m, v_m, x_f, v_f;
            step(quartic, p, x_s, v_s, a_s, t, hh, x_m, v_m);
            t = t + hh;
            double a_m = accel(quartic, p, t, x_m, v_m);
            step(quartic, p, x_m, v_m, a_m, t, hh, x, v);
            t = t + hh;
            step(quartic, p, x_s, v_s, a_s, t_s, h, x_f, v_f);
            d_x = x - x_f;
            d_v = v - v_f;
            double e_x = std::fabs(d_x / s_x), e_v = std::fabs(d_v / s_v);
            e = (e_x > e_v ? e_x : e_v) / p.accuracy;
            if (!(e > 1)) break;
            h = (0.9 * h) / std::pow(e, 0.25);
        }
        h = e > 6e-4 ? (0.9 * h) / std::pow(e, 0.2) : 4 * h;
        x = x + d_x / 15;
        v = v + d_v / 15;
        ++done;
        if (!std::isfinite(x) || !std::isfinite(v)) break;
    } while ((p.start_time + p.duration) > t && done < passes);
    return done;
}

// P(z): truncation toward zero, low 16 bits as a signed number.
inline int16_t pixel(double z) {
    return int16_t(uint16_t(uint64_t(int64_t(z))));
}
// Whether P(z) exists: a value that is not a number or lies beyond the 64-bit range has no
// pixel, and the program skips such a point (docs/bad-inputs.md).
inline bool has_pixel(double z) {
    return z >= -9223372036854775808.0 && z < 9223372036854775808.0;
}

// The planar line: every pixel from one end to the other along the longer axis (the
// horizontal one when the deltas are equal), drawn from its lower end; the other coordinate
// steps by one when the error, started at minus the minor delta, becomes positive.
inline void line(Picture& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour) {
    const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
    int32_t a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;  // major and minor coordinates
    int32_t a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int32_t major = a2 - a1, minor = std::abs(b2 - b1), step = b2 >= b1 ? 1 : -1;
    int32_t e = -minor, b = b1;
    for (int32_t a = a1; a <= a2; ++a) {
        if (steep) {
            picture.set(b, a, colour);
        } else {
            picture.set(a, b, colour);
        }
        e += 2 * minor;
        if (e > 0) {
            b += step;
            e -= 2 * major;
        }
    }
}

// A line graph of one run: the first point recorded, every later one joined to it.
struct LineGraph {
    Picture& picture;
    int colour;
    bool has_prev = false;
    int16_t prev_x = 0, prev_y = 0;
    void point(double column, double value) {
        if (!has_pixel(column) || !has_pixel(value)) return;
        int16_t x = pixel(column), y = int16_t(479 - pixel(value));
        if (has_prev) line(picture, prev_x, prev_y, x, y, colour);
        has_prev = true;
        prev_x = x;
        prev_y = y;
    }
};

// The displacement (velocity = false) or velocity graph of one adaptive run, drawn over
// `picture`.
inline void time_graph(Picture& picture, bool quartic, const SimParams& p, bool velocity) {
    LineGraph graph{picture, p.graph_colour};
    adaptive_run(quartic, p, [&](double t, double x, double v, double) {
        graph.point(((t - p.start_time) * 640) / p.duration,
                    ((velocity ? v : x) * 240) / p.vertical_scale + 240);
    });
}

// The phase-space graph of one adaptive run of `passes` passes.
inline void phase_graph(Picture& picture, bool quartic, const SimParams& p, long passes) {
    LineGraph graph{picture, p.graph_colour};
    adaptive_run(
        quartic, p,
        [&](double, double x, double v, double) {
            graph.point((x * 320) / p.horizontal_scale + 320, (v * 240) / p.vertical_scale + 240);
        },
        passes);
}

// The strobe: calls `point`(x_b, v_b) at the first call after each drive-cycle boundary,
// with the state carried back to the boundary.
template <class Point>
struct Strobe {
    double period;
    Point point;
    bool has_prev = false;
    int16_t prev_cycle = 0;
    void operator()(double t, double x, double v, double a) {
        if (!has_pixel(t / period)) return;
        int16_t n = pixel(t / period);
        if (has_prev && n != prev_cycle) {
            double f = t - n * period;
            point(x - (v * f + ((0.5 * a) * f) * f), v - a * f);
        }
        has_prev = true;
        prev_cycle = n;
    }
};
template <class Point>
Strobe<Point> strobe(const SimParams& p, Point point) {
    return Strobe<Point>{6.283185307179586 / p.drive_frequency, point};
}

// The Poincare graph of one adaptive run of `passes` passes; its rows are not flipped.
inline void poincare_graph(Picture& picture, bool quartic, const SimParams& p, long passes) {
    adaptive_run(quartic, p,
                 strobe(p,
                        [&](double x_b, double v_b) {
                            double column = (x_b * 320) / p.horizontal_scale + 320;
                            double row = (v_b * 240) / p.vertical_scale + 240;
                            if (has_pixel(column) && has_pixel(row))
                                picture.set(pixel(column), pixel(row), p.graph_colour);
                        }),
                 passes);
}

// The bifurcation sweep: column c runs with F = (c / 640) times the menu's force and strobes
// the displacement once per drive cycle into its column.
inline void bifurcation_sweep(Picture& picture, bool quartic, const SimParams& menu) {
    for (int column = 0; column < 640; ++column) {
        SimParams p = menu;
        p.drive_force = (double(column) / 640) * menu.drive_force;
        adaptive_run(quartic, p, strobe(p, [&](double x_b, double) {
                         double row = (x_b * 240) / p.vertical_scale + 240;
                         if (has_pixel(row)) picture.set(column, pixel(row), p.graph_colour);
                     }));
    }
}

}  // namespace model
