// The map cells: reading one over the flat array, the block_info
// classification of every cell code (with the hero's rules for cells 3 and
// 12), and the row and column writers and restorers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/playfield/map_cells.h"
#include "tests/game/playfield_support.h"

namespace {

// The map's 96 * 60 = 5760 cells end at 0x201680, well below 0x210000, so a write to the enemy
// record or the save area cannot change a cell by accident.
constexpr uint32_t map_at = 0x200000;
constexpr uint32_t map_width = 96;
constexpr uint32_t map_rows = 60;
constexpr uint32_t map_end = map_at + map_width * map_rows;
constexpr uint32_t enemy_record = 0x210000;
constexpr uint32_t save_area = 0x211000;

// Cells next to each other, in the row or in the column, get different values: one step in x adds
// 37 and one row adds 96 * 37, which is 224 modulo 256. A routine that is off by one cell or one
// row therefore shows up in the comparisons.
uint8_t pattern(uint32_t i) { return uint8_t(i * 37 + 11); }

// Each test starts from a map filled with the pattern and then overwrites just the cells it cares
// about. Any other cell may happen to hold a real cell code, so a test that depends on its
// neighbours must set them too.
class MapCells : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        pf_map = map_at;
        pf_map_width = map_width;
        for (uint32_t i = 0; i < map_width * map_rows; i++) write8(map_at + i, pattern(i));
    }
    // The width here is the fixed 96, not pf_map_width. Tests that switch to 288 have to work out
    // their addresses by hand.
    static uint32_t cell_at(uint32_t x, uint32_t y) { return map_at + y * map_width + x; }
    static std::vector<uint8_t> bytes(uint32_t at, uint32_t n) {
        std::vector<uint8_t> b;
        for (uint32_t i = 0; i < n; i++) b.push_back(read8(at + i));
        return b;
    }
    // A snapshot of the whole map, taken before a write and compared after the restore, also
    // catches damage outside the written run.
    static std::vector<uint8_t> map_bytes() { return bytes(map_at, map_width * map_rows); }
};

// ---- reading a cell ----------------------------------------------------------------

TEST_F(MapCells, ACellIsReadOverTheFlatArrayAndZeroExtended) {
    struct ReadCase {
        int32_t x, y;
        uint32_t index;   // into the map
    };
    // The indexes are written out by hand, so the expected cell does not depend on the arithmetic
    // under test. For (-1, 5) that is 5 * 96 - 1 = 479. There is no bounds check on x: the sum
    // simply lands in a neighbouring row.
    const ReadCase cases[] = {
        {0, 0, 0},
        {95, 0, 95},
        {10, 7, 7 * 96 + 10},
        {-1, 5, 5 * 96 - 1},   // x - 1 at column 0: the last cell of the row above
        {96, 5, 6 * 96},       // x + 1 at the last column: the first of the row below
        {0, 59, 59 * 96},
    };
    for (const ReadCase& k : cases) {
        SCOPED_TRACE(k.index);
        // 0xFE has its top bit set, so a sign-extending read would give 0xFFFFFFFE in D0 instead
        // of 0xFE.
        write8(map_at + k.index, 0xFE);
        LibCall c = call(old_get_sprite_block_at, {uint32_t(k.x), uint32_t(k.y)});
        EXPECT_EQ(D0, 0xFEu);
        EXPECT_EQ(A7, c.caller_sp);
        EXPECT_TRUE(changed_outside(c).empty());
        // Putting the pattern back leaves the next case with its own 0xFE as the only changed
        // cell.
        write8(map_at + k.index, pattern(k.index));
    }
    // The routine must take the row length from the variable. With 288 the cell is at 3 * 288 +
    // 200 = 1064; with a fixed 96 it would be 488, where the pattern holds 147 and not 7.
    pf_map_width = 288;   // a wide level's rows
    write8(map_at + 3 * 288 + 200, 7);
    call(old_get_sprite_block_at, {200, 3});
    EXPECT_EQ(D0, 7u);
}

// ---- block_info ---------------------------------------------------------------------

struct Field {
    // Offset of the field in the 32-byte record. A long takes four bytes there, a flag takes one.
    uint32_t offset;
    bool is_long;
};

// Four longs fill bytes 0 to 15 and the one-byte flags fill 16 to 30. Byte 31 belongs to no field.
constexpr Field slide_left{0, true}, slide_right{4, true}, ladder{8, true}, climbable{12, true};
constexpr Field step{16, false}, wall{17, false}, ground_14{18, false}, ground_31{19, false}, ground_8{20, false},
    ground_5{21, false}, marker{22, false}, hazard{23, false}, free_cell{24, false}, cell_74{25, false},
    ground{26, false}, cell_53{27, false}, cell_93{28, false}, cell_20{29, false}, exit_zone{30, false};

