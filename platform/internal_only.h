// The gate in front of the machine's internals (machine.h, machine_state.h and whatever else
// platform/ keeps to itself): each of them includes this, and it stops the build of any target
// not given VORTREL_MACHINE_INTERNALS. platform/ itself, the hosts, the tests and the
// benchmarks get it (the platform_internals target), because they look inside the machine on
// purpose; the programs and their libraries never do, so that everything they need from the
// PC goes through platform/platform.h and platform/pc.h, which keeps them runnable on any host.
#pragma once

#ifndef VORTREL_MACHINE_INTERNALS
// The compiler names the header that was reached in its "In file included from" lines.
#error "vortrel layering: the machine's internals; programs include platform.h and pc.h only"
#endif
