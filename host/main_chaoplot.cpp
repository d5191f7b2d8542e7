// chaoplot: the program entry behind the launcher.
#include "chaoplot/menu.h"
#include "host/launcher.h"

int main(int argc, char** argv) {
    return host::run_program(argc, argv, "chaoplot", chaoplot_main);
}
