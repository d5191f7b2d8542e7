#!/usr/bin/env python3
"""The cross-check's own tools, without DOSBox: the comparison over planted dumps (what fails,
what a known deviation or an expected difference lets pass, how a byte is named) and planted
screens (blocks, every line, DOSBox's 16-bit colours), the case reader's refusals, and that
the platform's half writes every case's dump in the layout the comparison reads.
  crosscheck_test.py BUILD"""
import contextlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crosscheck  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}")


FIXTURE = """\
case a  planar
mode 12
get seq 04
dac 05 1
planes
case b  mouse
mode 13
int33 0000 0000 0000 0000
"""
DEVIATIONS = """\
a  seq[04]   06     the memory mode of DOSBox's table
*  dac[05].* 2A,00  partial triplets
"""
# Offsets in case a's dump: seq[04] at 0, dac[05] r g b at 1-3, plane p byte i at 4 + p 64K + i.
PLANE = 4


def run_compare(tmp, edits, expected=""):
    """Compares fresh identical dumps of the fixture after edits [(case, offset, dosbox, ours)];
    returns (status, printed text, the difference list)."""
    cases = os.path.join(tmp, "cases.txt")
    with open(cases, "w") as f:
        f.write(FIXTURE)
    for side in ("dosbox", "ours"):
        os.makedirs(os.path.join(tmp, side), exist_ok=True)
        for name, _, ops in crosscheck.read_cases(cases):
            size = sum(s for s, _ in crosscheck.records(ops))
            with open(os.path.join(tmp, side, name + ".bin"), "wb") as f:
                f.write(bytes(size))
    for name, offset, dosbox, ours in edits:
        for side, value in (("dosbox", dosbox), ("ours", ours)):
            path = os.path.join(tmp, side, name + ".bin")
            data = bytearray(open(path, "rb").read())
            if value is None:  # a dump cut short
                data = data[:offset]
            else:
                data[offset] = value
            open(path, "wb").write(bytes(data))
    for name, text in (("deviations.txt", DEVIATIONS), ("expected.txt", expected)):
        with open(os.path.join(tmp, name), "w") as f:
            f.write(text)
    out = io.StringIO()
    listing = os.path.join(tmp, "differences.txt")
    with contextlib.redirect_stdout(out):
        status = crosscheck.compare(cases, os.path.join(tmp, "dosbox"), os.path.join(tmp, "ours"),
                                    os.path.join(tmp, "deviations.txt"),
                                    os.path.join(tmp, "expected.txt"), listing)
    return status, out.getvalue(), open(listing).read()


# (what, edits, expected_differences.txt, status, text that must be printed, the cases the
# list of differences on our side names)
COMPARISONS = [
    ("the same dumps pass", [], "", 0, ["ok   a: same", "ok   b: same"], set()),
    ("a plane byte is named by plane and address",
     [("a", PLANE + 2 * 0x10000 + 0x104, 0x08, 0x00)], "", 1,
     ["FAIL a: DIFFERENT", "plane2[0104]: DOSBox 08, ours 00"], {"a"}),
    ("a returned register is named by register and half",
     [("b", 2, 0x03, 0x02)], "", 1, ["FAIL b: DIFFERENT", "int33.bx.l: DOSBox 03, ours 02"],
     {"b"}),
    ("a known deviation with the hardware's value on our side passes",
     [("a", 0, 0x02, 0x06)], "", 0, ["known DOSBox deviation at seq[04]"], set()),
    ("a known deviation's place with another value on our side fails",
     [("a", 0, 0x02, 0x07)], "", 1, ["seq[04]: DOSBox 02, ours 07"], {"a"}),
    ("a deviation listed for one case fails in another",
     [("b", 0, 0x02, 0x06)], "", 1, ["FAIL b: DIFFERENT"], {"b"}),
    ("a deviation matched by a wildcard, two bytes of an entry",
     [("a", 1, 0x3F, 0x2A), ("a", 2, 0x3F, 0x00)], "", 0,
     ["dac[05].r (DOSBox 3F, ours 2A, 2 bytes): partial triplets"], set()),
    ("an expected difference passes and is listed",
     [("a", PLANE + 7, 0x01, 0x00)], "a  not yet\n", 0,
     ["a: different, as expected.txt lists",
      "1 differ on our side (1 of them expected), 0 failures"],
     {"a"}),
    ("an expected difference that has gone fails",
     [], "a  not yet\n", 1, ["FAIL a: listed in expected.txt", "remove the line"], set()),
    ("a short dump fails", [("b", 4, 0, None)], "", 1, ["FAIL b: dumps of 8 (DOSBox) and 4"],
     set()),
]


