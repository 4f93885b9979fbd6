// The synthetic main module carries what the display core reads from the
// module image: the signal handler's dispatch table.
#include <gtest/gtest.h>

#include "game/core/signal_handler.h"
#include "tools/discbuild/vorn_module.h"

namespace {

TEST(CoreModuleData, TheBuilderAuthorsTheSignalTable) {
    const VornManifestRow* row = vorn_manifest_row("signal_dispatch_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, vorn_image_address);
    EXPECT_EQ(row->where, int64_t(signal_dispatch_table_at));
    EXPECT_EQ(row->width, 12u);
    for (const std::array<int16_t, 6>& table :
         {vorn_default_signal_table(), std::array<int16_t, 6>{1, -2, 300, -32768, 32767, 0}}) {
        VornPlan plan;
        plan.signal_table = table;
        std::vector<uint8_t> m = discbuild_vorn_module(plan);
        uint32_t at = signal_dispatch_table_at - vorn_module_address;
        ASSERT_GT(m.size(), at + 12);
        for (size_t i = 0; i < 6; i++)
            EXPECT_EQ(int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1])), table[i]) << i;
    }
    // The default assignments are those the game's arming and waiting code relies on.
    const std::array<int16_t, 6> d = vorn_default_signal_table();
    EXPECT_EQ(d[0], signal_line_event_offset);
    EXPECT_EQ(d[1], signal_play_status_offset);
    EXPECT_EQ(d[3], signal_error_offset);
    EXPECT_EQ(d[4], signal_ring_offset);
    EXPECT_EQ(d[5], signal_alarm_offset);
}

}  // namespace
