// Item quantities, rubies and the experience flags; the number field.
#include <gtest/gtest.h>

#include <string>

#include "game/items/number_format.h"
#include "game/items/perm_tools.h"
#include "game/items/quantities.h"
#include "game/lib/initial_data.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

using Quantities = ItemsTest;

TEST_F(Quantities, TheNewGameSetsTwentySevenWordsFromTheInitialBytesAndClearsEveryFlag) {
    // The values pass 127 and wrap at 256, for instance 200 + 19 * 3 = 257 becomes 1. Bytes of 128
    // and more show that they are widened without a sign.
    for (uint32_t i = 0; i < 27; i++) initial_quantities[i] = uint8_t(200 + i * 3);
    // 0xBEEF has a nonzero high byte, so a routine that stored just the low byte would be caught,
    // and word 27 shows that the copy stops after shield.
    for (uint32_t i = 0; i < 28; i++) item_quantity[i] = 0xBEEF;   // the word after shield too
    // No index below 32 equals 0xA5, so every byte starts nonzero and the clearing is visible in
    // each.
    for (uint32_t i = 0; i < 32; i++) experiences[i] = uint8_t(0xA5 ^ i);
    LibCall c = call(initial_item_quantity_at, {});
    for (uint32_t i = 0; i < 26; i++) EXPECT_EQ(item_quantity[i], uint16_t(uint8_t(200 + i * 3))) << i;
    EXPECT_EQ(shield, uint16_t(uint8_t(200 + 26 * 3)));
    EXPECT_EQ(item_quantity[27], 0xBEEF);
    EXPECT_EQ(flag_bytes(), std::vector<uint8_t>(32, 0));
    expect_kept(c);
    // The 54 bytes are the 27 words, the last being shield, which lies directly behind the 26 item
    // counts.
    EXPECT_TRUE(changed_outside_data(c, {bytes_of(item_quantity, 54), bytes_of(experiences, 32)}).empty());
}

TEST_F(Quantities, TheSyntheticModuleGivesTheStartingQuantitiesToolsAndFlags) {
    const std::vector<uint8_t> stream = vorn_default_initial_data();
    // The packed stream has to be in guest memory before the unpack runs, and the unpack before
    // initial_item_quantity, which takes its bytes from the unpacked initial_quantities.
    for (size_t i = 0; i < stream.size(); i++) guest_write8(initial_data_stream_at + uint32_t(i), stream[i]);
    run_once(unpack_initial_data_at);
    // Set after the unpack, so that the zero flags found below can come from the new game routine
    // and not from the unpacked data.
    for (uint32_t i = 0; i < 32; i++) experiences[i] = 0xFF;
    call(initial_item_quantity_at, {});
    const std::array<uint8_t, 27> q = vorn_default_initial_quantities();
    for (uint32_t i = 0; i < 27; i++) EXPECT_EQ(item_quantity[i], q[i]) << i;
    EXPECT_EQ(flag_bytes(), std::vector<uint8_t>(32, 0));
    const std::vector<VornPermTool> tools = vorn_default_perm_tools();
    // The loop indexes tools by t, so a shorter list must end the test here.
    ASSERT_EQ(tools.size(), perm_tool_count);
    for (uint32_t t = 0; t < perm_tool_count; t++) {
        const uint32_t at = perm_tools.address() + perm_tool_size * t;
        EXPECT_EQ(guest_read8(at + perm_tool_image), tools[t].image) << t;
        EXPECT_EQ(guest_read8(at + perm_tool_playfield), tools[t].playfield) << t;
        // Positions are signed words; reading them unsigned would turn a negative coordinate into
        // a large positive one.
        EXPECT_EQ(int16_t(guest_read16(at + perm_tool_x)), tools[t].x) << t;
        EXPECT_EQ(int16_t(guest_read16(at + perm_tool_y)), tools[t].y) << t;
    }
    for (const char* name : {"initial_quantities", "perm_tools", "experiences"}) {
        const VornManifestRow* row = vorn_manifest_row(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->kind, vorn_global);
    }
    // The offsets are compared with those of the native declarations, since the module builder and
    // the game must agree on where each table lies.
    EXPECT_EQ(vorn_manifest_row("initial_quantities")->where, initial_quantities.offset);
    EXPECT_EQ(vorn_manifest_row("perm_tools")->where, perm_tools.offset);
    EXPECT_EQ(vorn_manifest_row("experiences")->where, experiences.offset);
}

