// The intro program's start-up, stack check and error writer.
#pragma once

#include "bumper/routines.h"
