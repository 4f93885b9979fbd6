#include "host/options.h"

int32_t headless;
char exe_dir[host_path_capacity] = ".";
char saves_dir[host_path_capacity] = "./saves";
