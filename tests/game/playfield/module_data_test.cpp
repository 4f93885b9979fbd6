// The synthetic main module carries the help's command table where
// retrieve_help_state reads it, leading to its six handlers.
#include <gtest/gtest.h>

#include "game/playfield/pointer_input.h"
#include "tools/discbuild/vorn_module.h"

namespace {

TEST(PlayfieldModuleData, TheBuilderAuthorsTheHelpCommandTable) {
    const VornManifestRow* row = vorn_manifest_row("help_command_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, vorn_image_address);
    EXPECT_EQ(row->where, int64_t(help_command_table_at));
    EXPECT_EQ(row->width, 2u * help_commands);
    // The second table holds values unlike the defaults, including both ends of the 16-bit range,
    // so the builder must copy the plan's entries with their sign and not write fixed ones.
    for (const std::array<int16_t, 6>& table :
         {vorn_default_help_command_table(), std::array<int16_t, 6>{-2, 0, 1000, -32768, 32767, 6}}) {
        VornPlan plan;
        plan.help_command_table = table;
        std::vector<uint8_t> m = discbuild_vorn_module(plan);
        // The module is a byte vector starting at vorn_module_address, so a guest address becomes
        // an index by subtraction. The assertion after it keeps the twelve bytes read below inside
        // the vector.
        uint32_t at = help_command_table_at - vorn_module_address;
        ASSERT_GT(m.size(), at + 12);
        for (size_t i = 0; i < 6; i++)
            EXPECT_EQ(int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1])), table[i]) << i;
    }
    // The default entries lead to the handlers in command order.
    const uint32_t handlers[] = {help_next_voice_at, help_last_voice_at, help_resume_voices_at,
                                 help_sword_at,      help_turn_hero_at,  help_rubies_sign_at};
    const std::array<int16_t, 6> d = vorn_default_help_command_table();
    // An entry is a signed 16-bit distance from help_command_base. It is sign-extended before the
    // addition, so a negative entry would lead to a handler below the base.
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(help_command_base + uint32_t(int32_t(d[i])), handlers[i]) << i;
    for (uint32_t handler : handlers) EXPECT_TRUE(label_declared(retrieve_help_state_labels, handler));
}

TEST(PlayfieldModuleData, TheSyntheticHelpScriptEndsAndItsIdleScriptIsTheEndCode) {
    std::vector<uint8_t> script = vorn_default_help_script();
    ASSERT_FALSE(script.empty());
    EXPECT_LE(script.size(), 250u);
    // The script needs the end code as its last byte because playback stops at that code, not at a
    // length. The idle script begins with it, so switching there ends the help at the next step.
    EXPECT_EQ(script.back(), help_end_code);
    EXPECT_EQ(vorn_default_help_script_idle()[0], help_end_code);
    EXPECT_EQ(vorn_default_demo_record().size(), 54u);
    EXPECT_LE(vorn_default_death_text().size(), 9u) << "ten bytes with the terminator";
}

}  // namespace
