// pack_bits and unpack_bits on the format's vectors, with a table of
// upper-case letters so that the lower-case raw characters stand outside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/overworld/name_packing.h"
#include "tests/game/save_support.h"

namespace {

constexpr uint32_t table_at = text_area + 0x800;
constexpr uint32_t source_at = text_area;
constexpr uint32_t destination_at = text_area + 0x200;

class NamePacking : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        put(table_at, letters);
    }
    // Fourteen entries, T0 to T13: two more than the packer searches, so M (T12) and N (T13) can
    // test that limit.
    const std::string letters = "ABCDEFGHIJKLMN";
};

struct PackCase {
    const char* name;
    std::string text;
    std::vector<uint8_t> packed;
};

TEST_F(NamePacking, PacksTheFormatsVectorsAndUnpacksThemBack) {
    // At width 4, Tn is written as code n + 2, so A is 2 and L (T11) is 13. Code 0 opens a raw run
    // of 8-bit groups, a "more follow" bit and then 7 character bits: 0x61 0x62 gives 0, E1, 62.
    // Code 1 precedes one full 8-bit character. The output is one byte longer than its whole bytes
    // of codes, with unused bits 0: "AB" fills 0x23 exactly and still gains 0x00, while "ABC" ends
    // in 0x40.
    const std::vector<PackCase> cases = {
        {"T0", "A", {0x20}},
        {"T0 T1: a whole 0 byte after the boundary", "AB", {0x23, 0x00}},
        {"T0 T1 T2", "ABC", {0x23, 0x40}},
        {"T11", "L", {0xD0}},
        {"T12 is not searched", "M", {0x04, 0xD0}},
        {"one raw character", "\x61", {0x06, 0x10}},
        {"a raw run of two", "\x61\x62", {0x0E, 0x16, 0x20}},
        {"a high character", "\xC1", {0x1C, 0x10}},
        {"table, high, table", "A\xC1" "B", {0x21, 0xC1, 0x30}},
        {"a high character ends the run", "\x61\xC1\x62", {0x06, 0x11, 0xC1, 0x06, 0x20}},
        {"a 0 byte travels raw", std::string("A\0B", 3), {0x20, 0x00, 0x30}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_pack(c.text, letters), c.packed);   // the model agrees with the format
        put(source_at, c.text);
        // The filler has to go in before the snapshot, or it would itself count as a change made
        // by the packer.
        guest_fill(destination_at, 0xEE, 16);
        GuestSnapshot before = take_snapshot();
        LibCall r = run(pack_bits_at, {source_at, destination_at, uint32_t(c.text.size()), table_at, 4});
        EXPECT_EQ(D0, c.packed.size());
        EXPECT_EQ(guest_bytes(destination_at, c.packed.size()), c.packed);
        expect_kept(r);
        expect_changes_only(before, {{destination_at, destination_at + uint32_t(c.packed.size())},
                                     {r.caller_sp - stack_scratch, r.caller_sp}});

        guest_fill(buffer_at, 0xEE, 64);
        run(unpack_bits_at, {destination_at, buffer_at, uint32_t(c.packed.size()), table_at, 4});
        EXPECT_EQ(D0, c.text.size());
        EXPECT_EQ(get(buffer_at, c.text.size()), c.text);
        // The filler survives right after the text: the unpacker writes no terminator, and the
        // padding bits yield no extra character.
        EXPECT_EQ(guest_read8(buffer_at + uint32_t(c.text.size())), 0xEE);
    }
}

TEST_F(NamePacking, TheLowestTableEntryWins) {
    // A stands at both T0 and T5; a match on the later one would give code 7 and the byte 0x70
    // instead of 0x20.
    put(table_at, "AxxxxAGHIJKLMN");
    put(source_at, "A");
    run(pack_bits_at, {source_at, destination_at, 1, table_at, 4});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(guest_read8(destination_at), 0x20);
}

TEST_F(NamePacking, CountZeroAndWideCodesDoNothing) {
    // 0xFFFFFFFF is -1 as a signed count. The packer still answers 1 for these counts although it
    // writes nothing, so its result alone doesn't prove that a byte was stored.
    for (uint32_t count : {0u, 0xFFFFFFFFu})
        for (uint32_t n : {4u, 8u}) {
            put(source_at, "AB");
            guest_fill(destination_at, 0xEE, 4);
            run(pack_bits_at, {source_at, destination_at, count, table_at, n});
            EXPECT_EQ(D0, 1u);
            EXPECT_EQ(guest_read8(destination_at), 0xEE);
            run(unpack_bits_at, {destination_at, buffer_at, count, table_at, n});
            EXPECT_EQ(D0, 0u);
        }
    // Here the count is valid, so the width of 8 alone has to stop the packer.
    put(source_at, "AB");
    guest_fill(destination_at, 0xEE, 4);
    run(pack_bits_at, {source_at, destination_at, 2, table_at, 8});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(guest_read8(destination_at), 0xEE);
}

struct UnpackCase {
    const char* name;
    std::vector<uint8_t> packed;
    // Packed bytes offered to the unpacker, which may be fewer than the vector holds.
    uint32_t count;
    std::string text;
};

TEST_F(NamePacking, UnpacksCodesThePackerNeverWritesAndStopsShort) {
    // Codes 14 and 15 reach T12 and T13, which the packer would write raw. An item whose bits run
    // out is dropped: in 0E 10 the first raw character is complete, but its successor has only 4
    // of 8 bits left.
    const std::vector<UnpackCase> cases = {
        {"code 15 is T13", {0xF0}, 1, "N"},
        {"code 14 is T12", {0xE0}, 1, "M"},
        {"a run that wants a second byte", {0x0E, 0x10}, 2, "\x61"},
        {"bytes beyond the count are not read", {0x23, 0x45}, 1, "AB"},
        {"a high character cut off", {0x1C}, 1, ""},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        put_bytes(source_at, c.packed);
        run(unpack_bits_at, {source_at, buffer_at, c.count, table_at, 4});
        EXPECT_EQ(D0, c.text.size());
        EXPECT_EQ(get(buffer_at, c.text.size()), c.text);
    }
}

// A stored name that unpacks to more characters than its 32-byte area holds.
TEST_F(NamePacking, UnpackingStopsAt31Characters) {
    put_bytes(source_at, std::vector<uint8_t>(20, 0x22));   // 40 codes of T0
    guest_fill(buffer_at, 0xEE, 64);
    run(unpack_bits_at, {source_at, buffer_at, 20, table_at, 4});
    EXPECT_EQ(D0, 31u);
    EXPECT_EQ(get(buffer_at, 31), std::string(31, 'A'));
    // The 32nd byte stays untouched, so a name cut at the limit gets no terminator from the
    // unpacker.
    EXPECT_EQ(guest_read8(buffer_at + 31), 0xEE);
}

TEST_F(NamePacking, TheMeasureMatchesWhatThePackerWrites) {
    // The measure takes no destination and is checked against the model, which the vectors above
    // tie to the packer. The raw run of three needs 4 + 3 * 8 = 28 bits, hence 3 whole bytes plus
    // one.
    for (const std::string text : {"A", "AB", "\x61\x62\x63", "gloamhold save1", "\xC1\xC2\x61", ""}) {
        put(source_at, text);
        EXPECT_EQ(packed_length(source_at, uint32_t(text.size()), table_at, 4), model_pack(text, letters).size())
            << text;
    }
}

}  // namespace
