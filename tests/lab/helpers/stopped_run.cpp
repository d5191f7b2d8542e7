// A vortrel-lab run stopped as Ctrl+C would stop it, after a given number of tiles, so that a
// script can resume it (on any number of ranks) from a PREFIX.partial of known contents:
//
//   lab_stopped_run TILES SUBCOMMAND [--option value ...]
//
// One process (no MPI start): its status is the program's, 130 once stopped.
#include <cstdlib>
#include <string>
#include <vector>

#include "lab/cli.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    lab::stop_after(std::atoi(argv[1]));
    return lab::lab_main(std::vector<std::string>(argv + 2, argv + argc));
}
