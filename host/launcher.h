// The launcher: parses the emulated PC's options, builds the Machine and the host (window or
// headless) and calls a program entry. Each program binary's main is one call of run_program.
#pragma once

namespace host {

using ProgramEntry = int (*)();

// The host's own exit statuses, beside the program's: a bad command line (nothing run), and
// a failure of the real machine (output that could not be written, a lost display).
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_HOST_FAILURE = 3;

// What the host needs to know of a program beyond its entry.
struct ProgramTraits {
    // The program waits for the vertical retrace (a frame loop). --frames counts those
    // waits, so it is refused for a program that never makes one: it would never end the run.
    bool waits_for_retrace = true;
};

// name: the binary's name for --help and messages. Returns the process exit status.
int run_program(int argc, char** argv, const char* name, ProgramEntry entry,
                ProgramTraits traits = {});

}  // namespace host
