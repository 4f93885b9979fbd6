// The intro program as the runtime knows it: its translated code and its
// routine names. It makes no drawing calls that smooth motion follows and
// has no cheats.
#include "bumper/name_table.h"
#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

namespace {

const GuestProgram bumper_program = {
    "cdi_bumper",
    bumper_module_address + 0x48,
    main_module_address,
    0,
    bumper_name_table,
    bumper_name_count,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
const GuestProgramRegistration registration(&bumper_program);

}   // namespace
