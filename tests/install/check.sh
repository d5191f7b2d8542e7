#!/usr/bin/env bash
# The programs as installed: the Debian package (lintian on it, then unpacked with dpkg -x)
# and `cmake --install` into a scratch prefix. In each, from a folder of their own, the
# installed binaries print the menu and write a screenshot as the built ones do, name
# themselves in --help, find their window module (a window opens under Xvfb, and again with
# the module gone they say where they looked); the manual pages render without a warning,
# the desktop entries and the AppStream file validate, every icon a desktop entry names is
# there at each size, the bash completion offers the options and their values, and the
# guide and (when one was built) the page's site are there. vortrel-lab, installed beside
# them, names itself in --help, makes the built one's orbit diagram byte for byte, and has its
# manual page and completion too.
#
#   tests/install/check.sh BUILD_DIR DEB_BUILD_DIR
#
# BUILD_DIR is a built tree to install from; DEB_BUILD_DIR holds package/vortrel_*.deb
# (make deb). Status 0 when everything holds, 1 on a failure, 2 when something is missing.
set -u

built=$(cd "${1:?build folder}" && pwd) || exit 2
deb_build=$(cd "${2:?folder of the package build (make deb)}" && pwd) || exit 2
debs=("$deb_build"/package/vortrel_*.deb)
[ -f "${debs[0]}" ] || { echo "install check: no package in $deb_build/package" >&2; exit 2; }
[ "${#debs[@]}" -eq 1 ] || { echo "install check: more than one package: ${debs[*]}" >&2; exit 2; }
deb=${debs[0]}
for tool in lintian dpkg-deb desktop-file-validate appstreamcli man lexgrog groff; do
    command -v "$tool" >/dev/null || { echo "install check: $tool is not installed" >&2; exit 2; }
done

# The Xvfb session runs the binaries of `build`; each root's are set before its window runs.
build=$built
tag="install check"
# shellcheck source=../../tools/xvfb_session.sh
source "$(dirname "$0")/../../tools/xvfb_session.sh"

# What the built binaries give, for the installed ones to match byte for byte.
ref=$work/reference
mkdir -p "$ref"
lab_orbit=(orbit --width 40 --height 30 --transient 20 --samples 20 --out lab)
(cd "$ref" && "$built/chaoplot" --headless --print-screen >menu.txt &&
    "$built/chain2d" --headless --frames 10 --screenshot chain2d.png &&
    "$built/vortrel-lab" "${lab_orbit[@]}" 2>/dev/null) ||
    { echo "install check: the built binaries fail" >&2; exit 2; }

# ---- the package itself ----
note "lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1 |
    grep -v '^running with root privileges' >"$work/lintian.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian: $(cat "$work/lintian.txt")"
[ -s "$work/lintian.txt" ] && sed 's/^/    /' "$work/lintian.txt"
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libsdl2-2.0-0 libpng16-16; do
    [[ ", $depends" == *", $runtime "* ]] || fail "Depends has no $runtime: $depends"
done

