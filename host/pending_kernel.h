// TEMPORARY: the kernel entry points the start-up calls, until
// runtime/os9/kernel.h declares them. Delete with host/pending_kernel.cpp.
#pragma once

#include <cstdint>

void os9_init();
void init_timers();
void load_main_module(const uint8_t* bytes, uint32_t size);
