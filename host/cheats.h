// The player's cheats: invincibility and rubies; on-screen messages.
#pragma once

#include <cstdint>

void toggle_invincible();
void add_rubies(uint32_t n);

// A short text shown on screen for 150 fields, and logged.
void show_osd_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