# check_root ROOT PREFIX: the installed tree under ROOT/PREFIX.
check_root() {
    local root=$1 prefix=$2 name
    local bin=$root$prefix/bin share=$root$prefix/share where=$3
    local cwd=$work/elsewhere-$where
    mkdir -p "$cwd"
    note "$where: $root$prefix"
    for name in chaoplot chain2d string1d; do
        [ -x "$bin/$name" ] || fail "$where: no $bin/$name"
        [ "$(cd "$cwd" && "$bin/$name" --help | head -n1)" = "Usage: $name [OPTION]..." ] ||
            fail "$where: $name --help does not name $name"
    done
    (cd "$cwd" && "$bin/chaoplot" --headless --print-screen >menu.txt) ||
        fail "$where: chaoplot --headless --print-screen failed"
    cmp -s "$cwd/menu.txt" "$ref/menu.txt" || fail "$where: chaoplot prints another menu"
    grep -q 'Vortrel' "$cwd/menu.txt" || fail "$where: the menu is not there: $(head -c 200 "$cwd/menu.txt")"
    (cd "$cwd" && "$bin/chain2d" --headless --frames 10 --screenshot chain2d.png) ||
        fail "$where: chain2d --headless --frames 10 --screenshot failed"
    cmp -s "$cwd/chain2d.png" "$ref/chain2d.png" || fail "$where: chain2d's screenshot differs"
    [ -x "$bin/vortrel-lab" ] || fail "$where: no $bin/vortrel-lab"
    [[ "$(cd "$cwd" && "$bin/vortrel-lab" --help | head -n1)" == "usage: vortrel-lab "* ]] ||
        fail "$where: vortrel-lab --help does not name vortrel-lab"
    (cd "$cwd" && "$bin/vortrel-lab" "${lab_orbit[@]}" 2>/dev/null) ||
        fail "$where: vortrel-lab ${lab_orbit[*]} failed"
    for ext in png csv npy json; do
        cmp -s "$cwd/lab.$ext" "$ref/lab.$ext" || fail "$where: vortrel-lab's lab.$ext differs"
    done

    # A window under Xvfb, through the installed module, ended by its frame count.
    local modules
    modules=$(find "$root$prefix/lib" -name 'vortrel-window.so')
    [ "$(echo "$modules" | grep -c .)" -eq 1 ] || fail "$where: window modules: $modules"
    build=$bin
    if start_window chain2d --frames 90; then
        wait "$app_pid" || fail "$where: chain2d in a window: exit status $?: $(cat "$work/chain2d.stderr")"
        app_pid=
        grep -q "calling init: $modules" <(cd "$cwd" && LD_DEBUG=libs "$bin/chain2d" --frames 1 2>&1 >/dev/null) ||
            fail "$where: chain2d's window run did not load $modules"
    fi
    # The module gone: one line saying where it was looked for, status 2.
    mv "$modules" "$modules.away"
    (cd "$cwd" && "$bin/chain2d" --frames 1 >/dev/null 2>"$cwd/stderr")
    local status=$?
    [ "$status" -eq 2 ] && grep -qF "or $modules; run with --headless" "$cwd/stderr" ||
        fail "$where: without the module: status $status, $(cat "$cwd/stderr")"
    mv "$modules.away" "$modules"

    # The manual pages: rendered by man (preconv, the man macros) and groff with every
    # warning, and read by lexgrog for the whatis line.
    for name in chaoplot chain2d string1d vortrel-lab; do
        local page=$share/man/man1/$name.1.gz
        [ -f "$page" ] || { fail "$where: no $page"; continue; }
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$where: man -l $name.1.gz: $warnings"
        warnings=$(zcat "$page" | groff -k -K utf8 -ww -z -man 2>&1)
        [ -z "$warnings" ] || fail "$where: groff -ww $name.1.gz: $warnings"
        lexgrog "$page" | grep -q "\"$name - " || fail "$where: lexgrog $name.1.gz: $(lexgrog "$page")"
        local sections=(OPTIONS 'KEY SCRIPT' 'MOUSE SCRIPT' 'EXIT STATUS' FILES)
        [ "$name" != vortrel-lab ] || sections=(SUBCOMMANDS OPTIONS INTERRUPTION 'EXIT STATUS' FILES)
        for section in "${sections[@]}"; do
            zcat "$page" | grep -qx "\.SH $section" || fail "$where: $name.1 has no $section"
        done
    done

    # Desktop entries, their icons and AppStream.
    for name in chaoplot chain2d string1d; do
        local entry=$share/applications/org.vortrel.$name.desktop
        desktop-file-validate "$entry" >"$cwd/validate" 2>&1 || fail "$where: $(cat "$cwd/validate")"
        [ -s "$cwd/validate" ] && fail "$where: desktop-file-validate: $(cat "$cwd/validate")"
        local icon exec
        icon=$(sed -n 's/^Icon=//p' "$entry")
        exec=$(sed -n 's/^Exec=//p' "$entry")
        [ -x "$bin/$exec" ] || fail "$where: $name's entry runs $exec, not installed"
        for size in 48 128 256; do
            local png=$share/icons/hicolor/${size}x$size/apps/$icon.png
            [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x$size" ] ||
                fail "$where: no ${size}x$size icon $png"
        done
        [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$where: no scalable icon $icon"
    done
    appstreamcli validate --no-net "$share/metainfo/org.vortrel.vortrel.metainfo.xml" \
        >"$cwd/appstream" 2>&1 || fail "$where: appstreamcli validate: $(cat "$cwd/appstream")"

    # The completion, as bash-completion would load it for each command.
    for name in chaoplot chain2d string1d; do
        local offered
        offered=$(bash -c '
            source "$1"
            complete -p "$2" >/dev/null || exit 1
            complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vortrel; echo "${COMPREPLY[*]}"; }
            complete_words "$2" --sc
            complete_words "$2" --scale ""
            complete_words "$2" --scale = n
            complete_words "$2" --speed m' _ "$share/bash-completion/completions/$name" "$name")
        [ "$offered" = $'--screenshot --scale\nsharp nearest integer\nnearest\nmax' ] ||
            fail "$where: $name's completion offers: $offered"
    done
    offered=$(bash -c '
        source "$1"
        complete -p vortrel-lab >/dev/null || exit 1
        complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vortrel_lab; echo "${COMPREPLY[*]}"; }
        complete_words vortrel-lab p
        complete_words vortrel-lab plane --col
        complete_words vortrel-lab plane --colour ""
        complete_words vortrel-lab replay x.json --r' _ "$share/bash-completion/completions/vortrel-lab")
    [ "$offered" = $'plane\n--colour\nlyapunov period\n--resume' ] ||
        fail "$where: vortrel-lab's completion offers: $offered"

    # The guide, its pictures and the package's documents.
    [ -f "$share/doc/vortrel/guide.md" ] || fail "$where: no guide"
    [ -f "$share/doc/vortrel/lab.md" ] || fail "$where: no lab.md"
    for picture in $(grep -ho '[a-z-]*pictures/[a-z0-9_]*\.png' "$share/doc/vortrel/guide.md" \
        "$share/doc/vortrel/lab.md" | sort -u); do
        [ -f "$share/doc/vortrel/$picture" ] || fail "$where: the guide's $picture is missing"
    done
    for doc in copyright changelog.gz; do
        [ -f "$share/doc/vortrel/$doc" ] || fail "$where: no $doc"
    done

    # The page's site, when one was built for the tree to install.
    if [ -f "$site/index.html" ]; then
        diff -r "$site" "$share/vortrel/web" >"$cwd/site.diff" 2>&1 ||
            fail "$where: the installed site differs from $site: $(head -5 "$cwd/site.diff")"
    elif [ -e "$share/vortrel/web" ]; then
        fail "$where: a site is installed though none was built"
    else
        note "$where: no site built ($site), none installed"
    fi
}

# The page's site both trees install when it has been built (make web).
site=$(sed -n 's/^VORTREL_WEB_SITE:PATH=//p' "$built/CMakeCache.txt")
[ "$site" = "$(sed -n 's/^VORTREL_WEB_SITE:PATH=//p' "$deb_build/CMakeCache.txt")" ] ||
    fail "the two trees install the site from different folders"

# ---- the package, unpacked ----
dpkg -x "$deb" "$work/deb-root" || fail "dpkg -x $deb"
check_root "$work/deb-root" /usr package

# ---- cmake --install into a scratch prefix ----
cmake --install "$built" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"
check_root "" "$work/prefix" "cmake --install"

if [ "$failures" -ne 0 ]; then
    echo "install check: $failures failure(s)" >&2
    exit 1
fi
echo "install check: the package and cmake --install both hold"
