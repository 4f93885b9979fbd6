#include "host/host_main.h"

#include <cstdio>

#include "game/lib/name_table.h"
#include "host/log.h"
#include "host/platform/platform.h"
#include "runtime/machine/dispatch.h"

static const char usage[] =
    "usage: qarvex [options] DISC\n"
    "  DISC  the Gloamhold disc image: a .cue sheet or a raw .bin of 2352-byte sectors\n";

// The player is assembled here as its parts arrive; for now it checks its
// entry table and prints its usage.
int host_main(int, char**) {
#ifdef _WIN32
    platform = win32_platform();
#endif
    install_host_log();
    set_name_table(game_name_table, game_name_count);
    build_dispatch_array();
    std::fprintf(stderr, "Gloamhold recomp v1.0.0\n%s", usage);
    return 0;
}