// The cell-code table: the fields each code sets in an enemy's record (the
// hero's differs for 3 only; 12 with no vetoing side cell sets exit_zone in
// both).
const std::map<uint32_t, std::vector<Field>>& cell_codes() {
    // An empty list is not the same as a missing code: 3 is listed with no fields and leaves an
    // enemy's record all zero, while a code that is not listed sets free_cell.
    static const std::map<uint32_t, std::vector<Field>> codes = {
        {1, {step, ground}},     {3, {}},           {5, {ground_5, ground}},   {8, {ground_8, ground}},
        {12, {exit_zone}},       {14, {ground_14, ground}},                    {20, {cell_20}},
        {25, {climbable}},       {28, {step, ground}},                         {31, {ground_31, ground}},
        {37, {wall, slide_left}}, {48, {ladder}},   {53, {cell_53}},           {57, {wall}},
        {74, {cell_74, step, ground}},              {77, {marker}},            {79, {marker}},
        {82, {hazard}},          {84, {marker}},    {86, {wall, slide_right}}, {89, {marker}},
        {91, {marker}},          {93, {cell_93}},   {94, {marker}},
    };
    return codes;
}

// Guest memory is big-endian, so a long holding 1 has its 1 in the last of its four bytes. Cell 37
// (wall and slide_left) gives a 1 at byte 17 and a 1 at byte 3, with zeros elsewhere up to byte
// 30.
std::vector<uint8_t> record_of(const std::vector<Field>& fields, uint8_t byte31) {
    std::vector<uint8_t> r(32, 0);
    for (const Field& f : fields) r[f.offset + (f.is_long ? 3 : 0)] = 1;
    r[31] = byte31;
    return r;
}

std::vector<Field> expected_fields(uint32_t cell, bool hero) {
    auto it = cell_codes().find(cell);
    if (it == cell_codes().end()) return {free_cell};
    // This has to come before the table's answer, which for 3 is the enemy's empty list.
    if (cell == 3 && hero) return {step, ground};
    return it->second;
}

TEST_F(MapCells, EveryCellCodeSetsItsFieldsInAClearedRecordAndByte31Stays) {
    std::vector<uint32_t> cells;
    for (const auto& [code, fields] : cell_codes()) cells.push_back(code);
    // Codes without an entry, several of them right beside a listed one (36 and 38 around 37, 92
    // and 95 around 93 and 94), plus 128 and 255, which would be negative if the byte were taken
    // as signed.
    for (uint32_t other : {0u, 2u, 4u, 13u, 36u, 38u, 92u, 95u, 128u, 255u}) cells.push_back(other);
    const uint32_t x = 40, y = 20;
    // The six side cells of (x, y) hold nothing that vetoes a 12.
    for (int32_t dy = -1; dy <= 1; dy++) {
        // The pattern could leave one of the vetoing codes beside the cell, and the hero's 12
        // would then come out empty.
        write8(cell_at(x - 1, y + dy), 0);
        write8(cell_at(x + 1, y + dy), 0);
    }
    for (bool hero : {false, true}) {
        const uint32_t record = hero ? uint32_t(hero_block_info.address()) : enemy_record;
        for (uint32_t cell : cells) {
            SCOPED_TRACE(testing::Message() << (hero ? "hero" : "enemy") << " on cell " << cell);
            // The fill runs from 0xC0 to 0xDF and has no zero and no 1 in it, so a byte that is
            // neither cleared nor set stands out. Byte 31 starts as 0xDF and must still be 0xDF
            // after the call.
            for (uint32_t i = 0; i < 32; i++) write8(record + i, uint8_t(0xC0 + i));   // an earlier call's flags
            write8(cell_at(x, y), uint8_t(cell));
            LibCall c = call(get_sprite_block_at, {x, y, record});
            EXPECT_EQ(bytes(record, 32), record_of(expected_fields(cell, hero), 0xC0 + 31));
            expect_kept(c);
            // The end of a range is exclusive: record + 31 is not in the allowed range, so a write
            // to byte 31 fails here as well.
            EXPECT_TRUE(changed_outside(c, {{record, record + 31}}).empty());
        }
    }
}

