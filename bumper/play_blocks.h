// The intro program's play blocks routines.
#pragma once

#include "bumper/routines.h"
