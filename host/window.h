// The window's start and title.
#pragma once

#include <cstdint>

// Starts the pacing clock; unless headless, reads the settings and opens the
// window. 0, or -1 when there is no window (the program still runs, unseen).
int32_t host_init();

// "Gloamhold HD  [aspect, filter]  ..." from the current settings, or the
// GDI title once the GDI presenter is in use.
void update_window_title();