def test_comparisons():
    for what, edits, expected, status, texts, listed in COMPARISONS:
        with tempfile.TemporaryDirectory() as tmp:
            got_status, text, listing = run_compare(tmp, edits, expected)
        check(got_status == status, f"{what}: status {got_status}, not {status}\n{text}")
        for t in texts:
            check(t in text, f"{what}: {t!r} not printed\n{text}")
        named = {line.split()[0] for line in listing.splitlines()}
        check(named == listed, f"{what}: the list of differences names {named or 'none'}")


def write_png(path, width, height, rgb):
    """An RGB PNG whose rows use each of the five filters in turn (DOSBox's writer may use
    any)."""
    def paeth(a, b, c):
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        return a if pa <= pb and pa <= pc else b if pb <= pc else c

    raw, prev, stride = b"", bytes(3 * width), 3 * width
    for y in range(height):
        line, kind = rgb[y * stride:(y + 1) * stride], y % 5
        out = bytearray()
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((line[i] - pred) & 0xFF)
        raw += bytes([kind]) + bytes(out)
        prev = line

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def screen_bytes(width, height, rgb):
    return b"VSCR" + struct.pack("<HH", width, height) + rgb


# Our 4x3 picture: distinct colours, values DOSBox's 16-bit picture can hold exactly (5 bits
# of red and blue, 6 of green, widened by repeating the top bits).
def widened(v, bits):
    return (v << (8 - bits) | v >> (2 * bits - 8)) & 0xFF


OURS = bytes(c for i in range(12)
             for c in (widened(2 * i, 5), widened(63 - 3 * i, 6), widened(5 * (i % 4), 5)))


def doubled(rgb, width, height, kx, ky):
    rows = [b"".join(rgb[3 * (width * y + x):3 * (width * y + x) + 3] * kx for x in range(width))
            for y in range(height)]
    return b"".join(r for r in rows for _ in range(ky))


def with_pixel(rgb, width, x, y, value):
    i = 3 * (width * y + x)
    return rgb[:i] + value + rgb[i + 3:]


# (what, DOSBox's capture as width, height, RGB; the differences, or the message, expected)
SCREENS = [
    ("the same picture", (4, 3, OURS), []),
    ("each pixel a 2x2 block", (8, 6, doubled(OURS, 4, 3, 2, 2)), []),
    ("a pixel of another colour",
     (4, 3, with_pixel(OURS, 4, 2, 1, b"\x00\x00\x00")), [("screen[2,1]", "000000")]),
    ("one line of a doubled row differs",
     (8, 6, with_pixel(doubled(OURS, 4, 3, 2, 2), 8, 6, 3, b"\x00\x00\x00")),
     [("screen[3,1] (DOSBox's line 3)", "000000")]),
    ("a size that is not a multiple", (6, 3, bytes(54)), "DOSBox shows 6x3, ours 4x3"),
]


def test_screens():
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "x.screen")
        with open(ours, "wb") as f:
            f.write(screen_bytes(4, 3, OURS))
        for what, (w, h, rgb), want in SCREENS:
            png = os.path.join(tmp, "x.png")
            write_png(png, w, h, rgb)
            got = crosscheck.compare_screens("x", png, ours, [])
            if isinstance(want, str):
                check(got == want, f"{what}: {got}")
            else:
                check([(loc, r) for loc, r, _ in got] == want, f"{what}: {got}")
        # Ours in 8 bits a channel, DOSBox's capture in 5-6-5 widened: DAC 2Ah is AAh here
        # and ADh in red and blue there.
        with open(ours, "wb") as f:
            f.write(screen_bytes(1, 1, b"\xAA\xAA\xAA"))
        write_png(png, 1, 1, b"\xAD\xAA\xAD")
        check(crosscheck.compare_screens("x", png, ours, []) == [],
              "DOSBox's 16-bit colours are not ours reduced")
        write_png(png, 1, 1, b"\xAD\xAD\xAD")
        check(crosscheck.compare_screens("x", png, ours, []) != [],
              "green compared in 5 bits, not 6")


