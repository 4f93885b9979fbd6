// The intro program's strings, numbers and arguments.
#pragma once

#include "bumper/routines.h"
