// The graphics cursor: its shape from the module data, its colour, no flash,
// at (0, 0) and hidden; the pointer at (0, 0). The frame takes the arguments
// back at the end.
#include "game/core/cursor_setup.h"

#include "game/lib/globals.h"

ROUTINE(initialize_cursor)
    COUNT(12);
    link_a6(0);
    push_args({video_path, 0, 0, 16, 16, 0, cursor_pattern.address()});   // hot x and y, width, lines, resolution
    CALL(gc_pattern);
    COUNT(4);
    push_args({video_path, cursor_colour});
    CALL(gc_color);
    COUNT(6);
    push_args({video_path, 0, 0});
    CALL(gc_flash);
    COUNT(6);
    push_args({video_path, 0, 0});
    CALL(gc_position);
    COUNT(5);
    push_args({video_path, 16});   // x 0, y 16
    CALL(gc_origin);
    COUNT(3);
    push_args({video_path});
    CALL(gc_hide);
    COUNT(6);
    push_args({video_path, 0, 0});
    CALL(pt_setstat_4);
    COUNT(6);
    push_args({video_path, 0, 0});
    CALL(pt_set_position);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(initialize_cursor)
