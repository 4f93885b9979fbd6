// Readers of the CSD file: the name of the n-th device of a type and the
// parameter text of a named device, each returned as a heap copy.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_set_carry, 0x11f80a);
ROUTINE_DECL(csd_after_colon, 0x11f810);
ROUTINE_DECL(csd_name_equal, 0x11f822);
ROUTINE_DECL(csd_devname, 0x11f8c4);
ROUTINE_DECL(csd_devparam, 0x11f93e);
ROUTINE_DECL(csd_name_field, 0x11f9ba);
ROUTINE_DECL(csd_line_rest, 0x11f9de);

inline constexpr uint32_t csd_line_size = 256;
