#!/usr/bin/env bash
# Checks every #include in the product folders against the layer graph:
#
#   includes_test.sh SOURCE_ROOT
#
# The include root is the same for every target, so the compiler would let any file reach any
# header; this script is what keeps each folder to the folders below it. A quoted include
# names a header from the source root ("folder/file.h"); an angle include outside host/ must
# be a header of the C++ standard library (host/ is where the operating system, SDL, X11 and
# libpng are met, and lab/, vortrel-lab, a host program of its own, meets libpng and the
# operating system too). Each refused include is printed as FILE:LINE: the include, then the rule;
# the status is 1 when any was refused, 0 when none was.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: includes_test.sh SOURCE_ROOT" >&2
    exit 2
fi
root=$1

FOLDERS="platform video planar common unchained dynamics manpages chaoplot chains host lab"
PLATFORM_PUBLIC="platform/platform.h platform/pc.h platform/vga_regs.h"
PUBLIC_NOTE="platform's public headers (platform.h, pc.h, vga_regs.h)"

# The headers of the C++20 standard library (the <cname> forms of the C headers included).
STANDARD=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
ctime cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version "
STANDARD=" $(tr '\n' ' ' <<<"$STANDARD") "

# The folders each folder may include from, besides itself; "platform" means its public
# headers only, "machine" every header of platform/.
uses_of() {
    case $1 in
        platform) echo "" ;;
        video) echo "platform" ;;
        planar | common | unchained) echo "video platform" ;;
        dynamics | manpages) echo "" ;;
        chaoplot) echo "dynamics common planar video platform" ;;
        chains) echo "unchained common video platform" ;;
        host) echo "machine manpages" ;;
        lab) echo "dynamics manpages" ;;
    esac
}

rule_of() {
    case $1 in
        platform) echo "platform may include platform only" ;;
        video) echo "video may include video and $PUBLIC_NOTE" ;;
        planar | common | unchained) echo "$1 may include $1, video and $PUBLIC_NOTE" ;;
        dynamics)
            echo "dynamics may include dynamics only: no machine (platform, video), program or host"
            ;;
        manpages) echo "manpages may include manpages only" ;;
        chaoplot)
            echo "chaoplot may include chaoplot, dynamics, common, planar, video and $PUBLIC_NOTE"
            ;;
        chains)
            echo "chains may include chains, unchained, common, video and $PUBLIC_NOTE"
            ;;
        lab)
            echo "lab may include lab, dynamics and manpages (no program, machine or host headers)"
            ;;
        host)
            echo "host may include host, any platform header, manpages, and the programs' entry" \
                "headers (chaoplot/program.h, chains/chains.h) from programs.cpp, the table of" \
                "programs"
            ;;
    esac
}

# The programs' entry headers, open only to the table of programs, from which every launcher
# starts them.
entry_header_allowed() {  # FILE HEADER
    case "$1:$2" in
        host/programs.cpp:chaoplot/program.h | host/programs.cpp:chains/chains.h) return 0 ;;
    esac
    return 1
}

quoted_allowed() {  # FOLDER FILE HEADER
    local folder=$1 file=$2 header=$3 target=${3%%/*} use
    [ "$target" = "$folder" ] && return 0
    for use in $(uses_of "$folder"); do
        case $use in
            machine) [ "$target" = platform ] && return 0 ;;
            platform) [[ " $PLATFORM_PUBLIC " == *" $header "* ]] && return 0 ;;
            *) [ "$target" = "$use" ] && return 0 ;;
        esac
    done
    [ "$folder" = host ] && entry_header_allowed "$file" "$header" && return 0
    return 1
}

# What follows "#include", without a trailing comment.
INCLUDE_LINE='^[[:space:]]*#[[:space:]]*include[[:space:]]*(("[^"]*")|(<[^>]*>)|([^[:space:]/]*))'

refused=0
refuse() {  # FILE LINE INCLUDE WHY
    echo "$1:$2: $3: $4" >&2
    refused=1
}

for folder in $FOLDERS; do
    [ -d "$root/$folder" ] || { refuse "$folder" 0 "(folder)" "missing from $root"; continue; }
    while IFS= read -r hit; do
        file=${hit%%:*}
        file=${file#"$root"/}
        hit=${hit#*:}
        line=${hit%%:*}
        [[ ${hit#*:} =~ $INCLUDE_LINE ]]
        include=${BASH_REMATCH[1]}
        case $include in
            \"*\")
                header=${include:1:${#include}-2}
                if [[ ! $header =~ ^[a-z_]+/[A-Za-z0-9_.]+$ ]] || [[ $header == */..* ]] ||
                    [[ " $FOLDERS " != *" ${header%%/*} "* ]]; then
                    refuse "$file" "$line" "$include" \
                        "a quoted include names a header from the source root (folder/file.h)"
                elif [ ! -f "$root/$header" ]; then
                    refuse "$file" "$line" "$include" "no such header in the tree"
                elif ! quoted_allowed "$folder" "$file" "$header"; then
                    refuse "$file" "$line" "$include" "$(rule_of "$folder")"
                fi
                ;;
            \<*\>)
                header=${include:1:${#include}-2}
                if [[ " $FOLDERS " == *" ${header%%/*} "* ]] || [ -f "$root/$header" ]; then
                    # The include root finds the tree's own headers in angle brackets too,
                    # which would pass them by the graph.
                    refuse "$file" "$line" "$include" \
                        "a header of the tree is included with quotes (\"folder/file.h\")"
                elif [ "$folder" != host ] && [ "$folder" != lab ] &&
                    [[ $STANDARD != *" $header "* ]]; then
                    refuse "$file" "$line" "$include" \
                        "outside host/ and lab/ only the C++ standard library's headers may be included"
                fi
                ;;
            *)
                refuse "$file" "$line" "$include" \
                    "an include must name its header literally (\"folder/file.h\" or <header>)"
                ;;
        esac
    done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
                  --include='*.inc' '^[[:space:]]*#[[:space:]]*include' "$root/$folder" | sort)
done

if [ $refused -ne 0 ]; then
    echo "includes: the layer graph refuses the includes above" >&2
    exit 1
fi
echo "includes: every include in $FOLDERS keeps to the layer graph"
