# Entry points for a fresh checkout: `make run` and `make test` check the Debian packages the
# build needs (installing the missing ones when run as root), configure build/, build, and
# then start chaoplot or run the whole test suite. `make bench` runs the benchmarks, `make
# bench-numpy` the Lab against numpy.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# What `make run` starts, and the host options it passes (for instance ARGS=--headless).
PROGRAM ?= chaoplot
ARGS ?=
# Configuring and building print nothing unless they fail (their output is kept in
# $(BUILD)/configure.log and $(BUILD)/build.log) but the build's progress; V=1 shows it all as
# it comes.
V ?=
# What a build from a fresh clone takes, said before it starts (measured on Debian 12 with
# JOBS=6 on an AMD EPYC; fewer jobs take longer, a rebuild only what changed).
NATIVE_BUILD_TIME := from a fresh clone 1-2 minutes with 6 jobs
WEB_BUILD_TIME := from a fresh clone 1-2 minutes with 6 jobs
WEB_TEST_BUILD_TIME := from a fresh clone about 2 minutes with 6 jobs, 1-2 after make web

# Compiler and build tools; SDL2, Xlib and libpng for the hosts; GoogleTest and Google Benchmark;
# console-data for the text-mode font; xvfb, xdotool and imagemagick for the window test;
# GSL for the benchmarks' reference integrators; clang and its libFuzzer runtime for fuzzing;
# python3 for the VGA cross-check's tools; MPFR for the sine's comparison with a correctly
# rounded reference.
PACKAGES := g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev \
	libbenchmark-dev console-data xvfb xdotool imagemagick libgsl-dev clang libclang-rt-14-dev \
	python3 libmpfr-dev
# The Debian package and its checks: dpkg-shlibdeps for its dependencies, lintian, the desktop
# entries' and AppStream's validators, man and groff for the manual pages.
DEB_PACKAGES := dpkg-dev file lintian desktop-file-utils appstream man-db groff
# The VGA cross-check: DOS programs assembled with nasm, run in DOSBox under Xvfb.
DOSBOX_PACKAGES := dosbox nasm xvfb xdotool python3

# The browser build: the page, .js and .wasm in $(WEB_SITE) (serve that folder with any static
# server), its CMake tree in $(WEB_BUILD). Emscripten's JS tools need Debian's node modules;
# pandoc renders the user's guide that the page links to into the site.
WEB_BUILD ?= build-wasm
WEB_SITE ?= build-web
WEB_PACKAGES := emscripten nodejs cmake make googletest pandoc
WEB_TEST_PACKAGES := $(WEB_PACKAGES) npm chromium firefox-esr
EMSCRIPTEN_TOOLCHAIN := /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
export NODE_PATH ?= /usr/share/nodejs

.PHONY: all deps configure build run test bench bench-numpy clean web web-deps web-test-deps web-configure \
	web-test dosbox-test install uninstall deb deb-deps install-test

all: build

deps:
	@$(call install_missing,$(PACKAGES))

web-deps:
	@$(call install_missing,$(WEB_PACKAGES))

# A node from elsewhere (NodeSource's nodejs) comes with an npm of its own and conflicts with
# Debian's npm package: the npm command is what the tests need.
web-test-deps:
	@$(call install_missing,$(filter-out $(if $(shell command -v npm),npm),$(WEB_TEST_PACKAGES)))

# install_missing PACKAGES: installs the Debian packages that are missing (as root), or says
# how to.
install_missing = \
	missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -q '^install ok installed$$' \
	    || missing="$$missing $$p"; \
	done; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	else \
	  echo "Missing Debian packages. Install them with:" >&2; \
	  echo "  sudo apt-get install$$missing" >&2; \
	  exit 1; \
	fi

# quietly LOG COMMAND: runs the command with its output in LOG, shown only if it fails; with
# V=1 its output goes to the terminal instead.
quietly = \
	if [ "$(V)" = 1 ]; then $(2); \
	else $(2) >$(1) 2>&1 || { status=$$?; cat $(1); \
	  echo "make: failed: $(2) (output above, kept in $(1))" >&2; exit $$status; }; fi

