// The intro program's system-call and driver bindings, exits and intercept
// trampoline.
#pragma once

#include "bumper/routines.h"
