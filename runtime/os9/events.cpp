#include "runtime/os9/events.h"

// No devices raise events yet.
void service_events() {}