# with_progress LOG COMMAND: as quietly, for a build; its progress as it goes. On a terminal,
# one line that updates in place: CMake's percent, the time so far, the time left at the pace
# so far, and the step. Elsewhere (a CI log) a plain line at every tenth, and at least every
# 30 seconds.
with_progress = \
	if [ "$(V)" = 1 ]; then $(2); \
	else { COLOR=OFF $(2) 2>&1; echo $$? >$(1).status; } | tee $(1) | { $(show_progress); }; \
	  status=$$(cat $(1).status); rm -f $(1).status; \
	  if [ "$$status" != 0 ]; then cat $(1); \
	    echo "make: failed: $(2) (output above, kept in $(1))" >&2; exit $$status; fi; fi

# The filter of with_progress: reads the build's lines, "[ 45%] Building CXX object ..." from
# CMake's Makefiles or "[12/345] ..." from Ninja.
define show_progress
start=$$(date +%s); shown=-10; shown_at=0; \
width=$$(stty size 2>/dev/null </dev/tty | cut -d' ' -f2); width=$${width:-80}; \
while IFS= read -r line; do \
  case $$line in \
    '['*'%]'*) pct=$${line#[}; pct=$$(( $${pct%%%]*} + 0 )) ;; \
    '['*'/'*']'*) done_=$${line#[}; done_=$${done_%%]*}; \
      pct=$$(( 100 * $${done_%/*} / $${done_#*/} )) ;; \
    *) continue ;; \
  esac; \
  step=$${line#*] }; elapsed=$$(( $$(date +%s) - start )); \
  if [ -t 1 ]; then \
    left=; [ $$pct -lt 5 ] || [ $$pct -ge 100 ] || left=$$(( elapsed * (100 - pct) / pct )); \
    [ -z "$$left" ] || left=$$(printf ', about %d:%02d left' $$((left / 60)) $$((left % 60))); \
    text=$$(printf '[%3d%%] %d:%02d%s  %s' $$pct $$((elapsed / 60)) $$((elapsed % 60)) \
      "$$left" "$$step"); \
    printf '\r\033[K%.*s' $$((width - 1)) "$$text"; \
  elif [ $$pct -ge $$((shown + 10)) ] || [ $$elapsed -ge $$((shown_at + 30)) ]; then \
    shown=$$pct; shown_at=$$elapsed; \
    printf '[%3d%%] %d:%02d  %s\n' $$pct $$((elapsed / 60)) $$((elapsed % 60)) "$$step"; \
  fi; \
done; \
if [ -t 1 ]; then printf '\r\033[K'; fi
endef

# Configured once, and again only for another build type; the build itself re-runs CMake
# when a CMakeLists.txt changes.
configure: deps
	@mkdir -p $(BUILD); \
	if [ ! -f $(BUILD)/CMakeCache.txt ] || \
	   ! grep -qx 'CMAKE_BUILD_TYPE:STRING=$(BUILD_TYPE)' $(BUILD)/CMakeCache.txt; then \
	  echo "Configuring $(BUILD) ($(BUILD_TYPE))"; \
	  $(call quietly,$(BUILD)/configure.log,cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)); \
	fi

build: configure
	@[ "$(V)" = 1 ] || echo "Building $(BUILD): $(NATIVE_BUILD_TIME) (output in $(BUILD)/build.log)"; \
	$(call with_progress,$(BUILD)/build.log,cmake --build $(BUILD) -j$(JOBS))

