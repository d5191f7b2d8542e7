// A program's run on a live host, the same for every launcher (the command line's, the browser
// page's): the options read as the command line gives them, the machine and its scripted
// host, the program entry called, and the one-line messages of a bad command line or of a run
// that ended because nobody would type.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"
#include "host/scripted_host.h"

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

// The one line a launcher reports: "<name>: <message>", control characters shown as escapes
// so that a message quoting the command line neither breaks the line nor reaches a terminal.
std::string report_line(const char* name, const std::string& message);

// Parses the options for program `name`. False with `line` set to the one line a launcher
// reports (naming the bad option, key name or mouse entry) when they are refused.
bool read_options(int argc, char** argv, const char* name, const ProgramTraits& traits,
                  HostOptions& options, std::string& line);

// The same for options that come as whole words (the browser page's, taken from its address),
// each with its own length: a word holding a NUL, which no command line can carry and which
// would cut the word short, is refused with the same kind of line, so that a link can neither
// add options of its own nor run a script cut short.
bool read_option_words(const std::vector<std::string>& words, const char* name,
                       const ProgramTraits& traits, HostOptions& options, std::string& line);

// Runs `entry` on the machine `host` serves (started), and returns the exit status: the
// program's, 0 when the host ended the run, EXIT_HOST_FAILURE when it failed. `report` takes
// each line the run has to say (a failure, or why it ended idle). The host still serves the
// machine afterwards, so that what is taken of its screen at the end (a screenshot, the last
// picture on a page) is seen at the host's own clock.
int run_entry(ScriptedHost& host, ProgramEntry entry, const char* name, const ProgramTraits& traits,
              void (*report)(const std::string& line));

}  // namespace host
