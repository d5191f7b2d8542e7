// How many hardware threads this process may keep busy: the CPUs its affinity mask allows,
// fewer when its control group's CPU quota allows fewer. The launcher gives the count to the
// machine unless --threads says otherwise.
#pragma once

#include <string>

namespace host {

// At least 1.
unsigned usable_cpus();

// The CPU quota of the cgroup (v2) named by `proc_self_cgroup` (the text of
// /proc/self/cgroup) and of each of its ancestors, from the cpu.max files of the hierarchy
// mounted at `root`, as whole CPUs rounded up (a quota of 1.5 CPUs keeps two threads
// partly busy); 0 when none of them sets a quota or nothing can be read.
unsigned cgroup_cpu_limit(const std::string& root, const std::string& proc_self_cgroup);

}  // namespace host
