// The CPUs this process may run on: its affinity mask (taskset, a container's cpuset) and its
// cgroup's CPU quota (a container's --cpus), whichever allows fewer.
#include "host/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

namespace host {

namespace {

std::string read_text(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// "QUOTA PERIOD" in microseconds, or "max PERIOD" for none: whole CPUs rounded up, 0 for none.
unsigned cpu_max_limit(std::string_view text) {
    size_t space = text.find(' ');
    if (space == std::string_view::npos) return 0;
    unsigned long long quota = 0, period = 0;
    std::string_view q = text.substr(0, space), p = text.substr(space + 1);
    if (std::from_chars(q.data(), q.data() + q.size(), quota).ec != std::errc() ||
        std::from_chars(p.data(), p.data() + p.size(), period).ec != std::errc() || quota == 0 ||
        period == 0) {
        return 0;
    }
    unsigned long long cpus = quota / period + (quota % period != 0);
    return unsigned(std::min<unsigned long long>(cpus, 1u << 20));
}

}  // namespace

unsigned cgroup_cpu_limit(const std::string& root, const std::string& proc_self_cgroup) {
    // The unified hierarchy's line is "0::/path".
    std::istringstream lines(proc_self_cgroup);
    std::string line, path;
    while (std::getline(lines, line))
        if (line.rfind("0::/", 0) == 0) path = line.substr(3);
    if (path.empty()) return 0;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    unsigned limit = 0;
    // The nearest quota need not be the smallest: every ancestor's applies as well.
    for (;;) {
        std::string dir = root + (path == "/" ? "" : path);
        unsigned here = cpu_max_limit(read_text(dir + "/cpu.max"));
        if (here != 0 && (limit == 0 || here < limit)) limit = here;
        if (path == "/") break;
        size_t slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return limit;
}

unsigned usable_cpus() {
    unsigned cpus = std::thread::hardware_concurrency();
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) cpus = unsigned(CPU_COUNT(&mask));
    unsigned quota = cgroup_cpu_limit("/sys/fs/cgroup", read_text("/proc/self/cgroup"));
    if (quota != 0) cpus = std::min(cpus, quota);
    return std::max(1u, cpus);
}

}  // namespace host
