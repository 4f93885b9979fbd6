// The guest program of the test, benchmark and fuzz programs: the extent in
// which their own routines, doubles and guest code live, whatever else they
// link in. Its calls into interpreted code are drawing calls read as the
// game's are, so that smooth motion can be driven by test code.
#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

namespace {

bool read_blit(GuestBlit* blit) {
    *blit = stack_blit();
    return true;
}

const GuestProgram test_program = {
    "test program", 0x0E0048, 0x120056, 0x11E000, nullptr, 0, read_blit, nullptr, nullptr, nullptr,
};
const GuestProgramRegistration registration(&test_program);

}   // namespace
