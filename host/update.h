// The update check against the release service.
#pragma once

// Returns normally unless an update was started (then the program has ended).
void check_for_update();
