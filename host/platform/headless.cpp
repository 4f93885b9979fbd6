#include <cstdlib>

#include "host/platform/platform.h"

static void no_message_box(const char*, const char*, MessageIcon) {}
static void exit_process(int status) { std::exit(status); }

Platform headless_platform() { return {no_message_box, exit_process}; }

Platform platform = headless_platform();
