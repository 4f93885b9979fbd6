// TEMPORARY: placeholders for host parts that are not written yet (update
// check). Delete this file when they arrive.
#include "host/update.h"

void check_for_update() {}
