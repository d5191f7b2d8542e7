// The browser build's entry: the page starts a program by name with the key and mouse scripts
// of its address, exactly as the command line would give them. One module holds all three
// programs; the page makes a fresh module for every run, so no run sees what another left.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "chains/chains.h"
#include "chaoplot/program.h"
#include "host/program_run.h"
#include "host/scripted_host.h"
#include "host/web_host.h"
#include "platform/machine.h"

EM_JS(void, web_report, (const char* line), { Module.page.report(UTF8ToString(line)); });

namespace {

struct Program {
    const char* name;
    host::ProgramEntry entry;
    host::ProgramTraits traits;
};

constexpr Program PROGRAMS[] = {
    {"chaoplot", chaoplot_main, {.waits_for_retrace = false}},
    {"chain2d", chain2d_main, {}},
    {"string1d", string1d_main, {}},
};

void report_on_page(const std::string& line) {
    web_report(line.c_str());
}

}  // namespace

extern "C" {

// Runs `program` with the options `args` (NUL-separated, `count` of them, as they would follow
// the program's name on a command line). Returns the exit status; a bad program name or a bad
// option runs nothing and returns 2, with the launcher's one line reported to the page.
EMSCRIPTEN_KEEPALIVE int vortrel_run(const char* program, const char* args, int count) {
    const Program* chosen = nullptr;
    for (const Program& p : PROGRAMS) {
        if (std::strcmp(p.name, program) == 0) chosen = &p;
    }
    if (!chosen) {
        report_on_page(host::report_line("vortrel", std::string("no program named '") + program +
                                                        "' (chaoplot, chain2d, string1d)"));
        return host::EXIT_USAGE;
    }
    std::vector<std::string> words{chosen->name};
    for (int i = 0; i < count; ++i) {
        words.emplace_back(args);
        args += words.back().size() + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    host::HostOptions options;
    std::string line;
    if (!host::read_options(int(words.size()), argv.data(), chosen->name, chosen->traits, options,
                            line)) {
        report_on_page(line);
        return host::EXIT_USAGE;
    }
    platform::Machine machine;
    platform::set_current(&machine);
    if (options.far_heap_given) machine.set_far_heap_size(options.far_heap);
    machine.set_worker_threads(options.threads != 0 ? options.threads : 1);
    options.script.mouse = !options.no_mouse;
    host::WebOptions web;
    web.program = chosen->name;
    web.mouse = !options.no_mouse;
    host::ScriptedHost scripted(machine, host::make_web_host(machine, web),
                                std::move(options.script));
    scripted.start();
    int status = host::run_entry(scripted, chosen->entry, chosen->name, chosen->traits,
                                 report_on_page);
    host::web_run_ended(machine, status);
    machine.set_host(nullptr);
    platform::set_current(nullptr);
    return status;
}

}  // extern "C"
