// The graphics cursor: its shape from the module data, its colour, no flash,
// at (0, 0) and hidden; the pointer at (0, 0). The frame takes the arguments
// back at the end.
#include "game/core/cursor_setup.h"

#include "game/lib/bindings.h"
#include "game/lib/globals.h"

ROUTINE(initialize_cursor)
    COUNT(12);
    link_a6(0);
    push32(uint32_t(cursor_pattern.address()));
    push32(0);    // resolution
    push32(16);   // lines
    push32(16);   // width
    push32(0);    // hot y
    push32(0);    // hot x
    push32(video_path);
    CALL(gc_pattern);
    COUNT(4);
    push32(cursor_colour);
    push32(video_path);
    CALL(gc_color);
    COUNT(6);
    push32(0);
    push32(0);
    push32(video_path);
    CALL(gc_flash);
    COUNT(6);
    push32(0);
    push32(0);
    push32(video_path);
    CALL(gc_position);
    COUNT(5);
    push32(16);   // x 0, y 16
    push32(video_path);
    CALL(gc_origin);
    COUNT(3);
    push32(video_path);
    CALL(gc_hide);
    COUNT(6);
    push32(0);
    push32(0);
    push32(video_path);
    CALL(pt_setstat_4);
    COUNT(6);
    push32(0);
    push32(0);
    push32(video_path);
    CALL(pt_set_position);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(initialize_cursor)