BAD_CASES = [
    ("case x\nregs\n", "the first step must be a mode set"),
    ("mode 12\n", "before the first case"),
    ("case x\nmode 12\nfrob 1\n", "unknown step"),
    ("case x\nmode 12\nin 3DA\n", "input status 1"),
    ("case x\nmode 12\ngc 05\n", "takes 2 arguments"),
    ("case x\nmode 12\nwr A000 5\n", "not SEG:OFF"),
    ("case x\nmode 12\ndac FF 2\n", "256 entries"),
    ("case x\nmode 12\ncase x\nmode 13\n", "given twice"),
    ("case x\nmode 12\nscreen\nscreen\n", "one screen a case"),
    ("case x\nmode 03\nint10es 1300 0007 0001 0000 0000 414 0\n", "pairs of hexadecimal"),
    ("case x\nmode 03\nint10es 1009 0000 0000 0000 0000 - 401\n", "at most"),
    ("case x\nmode 03\nint16 0100 0000 0000\n", "takes 4 arguments"),
]


def test_new_records_are_named():
    """int16 dumps the zero flag only for a key status; int10es names its bytes by offset."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "cases.txt")
        with open(path, "w") as f:
            f.write("case x\nmode 03\nint16 0100 0 0 0\nint16 0000 0 0 0\n"
                    "int10es 1017 0000 0002 0000 0000 - 6\n")
        (_, _, ops), = crosscheck.read_cases(path)
        names = [namer(i) for size, namer in crosscheck.records(ops) for i in range(size)]
        check(names.count("int16.zf") == 1, f"zero flags in {names}")
        check(names[-6:] == [f"es[{i:03X}]" for i in range(6)], f"int10es bytes: {names[-6:]}")


def test_case_reader():
    for text, message in BAD_CASES:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "cases.txt")
            with open(path, "w") as f:
                f.write(text)
            try:
                cases = crosscheck.read_cases(path)
                for _, _, ops in cases:
                    crosscheck.gen_case(ops, "X.OUT")
                check(False, f"{text!r} accepted")
            except crosscheck.CaseError as e:
                check(message in str(e), f"{text!r}: {e}")


def test_both_halves_agree_on_the_layout(build):
    """Every case of cases.txt and cases_*.txt: the platform's dump has the comparison's size,
    and the DOS program is generated."""
    side = os.path.join(build, "tests", "dosbox", "dosbox_platform_side")
    with tempfile.TemporaryDirectory() as tmp:
        cases_path = os.path.join(tmp, "cases.txt")
        crosscheck.join(HERE, cases_path)
        cases = crosscheck.read_cases(cases_path)
        check(len(cases) >= 30, f"only {len(cases)} cases")
        result = subprocess.run([side, cases_path, tmp], capture_output=True, text=True)
        check(result.returncode == 0, f"{side}: {result.stderr}")
        for name, _, ops in cases:
            size = sum(s for s, _ in crosscheck.records(ops))
            path = os.path.join(tmp, name + ".bin")
            got = os.path.getsize(path) if os.path.exists(path) else None
            check(got == size, f"{name}: the platform's dump has {got} bytes, not {size}")
        crosscheck.gen(cases_path, os.path.join(tmp, "dos"))
        listed = [line.split() for line in open(os.path.join(tmp, "dos", "cases.lst"))]
        check([l[1] for l in listed] == [c[0] for c in cases],
              "cases.lst is not the cases in order")
        check([l[2] == "screen" for l in listed] == [crosscheck.has_screen(c[2]) for c in cases],
              "cases.lst does not mark the cases with a screen")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    test_comparisons()
    test_screens()
    test_case_reader()
    test_new_records_are_named()
    test_both_halves_agree_on_the_layout(sys.argv[1])
    print(f"{len(failures)} failures" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
