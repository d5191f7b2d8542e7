#!/usr/bin/env python3
"""Mutation testing: plants small faults in the product code one at a time, rebuilds the suite
in its own build folder (incremental), runs ctest and reports which faults no test notices.

    tools/mutate.py [--build DIR] [--jobs N] [--timeout SECONDS] [--only TEXT] [--list]

Each mutant is a literal replacement inside one line: the file, an anchor that must occur
exactly once in it (it may take a line or two of context to be unique), and the text that is
replaced inside the anchor. A mutant whose anchor is not found once, or whose text is not
found inside its anchor, is reported as stale and not run, so the table survives small edits
and says where it needs mending. A mutant that does not compile counts apart from the killed.
The faults are planted in a copy of the tree (DIR/tree, refreshed from the work tree at every
start, only the files that changed, so builds stay incremental), never in the work tree itself:
a run that is killed leaves no fault behind where anyone builds or edits. The copy's file is
put back after each mutant, also on Ctrl-C or SIGTERM. Exit status 0 when every mutant that ran
was killed, 1 when some survived, 2 when the unmutated suite fails or cannot be built.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The copy of the tree the mutants are planted in; set by main.
TREE = ROOT

# (file, anchor, old, new, what the fault is)
MUTANTS = [
    # platform/
    ("platform/heaps.cpp", "return (uint64_t(size) + 15) / 16 * 16 + 16;", "+ 16;", "+ 0;",
     "a heap block costs no header paragraph"),
    ("platform/heaps.cpp", "if (size != 0 && cost <= heap.free_room)", "cost <= heap", "cost < heap",
     "a request that fits the free room exactly is refused"),
    ("platform/heaps.cpp", "return uint16_t(room > 0xFFFF ? 0xFFFF : room);", "room > 0xFFFF",
     "room >= 0xFFFF", "free-room query boundary (equivalent: both give 0xFFFF)"),
    ("platform/dos_services.cpp", "if (character == 0) {\n                    s.keyboard.scan_pending = true;",
     "character == 0", "character == 1", "21h/07h never hands out the scan code of an extended key"),
    ("platform/mouse.cpp", "if (s.mouse.cursor_counter < 0) ++s.mouse.cursor_counter;",
     "< 0", "<= 0", "show-cursor counter may go above 0"),
    ("platform/mouse.cpp", "s.mouse.x = (s.mouse.max_x + 1) / 2;", "+ 1) / 2", ") / 2",
     "reset puts the pointer off the centre"),
    ("platform/bios_video.cpp", "if (r.bh() == 0 && r.dh() < TEXT_ROWS && r.dl() < TEXT_COLUMNS)",
     "r.dl() < TEXT_COLUMNS", "r.dl() <= TEXT_COLUMNS", "cursor may be set to column 80"),
    ("platform/bios_video.cpp",
     "if (!(r.al() & MODE_KEEP_MEMORY)) clear_display_memory(s, mode == pc::MODE_TEXT);",
     "if (!(r.al() & MODE_KEEP_MEMORY)) ", "", "mode set with bit 7 clears the screen anyway"),
    ("platform/timing.cpp", "return now - s.clock.last_seen_ns >= to_next;", ">= to_next", "> to_next",
     "retrace edge one nanosecond late"),
    ("platform/display_memory.cpp",
     "if (planes & (1u << p)) std::memcpy(s.planes[p] + offset, src, run);",
     "(1u << p)", "(1u << (3 - p))", "block write goes to the mirrored plane"),
    # planar/
    ("planar/lines.cpp", "return PixelOp{uint8_t(mode == 1 ? 0x00 : 0xFF)", "? 0x00 : 0xFF",
     "? 0xFF : 0xFF", "XOR mode replaces instead, lines and pixels"),
    ("planar/lines.cpp", "const PixelOp op = pixel_op(bit, mode);", "pixel_op(bit, mode)",
     "pixel_op(bit, 0)", "line drawer XOR mode replaces instead"),
    ("planar/lines.cpp", "const bool stepped = 2 * r > minor;", "2 * r > minor", "2 * r >= minor",
     "clipped line starts one minor step off at a tie"),
    ("planar/lines.cpp", "const int sy = by >= ay ? 1 : -1;", "by >= ay", "by > ay",
     "horizontal line treated as rising (equivalent: a line of no minor steps)"),
    ("planar/lines.cpp", "if (adx < ady) {", "adx < ady", "adx <= ady",
     "45-degree lines take the steep pass (equivalent: the same diagonal pixels)"),
    ("planar/lines.cpp", "const bool on_screen = x >= 0 && x < SCREEN_WIDTH", "x < SCREEN_WIDTH",
     "x <= SCREEN_WIDTH", "put_pixel draws at column 640"),
    ("planar/screen_save.cpp", "for (int p = 3; p >= 0; --p) {\n        planar_detail::select_write_plane(p);",
     "p >= 0", "p > 0", "restore_screen skips plane 0"),
    ("planar/screen_save.cpp", "const uint16_t width_bytes = width > 0 ? uint16_t(width / 8) : 0;",
     "width / 8", "(width + 7) / 8", "saved width rounded up"),
    # common/
    ("common/field_editor.cpp", "KEY_LEFT) {\n            if (insertion_point > 0) {", "> 0", ">= 0",
     "field editor Left at position 0 moves before the text"),
    ("common/field_editor.cpp", "KEY_BACKSPACE) {\n            if (insertion_point > 0) {", "> 0", ">= 0",
     "field editor Backspace at position 0 deletes"),
    ("common/field_editor.cpp", "if (insertion_point < length) {\n                ++insertion_point;",
     "< length", "<= length", "Right may pass the end of the text"),
    ("common/field_editor.cpp", "                draw_text(length, ' ');\n", "draw_text(length, ' ');",
     ";", "Backspace leaves the old last character on the screen"),
    ("common/field_editor.cpp", "if (insertion_point < limit) {", "< limit", "<= limit",
     "typing may go one past the field's limit"),
    ("common/field_editor.cpp", "insertion_point = length;\n            moved = true;", "moved = true;",
     ";", "Down does not count as a move"),
    ("common/keyboard.cpp", "return int16_t(256 + regs.ah());", "256 +", "255 +",
     "extended key codes off by one"),
    ("common/text_cells.cpp", "if (next < 0 || next > 79 || row < 0 || row > 24) return;", "next > 79",
     "next > 80", "cursor follows to column 80 (equivalent: the BIOS refuses that position)"),
    ("common/memory.cpp", "if (block == nullptr && size != 0) return checked_alloc(size);",
     "size != 0", "size == 0", "resize of a null block does not allocate"),
    # chaoplot/ and dynamics/
    ("chaoplot/plot.cpp", "int64_t n_wide = int64_t(q);", "int64_t(q);",
     "int64_t(q) - (double(int64_t(q)) > q);", "strobe cycle index floored instead of truncated"),
    ("dynamics/strobe.cpp", "x_b = x - (v * f + ((0.5 * a) * f) * f);", "x_b = x - (", "x_b = x + (",
     "strobe extrapolates the wrong way"),
    ("chaoplot/plot.cpp", "__builtin_sub_overflow(int64_t(479), level, &y)", "479", "480",
     "line graphs flipped one row low"),
    ("chaoplot/sweep.cpp", "return (double(column) / 640) * menu_force;",
     "(double(column) / 640) * menu_force", "(double(column) * menu_force) / 640",
     "sweep force computed in another order"),
    ("dynamics/drivers.h", "} while (rejected(e));", "rejected(e)", "e > 1.5",
     "adaptive driver accepts errors up to 1.5 times the accuracy"),
    ("dynamics/drivers.h", "} while (rejected(e));", "rejected(e)", "e >= 1",
     "adaptive driver retries an error of exactly the accuracy"),
    ("dynamics/step_control.h", "return (e_x > e_v ? e_x : e_v) / accuracy;", "e_x > e_v", "e_x < e_v",
     "adaptive error is the smaller of the two"),
    ("dynamics/step_control.h", "constexpr double GROWTH_LIMIT = 4;", "= 4;", "= 5;",
     "adaptive step grows by 5"),
    ("dynamics/drivers.h", "if (t >= p.start_time) plot(t, x, v, a);\n\n        double t_s = t, x_s = x, v_s = v, a_s = a;\n        double x_f, v_f;",
     "t >= p.start_time", "t > p.start_time", "fixed-step driver skips the point at the start time"),
    ("dynamics/rk4.h", "x_out = x + (((v + v4) + 2.0 * (v2 + v3)) * h) / 6.0;", "/ 6.0;", "/ 6.0001;",
     "RK4 position weights off"),
    ("dynamics/force_laws.h", "return (d - x) + x * x;  // V'(x) = x - x^2", "(d - x) + x * x",
     "(d - x) - x * x", "cubic force law sign"),
    ("chaoplot/program.cpp", "params.graph_colour = int16_t((params.graph_colour + 1) % 16);", "% 16",
     "% 15", "graph colour cycles over 15"),
    ("chaoplot/program.cpp", "choices.graph_type = int16_t((choices.graph_type + 1) % 5);", "% 5", "% 4",
     "graph choice skips the bifurcation diagram"),
    ("chaoplot/program.cpp", "(c >= 'A' && c <= 'H')", "c <= 'H'", "c <= 'G'",
     "H is not a command key"),
    ("chaoplot/text_to_double.cpp", "if (*p == '+' || *p == '-') negative = *p++ == '-';",
     "*p == '+' || ", "", "a leading plus sign stops the number"),
    ("chaoplot/text_to_double.cpp", "value = place + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;",
     "> 0 ?", ">= 0 ?", "out-of-range boundary of the huge/tiny decision (equivalent: a value near 1 is never out of range)"),
    # unchained/
    ("unchained/lines.cpp", "return x >= 0 && x <= LAST_COLUMN && y >= 0 && y <= LAST_ROW;",
     "y <= LAST_ROW", "y < LAST_ROW", "the last row counts as off the screen"),
    ("unchained/lines.cpp", "if (x1 < 0) {\n        y1 = y2 - scale(dy, x2, dx);", "y2 - scale", "y2 + scale",
     "left-edge clip moves the wrong way"),
    ("unchained/lines.cpp", "            if (error > dx) {", "error > dx", "error >= dx",
     "flat lines step rows early"),
    ("unchained/display.cpp", "if (n < 0 || n > 5) return;", "n > 5", "n > 6",
     "vertical mode 6 indexes past the table"),
    ("unchained/display.cpp", "if (x < 0 || x > 319 || y < 0 || y > 239) return;", "y > 239", "y > 240",
     "pixel at row 240 is written"),
    ("unchained/arithmetic.cpp", "if (d == 0) return n == 0 ? 0 : n > 0 ? INT16_MAX : INT16_MIN;",
     "n > 0 ? INT16_MAX : INT16_MIN", "n > 0 ? INT16_MIN : INT16_MAX", "division by zero saturates the wrong way"),
    ("unchained/mouse.cpp", "return reset.ax == 0 ? 0 : reset.bx;", "reset.ax == 0", "reset.ax != 0",
     "mouse reset result inverted"),
    # chains/
    ("chains/chain_keys.cpp", "if (controls.stiffness_shift < MAX_STIFFNESS_SHIFT) ++controls.stiffness_shift;",
     "< MAX_STIFFNESS_SHIFT", "<= MAX_STIFFNESS_SHIFT", "stiffness may pass its limit"),
    ("chains/chain_keys.cpp", "if (controls.damping > 0) --controls.damping;", "> 0", ">= 0",
     "damping may go below 0"),
    ("chains/chain_physics.cpp", "return Fix8(uint32_t(vel) * uint32_t(damping)) >> 10;", ">> 10", ">> 9",
     "damping twice as strong"),
    ("chains/chain_physics.cpp", "for (int i = 1; i < NODE_COUNT - 1; ++i) {", "NODE_COUNT - 1", "NODE_COUNT - 2",
     "the last inner node never moves"),
    ("chains/chain_keys.cpp", "return int16_t(reset_result) > 0;", "> 0", ">= 0",
     "a reset result of 0 counts as a mouse"),
    ("chains/chain2d.cpp", "if (buttons & 2u) place_end(nodes, LAST, x, y);", "2u", "4u",
     "the middle button drags the last node instead of the right one"),
    ("chains/string1d.cpp", "if (!controls.have_mouse) nodes.vel_y[1] = PLUCK;", "vel_y[1]", "vel_y[2]",
     "string plucked at the wrong node"),
    ("chains/chain_screen.cpp", "row_offset[r] = uint16_t(80 * r);", "80 * r", "80 * r + 80",
     "row table one row low"),
    # host/
    ("host/key_script.cpp", "if (item.count == 0) continue;", "if (item.count == 0) continue;", ";",
     "{wait 0} holds until the next key test instead of nothing"),
    ("host/key_script.cpp", "case Hold::WAIT:\n            if (count < alarm_) break;", "count < alarm_",
     "count <= alarm_",
     "{wait N} released one key test late"),
    ("host/key_script.cpp", "if (ch == '{' && i + 1 < script.size() && script[i + 1] == '{') {",
     "script[i + 1] == '{'", "script[i + 1] == '}'", "{{ is not a literal brace"),
    ("host/mouse_script.cpp", "if (!entries.empty() && entry.frame <= entries.back().frame) {",
     "<= entries", "< entries", "mouse frames may repeat"),
    ("host/mouse_script.cpp", "[](uint64_t f, const MouseEntry& e) { return f < e.frame; });",
     "f < e.frame", "f <= e.frame", "a mouse entry takes effect one frame late"),
    ("host/scripted_host.cpp", "if (frame_limit_ != 0 && count >= frame_limit_) end_run_by_host();",
     ">= frame_limit_", "> frame_limit_", "--frames N runs one frame more"),
    ("host/options.cpp", "options.script.frames == 0", "== 0", "== 1", "--frames 1 refused, 0 taken"),
    ("host/cp437.cpp", "if (byte < 0x7F) return byte;", "< 0x7F", "< 0x80",
     "code page 437 DEL (house) printed as ASCII DEL"),
    # the rules of the screen, the buffer and the run's end
    ("platform/machine.h", "static constexpr size_t KEY_BUFFER_KEYS = 15;", "15", "16",
     "the BIOS buffer holds 16 keys"),
    ("dynamics/strobe.cpp", "n < INT16_MIN || n > INT16_MAX", "n < INT16_MIN || ", "",
     "a strobe point far below the 16-bit range wraps onto the screen"),
    ("chaoplot/menu.cpp", "char text[VALUE_ROOM + 1];", "+ 1", "+ 2",
     "a value row may reach column 79 and break the line"),
    ("chaoplot/program.cpp", "value_text(value, field_text, VALUE_ROOM + 1);", "+ 1", "+ 2",
     "a field opens with more than its row shows"),
    ("chaoplot/sweep.cpp", "return threads <= 1 ? 0 : threads - 1;", "threads - 1", "threads",
     "the sweep keeps no thread for drawing"),
    # A device or FIFO is refused twice over (by the file found and by the kernel's view of
    # the path), so a fault in one alone changes nothing; the kernel's view is what refuses a
    # /proc link to a pipe.
    ("host/png.cpp", "if (stat(path.c_str(), &seen) == 0 &&", "stat(path.c_str(), &seen) == 0",
     "false", "a screenshot path the kernel resolves to a pipe (/dev/stdout) is taken"),
    ("host/options.cpp", "options.threads == 0 ||", "options.threads == 0 ||", "",
     "--threads 0 taken"),
    ("host/scripted_host.cpp", "if (count - idle_from_frame_ >= IDLE_FRAMES) {", ">= IDLE_FRAMES",
     "> IDLE_FRAMES", "an idle frame loop runs one frame more"),
    ("host/scripted_host.cpp", "if (!keys_.idle() || count < last_mouse_frame_) {",
     " || count < last_mouse_frame_", "", "an idle frame loop ends before its mouse script does"),
    ("host/scripted_host.cpp", "if (at == 0 || (live != 0 && live < at)) at = live;", "live < at",
     "live > at", "the key-test alarm rings at the later of the script's and the live host's need"),
    # the live run's pace and pause, and the scaling
    ("host/live_pacing.cpp", "if (free_ || count < anchor_count_", "free_ || ", "",
     "a key test after a wait is held to the pace (a frame loop slowed)"),
    ("host/live_pacing.cpp", "return count + std::max<uint64_t>(speed_ / 1000, 1);", "1000", "100",
     "a paced computation is held only every ten milliseconds' worth of tests"),
    ("host/live_controls.cpp", "if (alt && !ctrl && usage == HID_PAUSE)", "alt && !ctrl", "alt",
     "Ctrl+Alt+Pause pauses instead of reaching the program as Break"),
    ("host/live_run.cpp", "origin_ns_ += real_ns() - stopped;", "origin_ns_ +=",
     "(void)origin_ns_, ", "the program's clock runs on through a pause"),
    ("host/scaling.cpp", "(weight == 256 || !changed(row + 1))", " || !changed(row + 1)", "",
     "a blended row is not redrawn when only its lower source row changed"),
    ("host/scaling.cpp", "weight = ((boundary - lo) * 256 + s / 2) / s;", " + s / 2", "",
     "a blended pixel's share is cut down instead of rounded"),
    ("host/live_run.cpp",
     "if (paused_ && action.kind != KeyAction::FULLSCREEN && action.kind != KeyAction::SCREENSHOT)",
     "action.kind != KeyAction::FULLSCREEN &&",
     "action.kind != KeyAction::CODE && action.kind != KeyAction::FULLSCREEN &&",
     "Esc, the arrows and the function keys reach the paused program"),
    ("host/live_run.cpp", "if (action.character == pc::ESC)", "pc::ESC", "0xFF",
     "Esc typed at a full buffer is dropped"),
    # the scan-out, the field editor and the key script
    ("platform/scan_out.cpp", "return uint16_t(c << 2 | ((c >> 14) & 3));", " | ((c >> 14) & 3)", "",
     "doubleword addressing drops the counter's bits 14-15"),
    ("common/field_editor.cpp", "std::memcpy(text, saved.c_str(), saved.size() + 1);", " + 1", "",
     "Esc after a longer text puts the value back without its terminator"),
    ("host/key_script.cpp", "later(tests, patience_spent_ ? 1 : KEY_PATIENCE)", "patience_spent_ ? 1 : ", "",
     "every key held back behind a spent patience waits the whole patience again"),
    ("host/scripted_host.cpp", "if (end == ScriptEnd::IDLE && frames_shown_ != frames_at_patience_) {",
     "frames_shown_ != frames_at_patience_", "false",
     "a frame loop ends at the key-test patience before its last mouse entry"),
    # the screenshot writer and the messages
    ("host/png.cpp", "if (target.exists) return target.mode & 01777;", "01777", "07777",
     "the replaced file's set-id bits go to the new one"),
    ("host/png.cpp", "if (!may_follow(st, done)) {", "!may_follow(st, done)",
     "rest.empty() && !may_follow(st, done)",
     "another user's link in a shared folder is followed as a folder of the path"),
    ("host/png.cpp", "if (before.sa_handler == SIG_DFL && !(before.sa_flags & SA_SIGINFO)) {",
     "before.sa_handler == SIG_DFL", "sig == SIGINT",
     "a signal other than SIGINT ends the process with the temporary file left"),
    ("host/png.cpp", "ignore.sa_handler = SIG_IGN;", "SIG_IGN", "SIG_DFL",
     "a file size limit ends the run by SIGXFSZ during the write"),
    ("host/options.cpp", "if (length == 0 || c1) {", "length == 0 || ", "",
     "a byte outside well-formed UTF-8 (a raw 0x9B) reaches the terminal"),
    ("host/program_run.cpp", "if (word.find('\\0') != std::string::npos) {", "!= std::string::npos",
     "== 0", "a page word holding a NUL is taken, cut short"),
]


class Interrupted(Exception):
    pass


def on_signal(signum, frame):
    raise Interrupted()


# Marks a folder as a copy this tool made: only such a folder is ever cleared of files.
COPY_MARK = ".vortrel-mutate-copy"


def prepare_copy(tree):
    """Refuses a copy folder that could be anything but the tool's own: a link, a folder that
    holds the work tree or lies inside it, or a folder with files that this tool did not make.
    Returns an error line, or None when `tree` may be synced."""
    root = os.path.realpath(ROOT)
    if os.path.islink(tree):
        return f"{tree} is a link; the copy must be a folder of its own"
    real = os.path.realpath(tree)
    if os.path.commonpath([real, root]) == real:
        return f"{tree} holds the work tree; the copy must be a folder of its own"
    if os.path.commonpath([real, os.path.join(root, ".git")]) == os.path.join(root, ".git"):
        return f"{tree} lies inside the repository's .git folder"
    # The default folder predates the mark: copies made there before it are the tool's own.
    default = os.path.realpath(os.path.join(ROOT, "build-mutate", "tree"))
    if os.path.isdir(real) and not os.path.exists(os.path.join(real, COPY_MARK)):
        if os.listdir(real) and real != default:
            return f"{tree} holds files this tool did not put there; give another --build"
    os.makedirs(real, exist_ok=True)
    open(os.path.join(real, COPY_MARK), "a").close()
    return None


def sync_tree(tree):
    """Makes `tree` (a folder prepare_copy has accepted) a copy of the work tree's files:
    tracked, and untracked but not ignored, that exist as regular files. Only the files whose
    content differs are written, so that the build there stays incremental, and those the
    work tree no longer has are removed."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, stdout=subprocess.PIPE, check=True).stdout
    # A file deleted or moved but not yet staged is still in the index: only what is there now
    # counts.
    names = set()
    for name in filter(None, listed.decode().split("\0")):
        source = os.path.join(ROOT, name)
        if os.path.isfile(source) and not os.path.islink(source):
            names.add(os.path.normpath(name))
    # A file the work tree no longer has goes from the copy too: the build globs its folders,
    # so a file left behind would be compiled against headers that moved on. The walk stays in
    # the copy: it follows no link.
    for folder, dirs, files in os.walk(tree, followlinks=False):
        dirs[:] = [d for d in dirs if d != ".git"]
        for file in files:
            copy = os.path.join(folder, file)
            name = os.path.relpath(copy, tree)
            if name != COPY_MARK and name not in names:
                os.remove(copy)
    for name in names:
        source, copy = os.path.join(ROOT, name), os.path.join(tree, name)
        with open(source, "rb") as f:
            data = f.read()
        if os.path.exists(copy):
            with open(copy, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        with open(copy, "wb") as f:
            f.write(data)
        shutil.copymode(source, copy)


def locate(file, anchor, old):
    """The file's text, or None when the mutant is stale."""
    path = os.path.join(TREE, file)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.count(anchor) != 1 or anchor.count(old) != 1 or "\n" in old:
        return None
    return text


def mutated_text(text, anchor, old, new):
    return text.replace(anchor, anchor.replace(old, new, 1), 1)


def run(cmd, timeout=None):
    # In a session of its own, so that a time-out ends the tests ctest started along with it.
    p = subprocess.Popen(cmd, cwd=TREE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, errors="replace", start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return "timeout", out or ""
    except BaseException:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        raise
    return p.returncode, out


def build(args):
    return run(["cmake", "--build", args.build, "-j", str(args.jobs)])


def test(args):
    # Each test has its own time limit, so a mutant that loops forever counts as killed;
    # the whole run has a limit too in case a test binary hangs in discovery.
    return run(["ctest", "--test-dir", args.build, "-j", str(args.jobs), "--timeout",
                str(args.timeout), "--stop-on-failure", "--output-on-failure"],
               timeout=args.timeout * 4)


def first_failure(output):
    # "  3/291 Test  #17: Suite.Name ........***Failed    0.01 sec"
    for line in output.splitlines():
        if "***" in line and ": " in line and "Test" in line:
            return line.split(": ", 1)[1].split(" ")[0].rstrip(".")
    return "ctest failed"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-mutate"),
                        help="folder of the tree's copy (DIR/tree) and its build (DIR/build)")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--timeout", type=int, default=60, help="seconds per test")
    parser.add_argument("--only", default="", help="only mutants whose file or note has this")
    parser.add_argument("--list", action="store_true", help="list the mutants and which are stale")
    parser.add_argument("--allow-root", action="store_true",
                        help="run as root all the same (see below)")
    args = parser.parse_args()
    # A mutant breaks a guard on purpose, and the suite then does what the guard forbade: as
    # root that may reach the system's own files (a screenshot check broken once let a test
    # rename a picture over /dev/null). The tests keep to their own folders, but a fault in
    # them is what this tool is for finding.
    if os.geteuid() == 0 and not args.list and not args.allow_root:
        print("mutate: running as root lets a planted fault reach the system's files; run as an "
              "ordinary user, or give --allow-root in a machine you can lose", file=sys.stderr)
        return 2

    global TREE
    folder = os.path.abspath(args.build)
    TREE = os.path.join(folder, "tree")
    args.build = os.path.join(folder, "build")
    refused = prepare_copy(TREE)
    if refused:
        print(f"mutate: {refused}", file=sys.stderr)
        return 2
    sync_tree(TREE)

    mutants = [m for m in MUTANTS if args.only in m[0] or args.only in m[4]]
    if args.list:
        for file, anchor, old, new, note in mutants:
            state = "stale" if locate(file, anchor, old) is None else "ok"
            print(f"{state:6} {file}: {note}")
        return 0

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    status, out = run(["cmake", "-S", ".", "-B", args.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                       "-DVORTREL_BENCH=OFF"])
    if status != 0:
        print(out)
        print("mutate: configuration failed", file=sys.stderr)
        return 2
    try:
        status, out = build(args)
        if status == 0:
            status, out = test(args)
    except Interrupted:
        print("mutate: interrupted", file=sys.stderr)
        return 130
    if status != 0:
        print(out[-4000:])
        print("mutate: the unmutated suite does not pass; nothing to measure", file=sys.stderr)
        return 2

    results = {"killed": [], "survived": [], "stale": [], "no build": []}
    started = time.time()
    for number, (file, anchor, old, new, note) in enumerate(mutants, 1):
        label = f"[{number}/{len(mutants)}] {file}: {note}"
        found = locate(file, anchor, old)
        if found is None:
            results["stale"].append(label)
            print(f"{label}: STALE (anchor not found once)", flush=True)
            continue
        original = found
        path = os.path.join(TREE, file)
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(mutated_text(original, anchor, old, new))
            status, out = build(args)
            if status != 0:
                outcome, detail = "no build", "does not compile"
            else:
                status, out = test(args)
                outcome = "killed" if status != 0 else "survived"
                detail = first_failure(out) if status not in (0, "timeout") else (
                    "timed out" if status == "timeout" else "")
        except Interrupted:
            print(f"{label}: interrupted; {file} put back", file=sys.stderr)
            return 130
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        results[outcome].append(label)
        print(f"{label}: {outcome.upper()}{' (' + detail + ')' if detail else ''}", flush=True)

    # Leave the build folder matching the tree again.
    build(args)
    print(f"\nmutate: {len(mutants)} mutants in {time.time() - started:.0f} s: "
          f"{len(results['killed'])} killed, {len(results['survived'])} survived, "
          f"{len(results['no build'])} did not compile, {len(results['stale'])} stale")
    for label in results["survived"]:
        print(f"  survived: {label}")
    for label in results["stale"]:
        print(f"  stale:    {label}")
    return 1 if results["survived"] else 0


if __name__ == "__main__":
    sys.exit(main())
