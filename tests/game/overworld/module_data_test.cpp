// The synthetic main module carries the overworld help's command table where
// get_help_instruction reads it, and hotspots whose labels keep to the
// limits of the label copy.
#include <gtest/gtest.h>

#include "game/overworld/hotspots.h"
#include "game/overworld/map_screen.h"
#include "game/overworld/map_view.h"
#include "game/overworld/overworld_help.h"
#include "tools/discbuild/vorn_module.h"

namespace {

TEST(OverworldModuleData, TheBuilderAuthorsTheCommandTableLeadingToTheHandlers) {
    const VornManifestRow* row = vorn_manifest_row("overworld_command_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, vorn_image_address);
    EXPECT_EQ(row->where, int64_t(overworld_command_table));
    // Two bytes per command, matching the big-endian 16-bit entries decoded below.
    EXPECT_EQ(row->width, 2u * overworld_commands);
    VornPlan plan;
    // A negative, a zero and the largest positive entry show that sign and byte order survive the
    // build: -4 has to come back from the bytes FF FC.
    plan.overworld_command_table = {-4, 0, 32767};
    std::vector<uint8_t> m = discbuild_vorn_module(plan);
    // The image starts at the module's address, so the difference is the table's index in the
    // built bytes.
    const uint32_t at = overworld_command_table - vorn_module_address;
    // The three entries take bytes at to at + 5; a shorter image must end the test before the loop
    // indexes past it.
    ASSERT_GT(m.size(), at + 6);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1])), plan.overworld_command_table[i]) << i;
    const uint32_t handlers[] = {overworld_next_voice_at, overworld_last_voice_at, overworld_resume_voices_at};
    const std::array<int16_t, 3> d = vorn_default_overworld_command_table();
    for (size_t i = 0; i < 3; i++) {
        // Each entry is a signed distance from the base. Sign extension followed by unsigned
        // wraparound lets it point backwards: -4 becomes 0xFFFFFFFC, which lands 4 below the base.
        EXPECT_EQ(overworld_command_base + uint32_t(int32_t(d[i])), handlers[i]) << i;
        EXPECT_TRUE(label_declared(get_help_instruction_labels, handlers[i]));
    }
}

TEST(OverworldModuleData, TheHotspotsKeepToTheLimits) {
    const std::array<VornHotspot, 16> spots = vorn_default_hotspots();
    const std::array<uint32_t, 16> labels = vorn_default_hotspot_labels();
    for (size_t i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        const VornHotspot& h = spots[i];
        EXPECT_LT(h.area, world_areas);
        EXPECT_EQ(h.label_width % 4, 0);
        EXPECT_LE(uint32_t(h.label_width) * h.label_height, label_slot);
        EXPECT_LE(h.label_x + h.label_width, int(map_row_bytes));
        EXPECT_LE(h.label_y + h.label_height, int(map_rows));
        // Label n fills bytes n * label_slot up to (n + 1) * label_slot, so the end of its slot
        // has to fit, not just the start.
        EXPECT_LE((labels[i] + 1) * label_slot, label_area_bytes);
    }
    EXPECT_GE(vorn_default_help_voice_list().size(), 1u);
    EXPECT_LE(vorn_default_help_voice_list().size(), 26u);
}

}  // namespace
