// The builder's synthetic cdi_bumper: its header, what its manifest lists,
// the parameter data module behind it, and the intro file's header block as
// the intro program's own lookup reads it.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"
#include "tools/discbuild/bumper_module.h"

namespace {

// Builds the synthetic modules with discbuild_bumper_modules and checks them from their raw bytes.
// be32 reads big-endian longs with bounds checks and text_at reads zero-ended strings; with these
// the first test follows the header's offsets to the name, the initialised data and each manifest
// row, then steps past the program module to the data module. The second test copies an intro
// header block into guest memory and lets bumper_find_item search it with names taken from the
// built module.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
std::string text_at(const std::vector<uint8_t>& b, size_t at) {
    std::string s;
    while (at < b.size() && b[at] != 0) s += char(b[at++]);
    return s;
}

TEST(BumperModule, HeaderManifestAndTheDataModuleBehind) {
    const std::vector<uint8_t> m = discbuild_bumper_modules(BumperPlan{});
    ASSERT_GE(m.size(), 0x2c30u);
    EXPECT_EQ(be32(m, 0) >> 16, 0x4AFCu);
    // The size bounds the manifest checks and also tells where the next module starts.
    const uint32_t size = be32(m, 4);
    EXPECT_EQ(text_at(m, be32(m, 0x0C)), "cdi_bumper");
    EXPECT_EQ(be32(m, 0x30), bumper_exec_address - bumper_image_address_base);
    const uint32_t idata = be32(m, 0x40);
    EXPECT_EQ(be32(m, idata), 0u) << "the initialised data from the data area's start";
    const uint32_t idata_count = be32(m, idata + 4);
    EXPECT_EQ(idata_count, 1480u);
    for (uint32_t i = 0; i < bumper_manifest_count; i++) {
        const BumperManifestRow& row = bumper_manifest[i];
        // Rows of this kind hold absolute addresses, so the image base comes off to give an offset
        // into the module; other rows are offsets into the initialised data.
        if (row.kind == bumper_image_address) {
            const uint32_t at = row.where - bumper_image_address_base;
            // Width 0 marks a text row, which still needs at least one byte inside the module.
            ASSERT_LT(at + std::max(row.width, 1u), size) << row.name;
            ASSERT_LT(at, 0x2c30u) << row.name;
            if (row.width == 0) {
                EXPECT_FALSE(text_at(m, at).empty()) << row.name;
            }
        } else {
            EXPECT_LE(row.where + row.width, idata_count) << row.name;
        }
    }
    EXPECT_EQ(text_at(m, 0x1012), bumper_intro_file_name);
    // The data module, 4-byte aligned after the program module.
    const size_t p = (size + 3) & ~size_t(3);
    ASSERT_LT(p + 0x48, m.size());
    EXPECT_EQ(be32(m, p) >> 16, 0x4AFCu);
    // Offsets in the second module's header count from its own start, so p is added to each.
    EXPECT_EQ(text_at(m, p + be32(m, p + 0x0C)), bumper_default_params_name);
    EXPECT_EQ(m[p + 0x12], 4) << "a data module";
    EXPECT_GE(be32(m, p + 4), be32(m, p + 0x30) + 56) << "room for the record";
    ASSERT_NE(bumper_manifest_row("bumper_heap_base"), nullptr);
    EXPECT_EQ(bumper_manifest_row("no such row"), nullptr);
}

class BumperIntroHeader : public BumperTest {};

TEST_F(BumperIntroHeader, TheFourItemsAreFoundByTheModulesNames) {
    BumperIntroPlan plan;
    const std::vector<uint8_t> block = bumper_intro_header(plan);
    for (size_t i = 0; i < block.size(); i++) guest_write8(bumper_text + uint32_t(i), block[i]);
    const std::vector<uint8_t> m = discbuild_bumper_modules(BumperPlan{});
    const uint32_t names[4] = {0x0e101d, 0x0e1023, 0x0e1029, 0x0e1035};
    std::vector<uint32_t> found;
    for (uint32_t name : names) {
        // The name goes 0x1000 past the block's start so that it overwrites nothing being
        // searched.
        put(bumper_text + 0x1000, text_at(m, name - bumper_image_address_base));
        D0 = bumper_text;
        D1 = bumper_text + 0x1000;
        call(bumper_find_item_at);
        ASSERT_NE(D0, 0u) << std::hex << name;
        found.push_back(D0);
    }
    // Each result is the address of the item's data, so its first long is compared with the plan
    // the block was built from.
    EXPECT_EQ(guest_read32(found[0]), plan.colours);
    EXPECT_EQ(guest_read32(found[1]), bumper_intro_colour(0));
    EXPECT_EQ(guest_read32(found[2]), plan.frame_sizes[0]);
    EXPECT_EQ(guest_read32(found[3]), plan.frame_sizes.size());
}

}  // namespace
