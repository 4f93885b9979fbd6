// The guest program of the test, benchmark and fuzz programs: the extent in
// which their own routines, doubles and guest code live, whatever else they
// link in. Its calls into interpreted code are drawing calls read as the
// game's are, so that smooth motion can be driven by test code.
#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

namespace {

bool read_blit(GuestBlit* blit) {
    uint32_t sp = cpu.a[7];
    *blit = {guest_read32(sp), cpu.d[7], guest_read32(sp + 4), guest_read32(sp + 8), guest_read32(sp + 12),
             guest_read32(sp + 16)};
    return true;
}

const GuestProgram test_program = {
    "test program", 0x0E0048, 0x120056, 0x11E000, nullptr, 0, read_blit, nullptr, nullptr, nullptr,
};
const GuestProgramRegistration registration(&test_program);

}   // namespace