// The item names: the module's texts at their image addresses, got_texts
// pointing at them after the unpack, each line of printable characters; the
// door and hit switches clear.
TEST_F(Quantities, TheSyntheticModuleGivesEachItemItsTwoNameLines) {
    const VornManifestRow* row = vorn_manifest_row("got_texts");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, vorn_global);
    EXPECT_EQ(row->where, got_texts.offset);
    // Each of the 26 items has two four-byte text pointers, 8 bytes together: item n has its first
    // line at 8 * n and its second at 8 * n + 4.
    EXPECT_EQ(row->width, 8u * 26);
    const VornManifestRow* texts = vorn_manifest_row("item_name_texts");
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->where, int64_t(vorn_item_names_address));

    const std::vector<uint8_t> module = discbuild_vorn_module(VornPlan{});
    // The whole module goes to its image address, because the unpacked pointers are absolute and
    // refer to texts inside it.
    for (size_t i = 0; i < module.size(); i++) guest_write8(vorn_module_address + uint32_t(i), module[i]);
    // Both switches are raised before the unpack, so finding them at 0 afterwards proves that the
    // unpack wrote them.
    all_unlocked = 1;
    undying_flag = 1;
    run_once(unpack_initial_data_at);
    // The module's switches start clear: doors lock and hits can kill.
    EXPECT_EQ(uint32_t(all_unlocked), 0u);
    EXPECT_EQ(uint32_t(undying_flag), 0u);
    for (const char* name : {"all_unlocked", "undying_flag"}) EXPECT_NE(vorn_manifest_row(name), nullptr) << name;
    const std::array<VornItemName, 26> names = vorn_default_item_names();
    const std::vector<uint32_t> at = vorn_item_name_addresses(names);
    // Two addresses for each of 26 items make 52; the one extra entry is checked against the end
    // of the space set aside for the names.
    ASSERT_EQ(at.size(), 53u);
    EXPECT_LE(at.back(), vorn_item_names_end);
    auto text_at = [](uint32_t address) {
        std::string t;
        // The limit of 32 characters keeps a text without its closing zero from running on through
        // memory.
        for (uint32_t k = 0; k < 32 && guest_read8(address + k) != 0; k++) t += char(guest_read8(address + k));
        return t;
    };
    for (uint32_t n = 0; n < 26; n++) {
        SCOPED_TRACE(n);
        const uint32_t first = guest_read32(got_texts.element_address(8 * n));
        const uint32_t second = guest_read32(got_texts.element_address(8 * n + 4));
        EXPECT_EQ(first, at[2 * n]);
        EXPECT_EQ(second, at[2 * n + 1]);
        EXPECT_FALSE(names[n].first.empty());
        EXPECT_EQ(text_at(first), names[n].first);
        EXPECT_EQ(text_at(second), names[n].second);
        for (char c : names[n].first + names[n].second) {
            // The cast matters where char is signed: a byte of 128 or more would otherwise compare
            // as negative.
            EXPECT_GE(uint8_t(c), 32);
            EXPECT_LT(uint8_t(c), 128);
        }
    }
    // No table the native code reads lies among the texts.
    for (uint32_t i = 0; i < vorn_manifest_count; i++) {
        const VornManifestRow& r = vorn_manifest[i];
        if (r.kind != vorn_image_address || std::string(r.name) == "item_name_texts") continue;
        SCOPED_TRACE(r.name);
        // Two ranges stay apart when one ends at or before the start of the other. Rows of other
        // kinds are skipped, as their where is not an image address.
        EXPECT_TRUE(r.where + int64_t(r.width) <= int64_t(vorn_item_names_address) ||
                    r.where >= int64_t(vorn_item_names_end));
    }
}

TEST_F(Quantities, UseItemSpendsOneOrAnswersZeroWithoutChange) {
    struct Case {
        uint32_t item;
        uint16_t before, after;
        uint32_t result;
    };
    // The count is an unsigned word, so 0xFFFF is a stock that drops to 0xFFFE and not an empty
    // one. Items 0 and 25 are the two ends of the table.
    for (const Case& k : {Case{7, 0, 0, 0}, Case{7, 1, 0, 1}, Case{19, 99, 98, 1}, Case{0, 0xFFFF, 0xFFFE, 1},
                          Case{25, 0, 0, 0}}) {
        SCOPED_TRACE(k.item);
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 5;
        item_quantity[k.item] = k.before;
        LibCall c = call(use_item_at, {k.item});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(item_quantity[k.item], k.after);
        expect_kept(c);
        // The two bytes of the item's own word may change and nothing else outside the permitted
        // data, which also guards the neighbouring counts.
        EXPECT_TRUE(changed_outside_data(c, {{item_quantity.element_address(k.item),
                                              item_quantity.element_address(k.item) + 2}}).empty());
    }
}

TEST_F(Quantities, UseRubiesPaysWhatIsThereOrRaisesTheSign) {
    struct Case {
        uint16_t rubies;
        uint32_t price;
        uint32_t result;
        uint16_t after;
        uint8_t sign;
    };
    // The purse is unsigned while the price is signed: 40000 rubies still pay 39999 and leave 1,
    // and a price of -1 is met by 3 rubies and leaves 4. A price one above the purse takes nothing
    // and raises the sign.
    for (const Case& k : {Case{10, 0, 1, 10, 0}, Case{10, 10, 1, 0, 0}, Case{10, 11, 0, 10, 1}, Case{999, 5, 1, 994, 0},
                          Case{0, 0, 1, 0, 0}, Case{3, uint32_t(-1), 1, 4, 0}, Case{40000, 39999, 1, 1, 0}}) {
        SCOPED_TRACE(k.price);
        rubies = k.rubies;
        rubies_sign_pending = 0;
        LibCall c = call(use_rubies_at, {k.price});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(rubies, k.after);
        EXPECT_EQ(rubies_sign_pending, k.sign);
        expect_kept(c);
    }
    // A sign already raised stays raised.
    rubies = 2;
    rubies_sign_pending = 1;
    call(use_rubies_at, {3});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(rubies_sign_pending, 1);
}

