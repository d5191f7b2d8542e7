// The CPU quota of a process's cgroup, read from a small cgroup tree made for each case.
#include "host/cpu_count.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(CpuCount, QuotaIsTheSmallestOnThePathToTheRootRoundedUp) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> cpu_max;  // cgroup, cpu.max
        const char* proc_self_cgroup;
        unsigned limit;
    } cases[] = {
        {"no quota anywhere", {{"", "max 100000"}, {"/a", "max 100000"}}, "0::/a\n", 0},
        {"two CPUs", {{"/a", "200000 100000\n"}}, "0::/a\n", 2},
        {"one and a half CPUs", {{"/a", "150000 100000\n"}}, "0::/a\n", 2},
        {"a twentieth of a CPU", {{"/a", "5000 100000\n"}}, "0::/a\n", 1},
        {"an ancestor's smaller quota",
         {{"/a", "100000 100000"}, {"/a/b", "400000 100000"}},
         "0::/a/b\n",
         1},
        {"the nearer, smaller one",
         {{"/a", "800000 100000"}, {"/a/b", "300000 100000"}},
         "0::/a/b/\n",
         3},
        {"a container's own root", {{"", "400000 100000"}}, "0::/\n", 4},
        {"only cgroup v1 lines", {{"/a", "200000 100000"}}, "4:cpu,cpuacct:/a\n", 0},
        {"unreadable values", {{"/a", "lots 100000"}, {"/a/b", "100000 0"}}, "0::/a/b\n", 0},
        {"no cpu.max files", {}, "1:cpu:/\n0::/a\n", 0},
    };
    // A folder of this run's own: suites of other build trees may run at the same time.
    std::string pattern = (fs::path(testing::TempDir()) / "vortrel_cgroup.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path root = pattern;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root / "a" / "b");
        for (const auto& [group, text] : c.cpu_max)
            std::ofstream(root.string() + group + "/cpu.max") << text;
        EXPECT_EQ(host::cgroup_cpu_limit(root.string(), c.proc_self_cgroup), c.limit);
    }
    fs::remove_all(root);
}

}  // namespace
