// The build's maker of vortrel-lab's manual page and bash completion: writes
// OUT/vortrel-lab.1 and OUT/vortrel-lab.bash.
//
//   vortrel-lab-manual OUT DATE VERSION GUIDE
//
// DATE (YYYY-MM-DD) and VERSION go in the page's title line; GUIDE is the installed path of
// the Lab's chapter its FILES section names.
#include <cstdio>
#include <string>

#include "lab/manual.h"
#include "manpages/roff.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    return manpages::write_generated("vortrel-lab-manual", path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vortrel-lab-manual OUT DATE VERSION GUIDE\n");
        return 2;
    }
    const std::string out = argv[1];
    const bool page =
        write_file(out + "/vortrel-lab.1", lab::manual_page(argv[2], argv[3], argv[4]));
    const bool completion = write_file(out + "/vortrel-lab.bash", lab::bash_completion());
    return page && completion ? 0 : 1;
}
