#!/bin/bash
# Builds tests/web/drive_sine_web_check.cpp with em++ into a temporary folder and runs it
# under node; its exit status is the check's. Run from anywhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
em++ -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -I"$root" \
    "$root/tests/web/drive_sine_web_check.cpp" -o "$out/check.js"
node --no-experimental-fetch "$out/check.js"
