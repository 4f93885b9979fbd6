#include "runtime/machine/interpreter.h"

#include "runtime/machine/log.h"

// The interpreter is not part of this build yet: reaching it is fatal, with
// the address that needed it.
uint32_t interp_run(uint32_t start) { fatal_error("no interpreter for guest code at %06x", start & 0xFFFFFF); }
