# Entry points for a fresh checkout: `make run` and `make test` check the Debian packages the
# build needs (installing the missing ones when run as root), configure build/, build, and
# then start chaoplot or run the whole test suite. `make bench` runs the benchmarks.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# What `make run` starts, and the host options it passes (for instance ARGS=--headless).
PROGRAM ?= chaoplot
ARGS ?=
# Configuring and building print nothing unless they fail (their output is kept in
# $(BUILD)/configure.log and $(BUILD)/build.log); V=1 shows it as it comes.
V ?=

# Compiler and build tools; SDL2, Xlib and libpng for the hosts; GoogleTest and Google Benchmark;
# console-data for the text-mode font; xvfb, xdotool and imagemagick for the window test;
# GSL for the benchmarks' reference integrators; clang and its libFuzzer runtime for fuzzing.
PACKAGES := g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev \
	libbenchmark-dev console-data xvfb xdotool imagemagick libgsl-dev clang libclang-rt-14-dev

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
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
	@[ "$(V)" = 1 ] || echo "Building $(BUILD) (output in $(BUILD)/build.log)"; \
	$(call quietly,$(BUILD)/build.log,cmake --build $(BUILD) -j$(JOBS))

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

clean:
	rm -rf $(BUILD)
