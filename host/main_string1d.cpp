// string1d: the program entry behind the launcher.
#include "chains/chains.h"
#include "host/launcher.h"

int main(int argc, char** argv) {
    return host::run_program(argc, argv, "string1d", string1d_main);
}
