#!/usr/bin/env python3
"""web/render_guide.cmake, which writes the guide the page's panel links to: a guide with a
section for each of the page's programs is written with the pictures it shows beside it and
its links to the tree's other documents made text; one that lacks a program's section, or
shows a picture the tree does not have or one from outside its folder, is refused with one
line and nothing written.

    render_guide_test.py PANDOC CMAKE"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SCRIPT = os.path.join(ROOT, "web", "render_guide.cmake")
FILTER = os.path.join(ROOT, "web", "guide_links.lua")
# As the build writes them for the page (host/web_page_constants.cpp).
CONSTANTS = 'const PROGRAMS = [\n  { name: "alpha", description: "a" },\n' \
            '  { name: "beta", description: "b" },\n];\n'
GOOD = """# Guide

See [the rules](host.md#keys), [alpha](#alpha) and [the web](https://example.org/).

## alpha

![a picture](pictures/a.png)

## beta

<img src="pictures/sub/b.png" alt="another">
"""
# Each guide that must be refused, and what its one line names.
REFUSED = [
    ("a program without its section", GOOD.replace("## beta", "## Beta's part"), "## beta"),
    ("a picture the tree does not have", GOOD + "\n![gone](pictures/gone.png)\n",
     "pictures/gone.png"),
    ("a picture from outside the guide's folder", GOOD + "\n![out](../secret.png)\n",
     "../secret.png"),
]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def render(pandoc, cmake, work, guide):
    docs, out = os.path.join(work, "docs"), os.path.join(work, "site")
    os.makedirs(os.path.join(docs, "pictures", "sub"), exist_ok=True)
    os.makedirs(out, exist_ok=True)
    for picture in ("a.png", "sub/b.png"):
        with open(os.path.join(docs, "pictures", picture), "wb") as f:
            f.write(b"picture " + picture.encode())
    with open(os.path.join(work, "secret.png"), "wb") as f:
        f.write(b"secret")
    with open(os.path.join(docs, "guide.md"), "w") as f:
        f.write(guide)
    constants = os.path.join(work, "page_constants.js")
    with open(constants, "w") as f:
        f.write(CONSTANTS)
    run = subprocess.run(
        [cmake, f"-DPANDOC={pandoc}", f"-DGUIDE={docs}/guide.md", f"-DFILTER={FILTER}",
         f"-DCONSTANTS={constants}", f"-DOUT_DIR={out}", "-P", SCRIPT],
        capture_output=True, text=True)
    return run, out


def main():
    pandoc, cmake = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        run, out = render(pandoc, cmake, work, GOOD)
        check(run.returncode == 0, f"the good guide was refused: {run.stderr.strip()}")
        with open(os.path.join(out, "guide.html")) as f:
            html = f.read()
        for anchor in ('id="alpha"', 'id="beta"'):
            check(anchor in html, f"the written guide has no {anchor}")
        check('href="host.md' not in html and "the rules" in html,
              "the link to host.md was not made its text")
        check('href="#alpha"' in html and 'href="https://example.org/"' in html,
              "a link within the guide or to the web was dropped")
        for picture in ("a.png", "sub/b.png"):
            path = os.path.join(out, "pictures", picture)
            check(os.path.isfile(path) and open(path, "rb").read() == b"picture " + picture.encode(),
                  f"pictures/{picture} was not copied beside the guide")
        check(sorted(os.listdir(out)) == ["guide.html", "pictures"],
              f"the site holds {sorted(os.listdir(out))}")

    for name, guide, named in REFUSED:
        with tempfile.TemporaryDirectory() as work:
            run, out = render(pandoc, cmake, work, guide)
            check(run.returncode != 0, f"{name}: not refused")
            said = " ".join(run.stderr.split())  # CMake wraps its message's lines
            check(named in said, f"{name}: the refusal does not name {named}: {said}")
            check(os.listdir(out) == [], f"{name}: the site holds {os.listdir(out)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
