#include "tests/support/routine_registry.h"

#include <algorithm>
#include <vector>

void withdraw_routine(NativeFunction function) {
    std::vector<const RoutineInfo*>& registry = routine_registry();
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [&](const RoutineInfo* r) { return r->function == function; }),
                   registry.end());
}
