// Consistency of the game's global table (game/lib/globals.def).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using i16 = std::int16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// Global is one scalar and Array a run of equal elements, both lying below A5. Thunk is a jump
// table entry above A5 that carries no data size.
enum class Form { Global, Array, Thunk };

struct Row {
    Form form;
    const char* name;
    int offset;
    int elem_size;   // 0 for a thunk
    bool is_signed;
    int count;       // 1 for a scalar, 0 for a thunk
};

// Each entry of globals.def becomes one row here, in the order it is written there, so the sorting
// test checks the order of the def file itself. The name is stringized, which lets find_row look
// it up as text. The macros are undefined after the include so that their names are free again
// when globals.h is included below.
const Row kRows[] = {
#define QV_GLOBAL(name, offset, type) \
    {Form::Global, #name, offset, static_cast<int>(sizeof(type)), std::is_signed_v<type>, 1},
#define QV_ARRAY(name, offset, type, count) \
    {Form::Array, #name, offset, static_cast<int>(sizeof(type)), std::is_signed_v<type>, count},
#define QV_THUNK(name, offset) {Form::Thunk, #name, offset, 0, false, 0},
#include "game/lib/globals.def"
#undef QV_GLOBAL
#undef QV_ARRAY
#undef QV_THUNK
};

// Equal to the offset of combat_state in the hand-checked rows. A row placed lower fails
// OffsetsLieInTheirArea until this constant is moved down with it.
constexpr int kLowestOffset = -14208;
constexpr int kFirstThunk = 34;  // A5 + 34 + 8k
constexpr int kThunkStride = 8;

// First offset past the row's data. For slot_x that is -8158 + 4 * 21 = -8074. A thunk has size
// and count 0, so the result is its own offset.
int extent_end(const Row& r) { return r.offset + r.elem_size * r.count; }

// Compares text, not pointers, and returns the first match, which NamesAreUnique makes the only
// one. The result points into kRows and stays valid for the whole run; nullptr means there is no
// such row.
const Row* find_row(const std::string& name) {
    for (const Row& r : kRows) {
        if (name == r.name) return &r;
    }
    return nullptr;
}

TEST(GlobalsTable, SortedByOffset) {
    for (std::size_t i = 1; i < std::size(kRows); ++i) {
        // Equal offsets are accepted because a table and a scalar naming its first element may
        // start at the same byte.
        EXPECT_LE(kRows[i - 1].offset, kRows[i].offset)
            << kRows[i - 1].name << " before " << kRows[i].name;
    }
}

TEST(GlobalsTable, NamesAreUnique) {
    std::set<std::string> seen;
    for (const Row& r : kRows) {
        EXPECT_TRUE(seen.insert(r.name).second) << "duplicate name " << r.name;
    }
}

TEST(GlobalsTable, NoTwoScalarsShareAnOffset) {
    std::set<int> seen;
    for (const Row& r : kRows) {
        // Arrays are left out since one may share its start with a scalar inside it; only two
        // scalars at one offset would be two names for the same place.
        if (r.form != Form::Global) continue;
        EXPECT_TRUE(seen.insert(r.offset).second)
            << r.name << " shares offset " << r.offset << " with another scalar";
    }
}

TEST(GlobalsTable, OffsetsLieInTheirArea) {
    for (const Row& r : kRows) {
        if (r.form == Form::Thunk) {
            EXPECT_GT(r.offset, 0) << r.name;
        } else {
            EXPECT_GE(r.offset, kLowestOffset) << r.name;
            EXPECT_LE(r.offset, -1) << r.name;
            // With a count of 0 the extent would be empty, and the checks built on extent_end
            // would say nothing about the row.
            EXPECT_GE(r.count, 1) << r.name;
        }
    }
}

TEST(GlobalsTable, DataStaysBelowA5) {
    for (const Row& r : kRows) {
        if (r.form == Form::Thunk) continue;
        // An end of 0 is allowed, since the last byte is then at A5-1. The offset alone is not
        // enough: a long at -2 starts below A5 but ends at +2.
        EXPECT_LE(extent_end(r), 0) << r.name << " reaches A5+" << extent_end(r);
    }
}

TEST(GlobalsTable, WordAndLongDataIsEvenAligned) {
    // The 68000 faults on word and long accesses at odd addresses; A5 is even.
    for (const Row& r : kRows) {
        if (r.form == Form::Thunk || r.elem_size == 1) continue;
        // The remainder of a negative odd offset is -1 in C++, so the comparison has to be with 0
        // and not with 1.
        EXPECT_EQ(r.offset % 2, 0) << r.name << " at " << r.offset;
    }
}

TEST(GlobalsTable, ThunksSitOnTheJumpTableGrid) {
    int thunks = 0;
    for (const Row& r : kRows) {
        if (r.form != Form::Thunk) continue;
        ++thunks;
        // The grid check alone would accept 26, since 26 - 34 = -8 is also a multiple of 8. On the
        // grid, jt_signal_handler is entry 29: 34 + 8 * 29 = 266.
        EXPECT_GE(r.offset, kFirstThunk) << r.name;
        EXPECT_EQ((r.offset - kFirstThunk) % kThunkStride, 0) << r.name << " at A5+" << r.offset;
    }
    // Without this the test would pass on a table that has no thunks at all.
    EXPECT_GT(thunks, 0);
}

TEST(GlobalsTable, OverlapsAreWholeFieldsOfAnotherRow) {
    // Two rows may share bytes only when one holds the other whole: an element of a table,
    // a field of a record, or a named part of a wider scalar.
    std::vector<const Row*> data;
    for (const Row& r : kRows) {
        if (r.form != Form::Thunk) data.push_back(&r);
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        for (std::size_t j = i + 1; j < data.size(); ++j) {
            const Row& a = *data[i];
            const Row& b = *data[j];
            // Extents are half open, so rows that merely touch, one ending at -8074 and the next
            // starting there, do not overlap.
            if (extent_end(a) <= b.offset || extent_end(b) <= a.offset) continue;
            // Two longs at -8 and -6 end at -4 and -2: they share two bytes but neither holds the
            // other, so the pair fails. Identical extents satisfy both conditions.
            const bool a_holds_b = a.offset <= b.offset && extent_end(b) <= extent_end(a);
            const bool b_holds_a = b.offset <= a.offset && extent_end(a) <= extent_end(b);
            EXPECT_TRUE(a_holds_b || b_holds_a) << a.name << " overlaps " << b.name;
        }
    }
}

// Values written out by hand, independent of globals.def, so that a wrong type or offset there
// cannot agree with itself.
struct Expected {
    const char* name;
    Form form;
    int offset;
    int elem_size;
    bool is_signed;
    int count;
};

TEST(GlobalsTable, HandCheckedRows) {
    const Expected cases[] = {
        {"hero_idle_frames", Form::Global, -7690, 4, false, 1},
        {"lib_errno", Form::Global, -2724, 4, false, 1},
        {"intercept_handler", Form::Global, -356, 4, false, 1},
        {"attenuation_level", Form::Global, -7812, 1, false, 1},
        {"rubies", Form::Global, -11120, 2, false, 1},
        {"pf_scroll_x", Form::Global, -9364, 4, true, 1},
        {"map_scroll_x", Form::Global, -11238, 4, true, 1},
        {"glove_timer", Form::Global, -7822, 4, false, 1},
        {"stick_direction", Form::Global, -7590, 4, false, 1},
        {"slot_x", Form::Array, -8158, 4, true, 21},
        {"combat_state", Form::Array, -14208, 1, false, 21},
        {"item_quantity", Form::Array, -11162, 2, false, 26},
        {"hotspots", Form::Array, -13688, 1, false, 288},
        {"jt_signal_handler", Form::Thunk, 266, 0, false, 0},
        {"jt_fork", Form::Thunk, 1810, 0, false, 0},
    };
    for (const Expected& e : cases) {
        const Row* r = find_row(e.name);
        // Must be an assertion that ends the test, because r is dereferenced on the following
        // lines.
        ASSERT_NE(r, nullptr) << e.name;
        EXPECT_EQ(r->form, e.form) << e.name;
        EXPECT_EQ(r->offset, e.offset) << e.name;
        EXPECT_EQ(r->elem_size, e.elem_size) << e.name;
        EXPECT_EQ(r->is_signed, e.is_signed) << e.name;
        EXPECT_EQ(r->count, e.count) << e.name;
    }
}

TEST(GlobalsTable, SecondNamesOfAnOffsetAreNotRows) {
    // Offsets known by two names keep one row; the other name stays a comment.
    const char* const second_names[] = {
        "map_pointer_x", "map_pointer_y", "saved_pointer_x", "saved_pointer_y",
        "saved_map_x",   "saved_map_y",   "map_pos_x",       "map_pos_y",
        "jump_stick_record", "slot_alt_macro", "slot_alt_base", "icon_save_area",
        "item_names",    "perm_tool_places", "power_glove_countdown", "glove_flash_count",
    };
    for (const char* name : second_names) {
        EXPECT_EQ(find_row(name), nullptr) << name;
    }
    // These two are separate rows four bytes apart, not two names of one offset, so both must be
    // found.
    const Row* height_cells = find_row("pf_height_cells");
    const Row* map_height = find_row("pf_map_height");
    ASSERT_NE(height_cells, nullptr);
    ASSERT_NE(map_height, nullptr);
    EXPECT_EQ(height_cells->offset, -5432);
    EXPECT_EQ(map_height->offset, -5436);
}

}  // namespace

// The accessors generated from the table address guest memory from A5.
#include "game/lib/globals.h"

TEST(GlobalsAccessors, NamesReachTheirGuestBytes) {
    guest_memory_init();
    cpu = CpuState{};
    // The accessors work out their addresses from A5, so it has to be set before any of them is
    // used.
    cpu.a[5] = 0x150000;
    // The second increment has to read back what the first one stored. A result of 2 also relies
    // on the counter being zero after guest_memory_init.
    hero_idle_frames += 1;
    hero_idle_frames += 1;
    EXPECT_EQ(guest_read32(0x150000 - 7690), 2u);
    // Element 3 of a table of longs lies 3 * 4 = 12 bytes in, and -5 is stored as 0xFFFFFFFB.
    slot_x[3] = -5;
    EXPECT_EQ(guest_read32(0x150000 - 8158 + 12), 0xFFFFFFFBu);
    lib_errno = 0x00DD00D8;
    EXPECT_EQ(guest_read32(0x150000 - 2724), 0x00DD00D8u);
    EXPECT_EQ(jt_signal_handler.address(), 0x150000u + 266);
}

// Table indices follow the word-index rule of (d8,An,Dn.W): the low word of
// index × size, sign-extended.
TEST(GlobalsAccessors, TableIndicesAreWordIndices) {
    guest_memory_init();
    cpu = CpuState{};
    cpu.a[5] = 0x150000;
    const uint32_t base = 0x150000 - 8158;   // slot_x, longs
    struct Case {
        uint32_t index;
        uint32_t address;
    };
    // The product is cut to 16 bits before the sign is taken: 0xFFFFFFFF * 4 ends in 0xFFFC, which
    // is -4, and 0x00010002 * 4 = 0x40008 leaves 8.
    const Case cases[] = {
        {0, base},
        {20, base + 80},
        {0xFFFFFFFFu, base - 4},          // -1
        {0x00010002u, base + 8},          // the upper word of the index is not used
        {0x4000u, base},                  // 0x4000 × 4 wraps to word 0
        {0x2000u, base - 0x8000},         // 0x8000 is negative as a word
    };
    for (const Case& c : cases) EXPECT_EQ(slot_x.element_address(c.index), c.address) << std::hex << c.index;
    // Writing follows the same rule as element_address: no bounds check steps in, and the value
    // lands in the long just before the table.
    slot_x[0xFFFFFFFFu] = 7;
    EXPECT_EQ(guest_read32(base - 4), 7u);
}
