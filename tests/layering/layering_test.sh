#!/usr/bin/env bash
# Builds one layering probe target and checks how it ends:
#
#   layering_test.sh BUILD_DIR TARGET refused   the compile fails on the guard of the machine's
#                                               internals, and on nothing else
#   layering_test.sh BUILD_DIR TARGET accepted  the compile succeeds
#
# A probe that fails for any other reason (a typo, a missing header) fails the test either
# way, so only the guard itself can make a refused probe pass.
set -uo pipefail

build=$1 target=$2 expect=$3
guard='vortrel layering:'

out=$(cmake --build "$build" --target "$target" 2>&1)
status=$?
errors=$(grep -E '(^|[^A-Za-z])(fatal )?error:' <<<"$out" || true)

case $expect in
    accepted)
        if [ $status -ne 0 ]; then
            echo "layering: $target should build with a program's flags, and did not:" >&2
            echo "$out" >&2
            exit 1
        fi
        ;;
    refused)
        if [ $status -eq 0 ]; then
            echo "layering: $target built, but a program must not reach the machine's internals" >&2
            exit 1
        fi
        if ! grep -qF "$guard" <<<"$errors"; then
            echo "layering: $target failed, but not on the internals guard:" >&2
            echo "$out" >&2
            exit 1
        fi
        if grep -vF "$guard" <<<"$errors" | grep -q .; then
            echo "layering: $target failed on more than the internals guard:" >&2
            echo "$out" >&2
            exit 1
        fi
        ;;
    *)
        echo "layering_test.sh: the third argument is refused or accepted" >&2
        exit 2
        ;;
esac
echo "layering: $target $expect as it should be"