TEST_F(MapCells, TheHerosTwelveIsVetoedByA53_93_20Or3InAnyOfTheSixSideCells) {
    const uint32_t x = 30, y = 10;
    const uint32_t hero = uint32_t(hero_block_info.address());
    const int32_t sides[6][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}};
    auto clear_sides = [&] {
        for (const auto& s : sides) write8(cell_at(x + s[0], y + s[1]), 12);   // 12 on both sides: no veto
    };
    write8(cell_at(x, y), 12);
    clear_sides();
    std::vector<uint8_t> exit_only = record_of({exit_zone}, 0);
    // Byte 31 is not prepared in this test, so the comparisons here cover the first 31 bytes only.
    exit_only.pop_back();
    call(get_sprite_block_at, {x, y, hero});
    EXPECT_EQ(bytes(hero, 31), exit_only) << "12 on both sides";
    for (const auto& s : sides) {
        for (uint32_t veto : {53u, 93u, 20u, 3u}) {
            SCOPED_TRACE(testing::Message() << veto << " at (x" << s[0] << ", y" << s[1] << ")");
            clear_sides();
            write8(cell_at(x + s[0], y + s[1]), uint8_t(veto));
            // The fill makes the all-zero result meaningful: a vetoed 12 must still clear the
            // record, and it sets no field at all, not even free_cell.
            for (uint32_t i = 0; i < 31; i++) write8(hero + i, 0xAA);
            call(get_sprite_block_at, {x, y, hero});
            EXPECT_EQ(bytes(hero, 31), std::vector<uint8_t>(31, 0));
            // An enemy on the same cell is in an exit zone.
            call(get_sprite_block_at, {x, y, enemy_record});
            EXPECT_EQ(read8(enemy_record + 30), 1u);
        }
    }
    // Cells that only look alike do not veto, nor do the cells above and below.
    clear_sides();
    // 92 is one below the vetoing 93. The next three writes use real vetoing codes, but directly
    // above, directly below and two columns away, outside the six side cells.
    write8(cell_at(x + 1, y + 1), 92);
    write8(cell_at(x, y - 1), 93);
    write8(cell_at(x, y + 1), 53);
    write8(cell_at(x + 2, y), 20);
    call(get_sprite_block_at, {x, y, hero});
    EXPECT_EQ(read8(hero + 30), 1u);
    // At column 0 the left side cells are the last cells of the rows above.
    write8(cell_at(0, y), 12);
    for (int32_t dy = -1; dy <= 1; dy++) write8(cell_at(1, y + dy), 0);
    // For x = 0 the cell (x - 1, y + dy) is the byte before that row starts, which is column 95 of
    // row y + dy - 1. With y = 10 these are rows 8, 9 and 10.
    for (int32_t dy = -1; dy <= 1; dy++) write8(cell_at(95, y + dy - 1), 0);
    call(get_sprite_block_at, {0, y, hero});
    EXPECT_EQ(read8(hero + 30), 1u);
    write8(cell_at(95, y - 1), 93);   // (x - 1, y)
    call(get_sprite_block_at, {0, y, hero});
    EXPECT_EQ(bytes(hero, 31), std::vector<uint8_t>(31, 0));
}

TEST_F(MapCells, TheHeroIsKnownByTheAddressOfHisRecordOnly) {
    // A copy of the hero's slot pointer elsewhere is an enemy's record.
    write8(cell_at(5, 5), 3);
    // The slot table now names enemy_record as the hero's, yet cell 3 must still leave that record
    // empty. Only a record at hero_block_info's own address gets step and ground (bytes 16 and
    // 26).
    slot_block_info[0] = enemy_record;
    call(get_sprite_block_at, {5, 5, enemy_record});
    EXPECT_EQ(bytes(enemy_record, 31), std::vector<uint8_t>(31, 0));
    call(get_sprite_block_at, {5, 5, uint32_t(hero_block_info.address())});
    EXPECT_EQ(read8(hero_block_info.address() + 16), 1u);
    EXPECT_EQ(read8(hero_block_info.address() + 26), 1u);
}

// ---- writers and restorers -------------------------------------------------------------

TEST_F(MapCells, FiveCellsWrittenAndRestoredGiveTheMapBackByteForByte) {
    std::vector<uint8_t> before = map_bytes();
    // Eight bytes are marked but only five are saved, so the sixth still reading 0xEE shows that
    // the save stops at the count.
    for (uint32_t i = 0; i < 8; i++) write8(save_area + i, 0xEE);
    // From x = 94 the five cells are columns 94 and 95 of row 3 and columns 0 to 2 of row 4. The
    // value 0x139 is 256 + 57, and only 57 fits in a cell.
    LibCall w = call(write_sprite_blocks_at, {94, 3, 5, save_area, 0x139});   // the low byte: 57
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(read8(cell_at(94, 3) + i), 57u) << i;
        EXPECT_EQ(read8(save_area + i), before[3 * 96 + 94 + i]) << "saved before written " << i;
    }
    EXPECT_EQ(read8(save_area + 5), 0xEEu);
    expect_kept(w);
    EXPECT_TRUE(changed_outside(w, {{cell_at(94, 3), cell_at(94, 3) + 5}, {save_area, save_area + 5}}).empty())
        << "the row runs on into the next map row, nothing else";
    LibCall r = call(restore_sprite_blocks_at, {94, 3, 5, save_area});
    EXPECT_EQ(map_bytes(), before);
    expect_kept(r);
    EXPECT_TRUE(changed_outside(r, {{cell_at(94, 3), cell_at(94, 3) + 5}}).empty()) << "the save area is kept";
}

