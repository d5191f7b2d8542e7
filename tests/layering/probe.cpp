// A source of the program layer, compiled with exactly the flags a program's library gets
// (its target links the program libraries and nothing else): when PROBE_HEADER is given, one
// header it must not reach, first, as a program's own file would; then the public headers a
// program may use.
#ifdef PROBE_HEADER
#include PROBE_HEADER
#endif

#include "chains/chains.h"
#include "common/console.h"
#include "planar/planar.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "unchained/display.h"
#include "video/video_mode.h"

int layering_probe() {
    return pc::ESC;
}