run: build
	./$(BUILD)/$(PROGRAM) $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Each bench/*.cpp is its own executable in $(BUILD)/bench/.
bench: build
	@set -e; for src in bench/*.cpp; do \
	  [ -e "$$src" ] || continue; \
	  name=$$(basename "$$src" .cpp); \
	  echo "== $$name"; \
	  ./$(BUILD)/bench/$$name; \
	done

# The Lab's orbit diagram against a numpy version of it at equal accuracy (Debian's
# /usr/bin/python3 with python3-numpy, which only this needs), at the Lab's default tolerance.
bench-numpy: build
	@$(call install_missing,python3-numpy)
	bash bench/lab_vs_numpy.sh $(BUILD) 1e-11

# $(WEB_BUILD) is configured once with the node suites on (again only when its cache is missing
# or was configured without them); `make web` then builds the site alone, `make web-test` the
# suites too (GoogleTest from Debian's googletest source package), and runs them under node.
web-configure: web-deps
	@mkdir -p $(WEB_BUILD); \
	if [ ! -f $(WEB_BUILD)/CMakeCache.txt ] || \
	   ! grep -qx 'VORTREL_WEB_TESTS:BOOL=ON' $(WEB_BUILD)/CMakeCache.txt; then \
	  echo "Configuring $(WEB_BUILD) (Emscripten)"; \
	  $(call quietly,$(WEB_BUILD)/configure.log,cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(EMSCRIPTEN_TOOLCHAIN) -DVORTREL_WEB_TESTS=ON -DVORTREL_SITE_DIR=$(CURDIR)/$(WEB_SITE)); \
	fi

web: web-configure
	@[ "$(V)" = 1 ] || echo "Building $(WEB_SITE): $(WEB_BUILD_TIME)" \
	  "(output in $(WEB_BUILD)/build.log)"; \
	$(call with_progress,$(WEB_BUILD)/build.log,cmake --build $(WEB_BUILD) -j$(JOBS) --target web_site)

# After the node suites, the page in headless Chromium against the native headless build, case
# by case, and driven by real key and mouse events (tests/web/run.sh; it runs npm ci in
# tests/web when its packages are missing); then the guide's pictures of the page made afresh
# and, with the committed ones, held to their devices' sizes and to not being blank.
web-test: build web-configure web-test-deps
	@[ "$(V)" = 1 ] || echo "Building $(WEB_BUILD) with the node suites: $(WEB_TEST_BUILD_TIME)" \
	  "(output in $(WEB_BUILD)/build.log)"; \
	$(call with_progress,$(WEB_BUILD)/build.log,cmake --build $(WEB_BUILD) -j$(JOBS))
	ctest --test-dir $(WEB_BUILD) --output-on-failure -j$(JOBS)
	bash tests/web/run.sh $(BUILD) $(WEB_SITE)
	bash tools/pictures.sh --page $(WEB_SITE) $(WEB_BUILD)/page-pictures docs/page-pictures

# `make install` puts the programs under $(PREFIX) (DESTDIR=... stages them), with the paths
# their manual pages name; `make uninstall` (with the same DESTDIR) removes what the last
# install put there (the list in $(BUILD)/install_manifest.txt).
PREFIX ?= /usr/local
install: configure
	@$(call quietly,$(BUILD)/configure.log,cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@$(MAKE) --no-print-directory build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || { echo "make: nothing installed from $(BUILD)" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -fv
	@# Only the folders of our own (.../vortrel/...) go, and only when empty: the shared ones
	@# (bin/, share/man/, share/icons/...) stay even when nothing else is in them.
	@grep -o '^.*/vortrel/' $(BUILD)/install_manifest.txt | sort -u | sed 's|^|$(DESTDIR)|' | \
	  xargs -d '\n' -r -I{} find {} -depth -type d -empty -delete 2>/dev/null; true

# The Debian package, in $(DEB_BUILD)/package/: its own build for /usr, with the hardening
# Debian asks for (checked libc calls, full RELRO), built without its tests or benchmarks.
DEB_BUILD ?= build-deb
DEB_TARGETS := chaoplot chain2d string1d vortrel-lab vortrel-window manuals changelog
DEB_LDFLAGS := -Wl,-z,relro -Wl,-z,now
deb-deps:
	@$(call install_missing,$(DEB_PACKAGES))

deb: deps deb-deps
	@mkdir -p $(DEB_BUILD); \
	echo "Configuring and building $(DEB_BUILD) (output in $(DEB_BUILD)/build.log)"; \
	$(call quietly,$(DEB_BUILD)/configure.log,cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_INSTALL_PREFIX=/usr -DVORTREL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(DEB_LDFLAGS)" "-DCMAKE_MODULE_LINKER_FLAGS=$(DEB_LDFLAGS)"); \
	$(call quietly,$(DEB_BUILD)/build.log,cmake --build $(DEB_BUILD) -j$(JOBS) --target $(DEB_TARGETS))
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/package/*.deb

# The installed programs checked from the package and from `cmake --install` (tests/install/).
install-test: build deb
	bash tests/install/check.sh $(BUILD) $(DEB_BUILD)

# The emulated VGA against DOSBox, case by case (tests/dosbox/run.sh).
dosbox-test: build
	@$(call install_missing,$(DOSBOX_PACKAGES))
	bash tests/dosbox/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(WEB_SITE) $(DEB_BUILD)
