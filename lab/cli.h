// vortrel-lab's command line: the subcommands, their options, the run they describe, and the
// canonical form of that description which a run records and `replay` reads back.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "lab/runs.h"

namespace lab {

inline constexpr const char* LAB_VERSION = "0.1";

struct Invocation {
    RunSetup setup;
    std::string out;  // the files' common prefix: PREFIX.png, .csv, .npy, .json
    int threads = 0;  // 0: every core the process may use
};

// Reads a subcommand's arguments (args[0] is "orbit" or "section"). Returns false with
// `error` set to one line.
bool parse_run(const std::vector<std::string>& args, Invocation& inv, std::string& error);

// The arguments that make `setup` again, every option spelled out (doubles as their shortest
// exact text), without --out and --threads, which change no byte of the results.
std::vector<std::string> canonical_command(const RunSetup& setup);

// The JSON description of a run; `command` is canonical_command(setup).
std::string describe(const RunSetup& setup, size_t samples, int escaped);

// The "command" array of a description written by describe().
bool command_of(const std::string& json, std::vector<std::string>& command, std::string& error);

// An option as --help, the manual page and the completion give it, from the one table the
// parser reads (and --out, --threads and replay's --resume, which it takes apart).
struct OptionDoc {
    std::string name;   // without the dashes
    std::string alias;  // another name for it, or ""
    // What its value is: "X" a number, "N" a count, "PREFIX", the words it takes ('|'
    // between), or "" for a flag.
    std::string value;
    std::vector<std::string> subcommands;  // those that take it
    std::string help;
};
std::vector<OptionDoc> option_docs();

// For tests: stop the next run after it has started `tiles` tiles, as Ctrl+C would (-1: no
// such stop).
void stop_after(int tiles);

// The whole program: returns its exit status (2 for bad arguments, after one line on
// standard error).
int lab_main(const std::vector<std::string>& args);

}  // namespace lab
