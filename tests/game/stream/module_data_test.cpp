// The synthetic main module carries what the audio routines read from the
// module image and its initial data.
#include <gtest/gtest.h>

#include "game/lib/globals.h"
#include "game/stream/streamed_music.h"
#include "tools/discbuild/vorn_module.h"

namespace {

TEST(StreamModuleData, TheBuilderAuthorsTheMusicSignalTable) {
    const VornManifestRow* row = vorn_manifest_row("music_signal_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, vorn_image_address);
    EXPECT_EQ(row->where, int64_t(ac_signal_table_at));
    EXPECT_EQ(row->width, 4u);
    // The second table differs from the default and holds a negative entry, so a builder that
    // ignored the plan or lost a sign would fail.
    for (const std::array<int16_t, 2>& table : {vorn_default_music_signal_table(), std::array<int16_t, 2>{-7, 300}}) {
        VornPlan plan;
        plan.music_signal_table = table;
        std::vector<uint8_t> m = discbuild_vorn_module(plan);
        // The table's address is a guest address, while the vector begins at vorn_module_address,
        // so the difference is the index into the image.
        uint32_t at = ac_signal_table_at - vorn_module_address;
        ASSERT_GT(m.size(), at + 4);
        // Entries are stored high byte first: -7 lies as FF F9, and the cast to int16_t brings the
        // sign back.
        for (size_t i = 0; i < 2; i++)
            EXPECT_EQ(int16_t(uint16_t(m[at + 2 * i] << 8 | m[at + 2 * i + 1])), table[i]) << i;
    }
    // 305 ends the piece, 306 moves the ring.
    EXPECT_EQ(vorn_default_music_signal_table()[0], ac_music_end_offset);
    EXPECT_EQ(vorn_default_music_signal_table()[1], ac_music_buffer_offset);
}

TEST(StreamModuleData, TheAudioTablesAreGlobalsOfTheStreamAndFitTheirBuffers) {
    struct Global {
        const char* name;
        int32_t offset;
        uint32_t width;
    };
    // The offsets come from the globals themselves, so moving one without its manifest row fails
    // here.
    const Global globals[] = {{"bit_masks", bit_masks.offset, 32},
                              {"music_file_name", music_file_name.offset, 12},
                              {"sound_to_effect", sound_to_effect.offset, 16},
                              {"effect_lengths", effect_lengths.offset, 6},
                              {"effect_block_offsets", effect_block_offsets.offset, 28}};
    for (const Global& g : globals) {
        const VornManifestRow* row = vorn_manifest_row(g.name);
        ASSERT_NE(row, nullptr) << g.name;
        EXPECT_EQ(row->kind, vorn_global);
        EXPECT_EQ(row->where, g.offset);
        EXPECT_EQ(row->width, g.width);
    }
    // The field is 12 bytes wide, so 11 characters leave at least one byte over.
    EXPECT_LE(vorn_default_music_file_name().size(), 11u);
    for (uint8_t e : vorn_default_sound_to_effect()) EXPECT_LT(e, 6);
    // Effects 0, 1, 2, 3 and 5 share 32,768 bytes from effects_buf_a; 4 has 11,862 bytes.
    std::array<uint8_t, 6> l = vorn_default_effect_lengths();
    // 32,768 bytes hold 14 whole blocks of 2304 (32,256 bytes); a sum of 15 would need 34,560.
    EXPECT_LE((l[0] + l[1] + l[2] + l[3] + l[5]) * 2304, 32768);
    // Five blocks take 11,520 bytes; a sixth would run past the end with 13,824.
    EXPECT_LE(l[4] * 2304, 11862);
}

}  // namespace