TEST_F(MapCells, OverlappingWritesRestoredInReverseOrderGiveTheMapBack) {
    std::vector<uint8_t> before = map_bytes();
    // Each write needs its own save area. The three runs overlap: the first row covers x 10 to 15,
    // the last one x 8 to 11, and the column crosses row 20 at x = 12.
    const uint32_t save_b = save_area + 0x100, save_c = save_area + 0x200;
    call(write_sprite_blocks_at, {10, 20, 6, save_area, 57});
    call(write_vert_blocks_at, {12, 18, 5, save_b, 86});   // crosses the row at (12, 20)
    call(write_sprite_blocks_at, {8, 20, 4, save_c, 1});
    EXPECT_EQ(read8(cell_at(8, 20)), 1u);
    EXPECT_EQ(read8(cell_at(11, 20)), 1u);
    EXPECT_EQ(read8(cell_at(12, 20)), 86u);
    EXPECT_EQ(read8(cell_at(13, 20)), 57u);
    EXPECT_EQ(read8(save_b + 2), 57u) << "the column saved the row's cell";
    // The last write must be undone first. Its save area holds 57 for x = 10 and 11, taken from
    // the first write; restored last, it would put those 57s back over the original cells.
    call(restore_sprite_blocks_at, {8, 20, 4, save_c});
    call(restore_vert_blocks_at, {12, 18, 5, save_b});
    call(restore_sprite_blocks_at, {10, 20, 6, save_area});
    EXPECT_EQ(map_bytes(), before);
}

TEST_F(MapCells, AColumnOf14ChangesTheCellsDownTheColumnWithTheMapWidthReadEachTime) {
    std::vector<uint8_t> before = map_bytes();
    LibCall w = call(write_vert_blocks_at, {7, 2, 14, save_area, 48});
    // This check is built by hand, so the stack space below the caller's A7 has to be allowed
    // explicitly along with the save area.
    std::vector<GuestRange> allowed = {{save_area, save_area + 14}, {w.before.a[7] - stack_scratch, w.before.a[7]}};
    for (uint32_t k = 0; k < 14; k++) {
        EXPECT_EQ(read8(cell_at(7, 2 + k)), 48u) << k;
        EXPECT_EQ(read8(save_area + k), before[(2 + k) * 96 + 7]) << k;
        // One single-byte range per row, so a write to a cell left or right of the column counts
        // as a stray change.
        allowed.push_back({cell_at(7, 2 + k), cell_at(7, 2 + k) + 1});
    }
    expect_changes_only(w.start, allowed);
    LibCall r = call(restore_vert_blocks_at, {7, 2, 14, save_area});
    EXPECT_EQ(map_bytes(), before);
    expect_kept(r);
    // With the new width the two cells are at offsets 583 and 871, one 288-cell row apart; a width
    // remembered from the earlier call would miss them.
    pf_map_width = 288;
    call(write_vert_blocks_at, {7, 2, 2, save_area, 48});
    EXPECT_EQ(read8(map_at + 2 * 288 + 7), 48u);
    EXPECT_EQ(read8(map_at + 3 * 288 + 7), 48u);
}

TEST_F(MapCells, ACountOfZeroChangesNeitherTheMapNorTheSaveArea) {
    // The count is signed. Taken as unsigned, -1 and 0x80000000 would run through billions of
    // cells instead of none.
    for (int32_t count : {0, -1, int32_t(0x80000000u)}) {
        SCOPED_TRACE(count);
        for (uint32_t entry : {write_sprite_blocks_at, write_vert_blocks_at}) {
            LibCall c = call(entry, {3, 4, uint32_t(count), save_area, 57});
            expect_kept(c);
            EXPECT_TRUE(changed_outside(c).empty());
        }
        for (uint32_t entry : {restore_sprite_blocks_at, restore_vert_blocks_at}) {
            LibCall c = call(entry, {3, 4, uint32_t(count), save_area});
            EXPECT_TRUE(changed_outside(c).empty());
        }
    }
}

}  // namespace
