#!/bin/bash
# Builds tests/web/drive_sine_web_check.cpp with em++ into OUTPUT_DIR (the first argument; a
# temporary folder, removed afterwards, without one) and runs it under node; its exit status
# is the check's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ge 1 ]; then
  out=$1
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
# emcc finds its JS modules through NODE_PATH; its scratch files go beside the output.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export TMPDIR=$out
em++ -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -Werror -I"$root" \
  "$root/tests/web/drive_sine_web_check.cpp" -o "$out/drive_sine_web_check.js"
node --no-experimental-fetch "$out/drive_sine_web_check.js"
