#include "host/run_ahead.h"

int32_t runahead_active;
