// chaoplot: the program entry behind the launcher.
#include "chaoplot/program.h"
#include "host/launcher.h"

int main(int argc, char** argv) {
    // A plot polls the keyboard and never waits for the display.
    return host::run_program(argc, argv, "chaoplot", chaoplot_main, {.waits_for_retrace = false});
}
