#include <gtest/gtest.h>

#include "host/save_state.h"
#include "runtime/machine/dispatch.h"

TEST(BuildStamp, FollowsTheEntryTableHeader) {
    // The original translation's table: 8,662 entries over 0x0e0048 to 0x120056.
    EXPECT_EQ(build_stamp_of(8662, 0x0E0048, 0x120056), 1572023u);
    EXPECT_NE(build_stamp_of(8663, 0x0E0048, 0x120056), 1572023u);

    static const RoutineInfo one = {"one", 0x0E2000, [](uint32_t entry) { return entry; }, nullptr, 0, 2};
    const RoutineInfo* routines[] = {&one};
    build_dispatch_array_from(routines, 1);
    EXPECT_EQ(state_build_stamp(), build_stamp_of(3, 0x0E0048, 0x120056));
}
