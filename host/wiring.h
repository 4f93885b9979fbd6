// The host shell's side of the runtime's host services, filled in one place.
#pragma once

#include "runtime/host_services.h"

// The services the run loop calls around its fields: save-state requests,
// run-ahead and smooth motion. Tests that run the player take these and keep
// their own log, exit, presentation, input and sound.
void wire_player_services(HostServices& services);

// Every service of the program: the player services above, the log and the
// fatal report, the on-screen message (a failed NVR write shows one) and
// field presentation, the input poll, sound output, and the platform's file
// replacement and exit.
HostServices host_wiring();
