#!/usr/bin/python3
"""The Lab's orbit diagram as a numpy user would write it: every column of the diagram in one
array, stepped together by the classical 4th-order Runge-Kutta method with a constant step of
T / steps-per-period, so that every strobe t = k T falls on a step's end and the drive's sine
is one number per stage for all the columns. The well is the Lab's default, x'' = F sin t -
b x' - x^3 (b = 0.05, w = 1), from (x0, v0) = (1, 0), F over [from, to].

Prints the seconds the integration took (numpy runs on one core) and, with --reference (a
Lab run's NPY of the same columns with no transient, made at a far tighter tolerance), the
accuracy: per column the largest |x - x_ref| over its strobes, as a geometric mean over the
columns. --compare gives another run's NPY (the Lab's at its own tolerance) the same measure.

Run with Debian's /usr/bin/python3 (python3-numpy).
"""
import argparse
import math
import sys
import time

import numpy as np

TWO_PI = 6.283185307179586


def diagram(columns, lo, hi, transient, samples, steps, b=0.05, x0=1.0, v0=0.0):
    """The strobes x[k, column] for k = transient .. transient + samples - 1."""
    force = np.linspace(lo, hi, columns) if columns > 1 else np.array([lo])
    x = np.full(columns, x0)
    v = np.full(columns, v0)
    h = TWO_PI / steps
    out = np.empty((samples, columns))

    def accel(xs, vs, sine):
        return force * sine - b * vs - xs * xs * xs

    for k in range(transient + samples):
        if k >= transient:
            out[k - transient] = x
        base = k * TWO_PI
        for i in range(steps):
            t = base + i * h
            s0, s1, s2 = math.sin(t), math.sin(t + 0.5 * h), math.sin(t + h)
            k1x, k1v = v, accel(x, v, s0)
            k2x = v + 0.5 * h * k1v
            k2v = accel(x + 0.5 * h * k1x, k2x, s1)
            k3x = v + 0.5 * h * k2v
            k3v = accel(x + 0.5 * h * k2x, k3x, s1)
            k4x = v + h * k3v
            k4v = accel(x + h * k3x, k4x, s2)
            x = x + (h / 6) * (k1x + 2 * k2x + 2 * k3x + k4x)
            v = v + (h / 6) * (k1v + 2 * k2v + 2 * k3v + k4v)
    return out


def lab_strobes(path, columns, samples):
    """x[k, column] from a Lab orbit NPY (rows F, x, v; each column's strobes together)."""
    data = np.load(path)
    if data.shape != (columns * samples, 3):
        sys.exit(f"{path}: {data.shape[0]} strobes, not {columns} columns of {samples}")
    return data[:, 1].reshape(columns, samples).T


def accuracy(x, reference):
    worst = np.max(np.abs(x - reference), axis=0)
    return 10 ** np.mean(np.log10(worst + 1e-13))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--columns", type=int, default=640)
    parser.add_argument("--from", dest="lo", type=float, default=0.0)
    parser.add_argument("--to", dest="hi", type=float, default=12.0)
    parser.add_argument("--transient", type=int, default=100)
    parser.add_argument("--samples", type=int, default=100)
    parser.add_argument("--steps-per-period", type=int, default=2000)
    parser.add_argument("--reference", help="a Lab NPY of the same columns, no transient")
    parser.add_argument("--compare", help="another Lab NPY measured against the reference")
    args = parser.parse_args()
    if args.reference and args.transient != 0:
        sys.exit("--reference needs --transient 0 (its strobes from the start)")

    start = time.perf_counter()
    x = diagram(args.columns, args.lo, args.hi, args.transient, args.samples,
                args.steps_per_period)
    seconds = time.perf_counter() - start
    print(f"numpy RK4, {args.steps_per_period} steps a period, {args.columns} columns x "
          f"{args.transient + args.samples} periods: {seconds:.3f} s")
    if args.reference:
        reference = lab_strobes(args.reference, args.columns, args.samples)
        print(f"numpy RK4 error: {accuracy(x, reference):.3g}")
        if args.compare:
            lab = lab_strobes(args.compare, args.columns, args.samples)
            print(f"compared run's error: {accuracy(lab, reference):.3g}")


if __name__ == "__main__":
    main()
