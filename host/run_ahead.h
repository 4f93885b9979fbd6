// Run-ahead: hidden fields emulated ahead of the shown one.
#pragma once

#include "runtime/host_services.h"   // runahead_active
