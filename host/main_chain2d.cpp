// chain2d: the program entry behind the launcher.
#include "chains/chains.h"
#include "host/launcher.h"

int main(int argc, char** argv) {
    return host::run_program(argc, argv, "chain2d", chain2d_main);
}
