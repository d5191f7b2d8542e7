// The build's maker of the manual pages, the bash completion and the desktop entries: writes
// OUT/<program>.1 and OUT/org.vortrel.<program>.desktop for every program, and
// OUT/vortrel.bash.
//
//   vortrel-manuals OUT DATE VERSION WINDOW_MODULE GUIDE
//
// DATE (YYYY-MM-DD) and VERSION go in the pages' title lines; WINDOW_MODULE and GUIDE are the
// installed paths their FILES sections name.
#include <cstdio>
#include <string>

#include "host/manuals.h"
#include "manpages/roff.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    return manpages::write_generated("vortrel-manuals", path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: vortrel-manuals OUT DATE VERSION WINDOW_MODULE GUIDE\n");
        return 2;
    }
    const std::string out = argv[1];
    const host::InstalledPaths paths{argv[4], argv[5]};
    bool ok = true;
    for (const host::Program& program : host::programs()) {
        ok = write_file(out + "/" + program.name + ".1",
                        host::manual_page(program, paths, argv[2], argv[3])) &&
             ok;
        ok = write_file(out + "/org.vortrel." + program.name + ".desktop",
                        host::desktop_entry(program)) &&
             ok;
    }
    ok = write_file(out + "/vortrel.bash", host::bash_completion()) && ok;
    return ok ? 0 : 1;
}
