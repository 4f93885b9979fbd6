// The intro program's routine names by first guest address, for messages.
#pragma once

#include "runtime/machine/dispatch.h"

extern const RecompName bumper_name_table[];
extern const uint32_t bumper_name_count;
