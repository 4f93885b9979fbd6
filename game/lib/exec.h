// Program execution: the child's parameter block, the process start with one
// module load and retry, the module search along a path variable, and the
// environment lookup.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The error that makes lib_exec load the module and try once more, and on
// which exec_load_module goes on along the path list.
inline constexpr uint32_t exec_retry_error = 216;

// The path buffer exec_load_module uses when it is given none.
inline constexpr uint32_t exec_path_buffer_size = 256;
