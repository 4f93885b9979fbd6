// The event pump, run at every yield.
#pragma once

void service_events();
