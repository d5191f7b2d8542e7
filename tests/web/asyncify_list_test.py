#!/usr/bin/env python3
"""tools/asyncify_list.py over a small module: which functions it lists as able to be on the
stack at a wait. A function left out that can be there breaks the page's module at that wait;
one listed that cannot costs size and speed. Needs binaryen's wasm-as and wasm-dis (Debian's
emscripten brings them).

    asyncify_list_test.py
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "asyncify_list.py")

# $waits and $quiet share a signature, so only the table index an invoke wrapper is given
# tells which of them it calls.
MODULE = """
(module
  (type $v_i (func (param i32)))
  (import "env" "__asyncjs__web_sleep" (func $web_sleep (param f64)))
  (import "env" "invoke_vi" (func $invoke_vi (param i32 i32)))
  (table 4 funcref)
  (elem (i32.const 1) $waits $quiet)
  (func $waits (param i32) (call $web_sleep (f64.const 1)))
  (func $quiet (param i32))
  (func $invokes_waits (call $invoke_vi (i32.const 1) (i32.const 0)))
  (func $invokes_quiet (call $invoke_vi (i32.const 2) (i32.const 0)))
  (func $invokes_unknown (param i32) (call $invoke_vi (local.get 0) (i32.const 0)))
  (func $invokes_outside_table (call $invoke_vi (i32.const 3) (i32.const 0)))
  (func $calls_indirect (param i32) (call_indirect (type $v_i) (i32.const 0) (local.get 0)))
  (func $calls_quiet (call $quiet (i32.const 0)))
  (func $calls_waits (call $waits (i32.const 0)))
  (func $calls_through_never (call $calls_indirect (i32.const 1)))
)
"""

# (never list, the functions listed, or the start of the tool's refusal)
CASES = [
    ([], {"waits", "invokes_waits", "invokes_unknown", "invokes_outside_table",
          "calls_indirect", "calls_waits", "calls_through_never"}),
    # An indirect call claimed never to wait: neither it nor its callers are listed.
    (["calls_indirect"], {"waits", "invokes_waits", "invokes_unknown", "invokes_outside_table",
                          "calls_waits"}),
    # A name's start and '*': the function is left out, what it calls is not.
    (["calls_th*"], {"waits", "invokes_waits", "invokes_unknown", "invokes_outside_table",
                     "calls_indirect", "calls_waits"}),
    # A claim that a function reaching a wait by direct calls never waits is refused.
    (["calls_waits"], "asyncify_list: --never names a function that calls a wait: calls_waits"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        wat = os.path.join(scratch, "m.wat")
        wasm = os.path.join(scratch, "m.wasm")
        listed = os.path.join(scratch, "list.txt")
        with open(wat, "w") as f:
            f.write(MODULE)
        subprocess.run(["wasm-as", "-g", wat, "-o", wasm], check=True)
        for never, expected in CASES:
            if os.path.exists(listed):
                os.remove(listed)
            args = [sys.executable, TOOL, wasm, listed, "web_sleep"]
            if never:
                args += ["--never"] + never
            run = subprocess.run(args, capture_output=True, text=True)
            if isinstance(expected, str):
                ok = run.returncode != 0 and run.stderr.startswith(expected)
                got = f"status {run.returncode}, {run.stderr.strip()!r}"
            else:
                got_set = set(open(listed).read().split()) if run.returncode == 0 else None
                ok = got_set == expected
                got = sorted(got_set) if got_set is not None else run.stderr.strip()
            if not ok:
                failures += 1
                print(f"FAIL --never {never}: expected {expected!r}, got {got}")
    print(f"asyncify_list: {len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
