// Program execution: the child's parameter block, the process start with one
// module load and retry, the module search along a path variable, and the
// environment lookup.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(exec_append_word, 0x11E042);
ROUTINE_DECL(exec_copy_bytes, 0x11E060);
ROUTINE_DECL(lib_exec, 0x11E080);
ROUTINE_DECL(exec_load_module, 0x11E364);
ROUTINE_DECL(env_match, 0x11E470);
ROUTINE_DECL(lib_getenv, 0x11E4AA);

// The error that makes lib_exec load the module and try once more, and on
// which exec_load_module goes on along the path list.
inline constexpr uint32_t exec_retry_error = 216;

// The path buffer exec_load_module uses when it is given none.
inline constexpr uint32_t exec_path_buffer_size = 256;