TEST_F(Quantities, FlagsAreBitsOfTheirByteAndCheckAnswersTheBitValue) {
    clear_flags();
    // Flags 7 and 8 lie on either side of a byte border, and 0 and 255 are the ends of the 32
    // bytes. Flag 133 is bit 5 of byte 16, since 133 = 16 * 8 + 5.
    for (uint32_t n : {7u, 8u, 0u, 255u, 133u}) {
        SCOPED_TRACE(n);
        LibCall c = call(check_experience_at, {n});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        c = call(mark_experience_at, {n});
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c, {{experiences.element_address(n / 8),
                                              experiences.element_address(n / 8) + 1}}).empty());
        call(check_experience_at, {n});
        // The answer is the bit in its place and not 1, so for flag 133 it is 32. Callers have to
        // test for nonzero.
        EXPECT_EQ(D0, 1u << (n % 8));
    }
    EXPECT_EQ(experiences[0], 0x81);   // flags 0 and 7
    EXPECT_EQ(experiences[1], 0x01);   // flag 8
    EXPECT_EQ(experiences[16], 0x20);  // flag 133
    EXPECT_EQ(experiences[31], 0x80);  // flag 255
    // Marking twice is marking once; unmarking a clear flag changes nothing.
    std::vector<uint8_t> before = flag_bytes();
    call(mark_experience_at, {7});
    EXPECT_EQ(flag_bytes(), before);
    call(unmark_experience_at, {9});
    EXPECT_EQ(flag_bytes(), before);
    // Byte 0 holds 0x81 at this point; taking out flag 7 must leave flag 0, hence 0x01.
    LibCall c = call(unmark_experience_at, {7});
    expect_kept(c);
    EXPECT_EQ(experiences[0], 0x01);
    call(check_experience_at, {7});
    EXPECT_EQ(D0, 0u);
}

TEST_F(Quantities, AnAreaEntryClearsFlags95To126Only) {
    for (uint8_t entered : {0, 1}) {
        SCOPED_TRACE(int(entered));
        for (uint32_t i = 0; i < 32; i++) experiences[i] = 0xFF;
        pf_entered_from_map = entered;
        LibCall c = call(clear_area_experiences_at, {});
        expect_kept(c);
        // Every flag is looked at singly because the range does not end on byte borders: 95 is bit
        // 7 of byte 11 and 126 is bit 6 of byte 15, so 94 and 127 share bytes with cleared flags
        // and must survive. When the area was not entered from the map nothing is cleared.
        for (uint32_t n = 0; n < 256; n++) EXPECT_EQ(flag(n), entered == 0 || n < 95 || n > 126) << n;
        EXPECT_TRUE(changed_outside_data(c, {bytes_of(experiences, 32)}).empty());
    }
}

// The number tests share one helper that formats into a marked buffer, checks the closing zero and
// the bytes around the field, and hands back the text for comparison.
class NumberFormat : public ItemsTest {
  protected:
    std::string format(uint32_t width, int32_t value) {
        const uint32_t buffer = text_area;
        // The eight marks leave one behind the terminator for widths up to 6. For width 3 the zero
        // belongs at byte 3 and the mark at byte 4 must still be there.
        for (uint32_t i = 0; i < 8; i++) guest_write8(buffer + i, '#');
        LibCall c = call(my_sprintf_at, {buffer, width, uint32_t(value)});
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c, {{buffer, buffer + width + 1}}).empty());
        EXPECT_EQ(guest_read8(buffer + width), 0);
        EXPECT_EQ(guest_read8(buffer + width + 1), '#');
        return get(buffer, width);
    }
};

TEST_F(NumberFormat, FieldsAreRightAlignedWithBlanksAndTheLastDigitKept) {
    struct Case {
        uint32_t width;
        int32_t value;
        const char* text;
    };
    // Negative values print as 0. A value too large for its field is not cut: the first place
    // takes the whole remaining quotient as '0' plus that number, so 1000 in three places starts
    // with '0' + 10, which is ':', and 1234 with '0' + 12, which is '<'. Width 0 writes just the
    // closing zero.
    for (const Case& k : {Case{3, 7, "  7"}, Case{3, 40, " 40"}, Case{3, 0, "  0"}, Case{3, 999, "999"},
                          Case{3, 105, "105"}, Case{2, 99, "99"}, Case{2, 5, " 5"}, Case{2, 0, " 0"},
                          Case{1, 9, "9"}, Case{1, 0, "0"}, Case{0, 123, ""}, Case{3, -5, "  0"},
                          Case{2, -100, " 0"}, Case{1, -1, "0"}, Case{3, 1000, ":00"}, Case{2, 100, ":0"},
                          Case{3, 1234, "<34"}}) {
        SCOPED_TRACE(std::to_string(k.width) + " " + std::to_string(k.value));
        EXPECT_EQ(format(k.width, k.value), k.text);
    }
}

}  // namespace
