// The headless live host: virtual clock, no input, standard error.
#include "host/headless.h"

#include <cstdio>
#include <utility>

namespace host {

void HeadlessHost::wait_until(uint64_t ns) {
    if (ns > clock_ns_) clock_ns_ = ns;
}

void HeadlessHost::wait_for_key() {
    end_run_by_host();
}

void HeadlessHost::write_stderr(const char* text, size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

std::unique_ptr<ScriptedHost> make_headless_host(platform::Machine& machine, RunScript script) {
    return std::make_unique<ScriptedHost>(machine, std::make_unique<HeadlessHost>(),
                                          std::move(script));
}

}  // namespace host
