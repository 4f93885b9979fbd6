// The intro program's heap over kernel memory, and its CSD device lookup.
#include <gtest/gtest.h>

#include "game/lib/globals.h"
#include "game/lib/heap.h"
#include "game/routines.h"
#include "game/lib/c_library.h"
#include "tests/bumper/bumper_support.h"

namespace {

// Exercises the intro program's allocator, its release routine and its CSD device-name lookup in
// guest memory. The helpers pass the argument in D0, check that the other registers survive, and
// walk the heap's own linked records, so tests can compare tags, unit counts and areas with the
// layout they expect. One test runs the game library's lib_malloc beside it to compare block
// headers. The CSD tests look devices up by type and index, and also run the line scan alone
// against the game library's.
class BumperHeap : public BumperTest {
  protected:
    uint32_t alloc(uint32_t size) {
        D0 = size;
        BumperCall r = call(bumper_alloc_at);
        expect_kept_but_d0(r);
        return D0;
    }
    void free_block(uint32_t address) {
        D0 = address;
        BumperCall r = call(bumper_free_at);
        expect_kept_but_d0(r);
    }
    // The free blocks of the circle after the head record: {address, units}.
    std::vector<std::pair<uint32_t, uint32_t>> free_blocks() {
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
        const uint32_t head = bumper_heap_base.address();
        // The list is circular, so the walk ends on meeting the head again; the limit of 64 stops
        // it if a broken link never leads back.
        for (uint32_t b = guest_read32(head); b != head && blocks.size() < 64; b = guest_read32(b))
            blocks.push_back({b, guest_read32(b + 4)});
        return blocks;
    }
    std::vector<uint32_t> areas() {
        std::vector<uint32_t> list;
        // Unlike the free list, this one ends in a zero link, and each area's first long points to
        // the next.
        for (uint32_t a = bumper_heap_areas; a != 0 && list.size() < 64; a = guest_read32(a)) list.push_back(a);
        return list;
    }
};

TEST_F(BumperHeap, ZeroBytesGiveZeroAndTouchNothing) {
    D0 = 0;
    BumperCall r = call(bumper_alloc_at);
    EXPECT_EQ(D0, 0u);
    // With no permitted ranges given, a change anywhere in the compared memory fails.
    EXPECT_TRUE(changed_outside(r).empty());
}

TEST_F(BumperHeap, TheFirstAllocationGrowsByAnAreaAndCutsFromItsTop) {
    const uint32_t p = alloc(1);
    ASSERT_NE(p, 0u);
    // An 8-byte header sits below the returned address: the tag at -8 and the block's length in
    // units of 8 bytes at -4.
    EXPECT_EQ(guest_read32(p - 8), clib_block_tag);
    EXPECT_EQ(guest_read32(p - 4), 2u) << "1 byte takes 2 units with the header";
    ASSERT_EQ(areas().size(), 1u);
    const uint32_t area = areas()[0];
    const uint32_t area_units = guest_read32(area + 4);
    EXPECT_GE(area_units, uint32_t(bumper_heap_grow_units));
    // The block starts at p - 8 and is 2 units, or 16 bytes, long, so its end must meet the end of
    // the area.
    EXPECT_EQ(p - 8 + 16, area + 8 * area_units) << "cut from the top";
    ASSERT_EQ(free_blocks().size(), 1u);
    // One unit goes to the area's own header and two to the block, which leaves area_units - 3,
    // starting 8 bytes into the area.
    EXPECT_EQ(free_blocks()[0], (std::pair<uint32_t, uint32_t>{area + 8, area_units - 3}));
}

TEST_F(BumperHeap, FreeingTheOnlyBlockReturnsItsArea) {
    const uint32_t p = alloc(100);
    ASSERT_NE(p, 0u);
    free_block(p);
    EXPECT_TRUE(areas().empty());
    EXPECT_TRUE(free_blocks().empty());
    // With no free block left, the search cursor has to rest on the head record and not on memory
    // that has been given back.
    EXPECT_EQ(uint32_t(bumper_heap_freep), bumper_heap_base.address());
}

TEST_F(BumperHeap, NeighboursMergeIntoOneBlockAndStrangersAreIgnored) {
    // Each 24-byte request takes (24 + 15) / 8 = 4 units. a, b and c adjoin in falling order above
    // the remaining free block, and keep stays allocated so that the area cannot be returned.
    const uint32_t keep = alloc(24), a = alloc(24), b = alloc(24), c = alloc(24);   // downwards from the top
    ASSERT_TRUE(a && b && c && keep);
    const auto before = free_blocks();
    // Not from bumper_alloc: no tag below it; odd; zero.
    for (uint32_t stranger : {bumper_text + 16, b + 1, 0u}) {
        D0 = stranger;
        BumperCall r = call(bumper_free_at);
        EXPECT_TRUE(changed_outside(r).empty()) << std::hex << stranger;
    }
    // This order covers the ways of merging: b is freed between two allocated neighbours, a then
    // joins b from above, and c closes the gap between them and the free block below.
    free_block(b);
    free_block(a);
    free_block(c);
    const auto after = free_blocks();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, before[0].second + 3 * 4) << "all three blocks joined the free block";
    EXPECT_EQ(areas().size(), 1u) << "the area still holds an allocation";
}

TEST_F(BumperHeap, TheKernelsRefusalGivesZero) {
    bumper_heap_unit_size = 0x00400000;   // 32 MiB per area: more than the guest has
    const auto free_before = free_blocks();
    EXPECT_EQ(alloc(16), 0u);
    // The error code is read from the low word of the long.
    EXPECT_EQ(uint32_t(bumper_errno) & 0xFFFF, E_MemFul);
    EXPECT_TRUE(areas().empty());
}

// Both libraries' allocations carry the one header: the tag and (s + 15) / 8 units.
TEST_F(BumperHeap, BothLibrariesWriteTheSameBlockHeader) {
    constexpr uint32_t game_a5 = 0x060000;
    // The sizes straddle a rounding step: 8 bytes give 23 / 8 = 2 units and 9 give 24 / 8 = 3,
    // while 1000 give 126.
    for (uint32_t size : {1u, 7u, 8u, 9u, 100u, 1000u}) {
        const uint32_t p = alloc(size);
        ASSERT_NE(p, 0u);
        // The game library runs with its own A5, so the intro program's value is saved here and
        // must be back before the next alloc.
        const uint32_t saved_a5 = A5;
        A5 = game_a5;
        expected_a5 = game_a5;
        // lib_malloc needs these heap globals in place, so they are set by hand before each call.
        guest_write32(heap_base.address(), heap_arena.address());
        heap_release_cursor = uint32_t(heap_areas.address() + 8 * 31);
        heap_release_min = 512;
        run_twice(lib_malloc_at, {.args = {size}, .twice = true, .host = {host_stream(save_drivers)}});
        const uint32_t q = D0;
        // Restored ahead of the ASSERT, which leaves the test at once when it fails.
        A5 = saved_a5;
        ASSERT_NE(q, 0u) << size;
        EXPECT_EQ(guest_read32(q - 8), guest_read32(p - 8)) << size;
        EXPECT_EQ(guest_read32(q - 4), guest_read32(p - 4)) << size;
        EXPECT_EQ(guest_read32(p - 4), clib_units_for(size)) << size;
    }
}

class BumperCsd : public BumperTest {};

TEST_F(BumperCsd, LookupsInTheRuntimesCsdFile) {
    struct Case {
        uint32_t type, index;
        const char* name;   // null: 0
    };
    // The index counts from 1 among records of one type, so 0 finds nothing, nor does 2 for type
    // 3. In the type 0 line the name field is empty, and the scan runs on to the next colon, which
    // gives a name that itself starts with a colon.
    const Case cases[] = {{3, 1, "/vid"}, {3, 2, nullptr}, {5, 1, "/ptr"}, {6, 1, "CDDRIVE"},
                          {7, 1, nullptr}, {0, 1, ":RV=\"1.1\""}, {3, 0, nullptr}};
    for (const Case& c : cases) {
        compare_kernel = false;   // NVR file positions live outside the kernel's record
        D0 = c.type;
        D1 = c.index;
        BumperCall r = call(bumper_csd_devname_at, {}, false);
        if (c.name) {
            ASSERT_NE(D0, 0u) << c.type << "," << c.index;
            // Both failure values are ruled out before cstr follows D0 as an address.
            ASSERT_NE(D0, 0xFFFFFFFFu);
            EXPECT_EQ(cstr(D0), c.name);
        } else {
            EXPECT_EQ(D0, 0u) << c.type << "," << c.index;
        }
        expect_kept_but_d0(r, {1});
    }
}

TEST_F(BumperCsd, TheFieldScanStaysInsideTheLineBuffer) {
    // There is no colon in over 300 characters, so the scan has to stop at the buffer's end and
    // report nothing.
    write_host_file("csd", "3" + std::string(300, 'x') + "\r");
    D0 = 3;
    D1 = 1;
    call(bumper_csd_devname_at, {}, false);
    EXPECT_EQ(D0, 0u);
    // A field needs a colon on both sides; with one only, the result is 0 again.
    write_host_file("csd", "3:only one mark\r");
    D0 = 3;
    D1 = 1;
    call(bumper_csd_devname_at, {}, false);
    EXPECT_EQ(D0, 0u);
}

TEST_F(BumperCsd, TheFieldScanAgreesWithTheGameLibrarysOnEveryRuntimeLine) {
    // The last line goes further than the others, with a two-digit type and a return ahead of its
    // closing colon.
    const char* lines[] = {"0::RV=\"1.1\":\r", "1:/cd:SP#27:\r", "3:/vid:PL#2:LI=\"525\":TV:\r", "6:CDDRIVE:SK#3:\r",
                           "8:MONITOR:LI=\"525\":\r", "12:a:b\r:\r"};
    for (const char* line : lines) {
        put(bumper_text, line);
        D0 = bumper_text;
        call(bumper_csd_field_at);
        const std::string bumper = D0 ? cstr(D0) : "<none>";
        // Written afresh, so that the second scan does not depend on what the first one left in
        // the line.
        put(bumper_text, line);
        run_twice(csd_name_field_at, {.args = {bumper_text}, .twice = true, .host = {}});
        EXPECT_EQ(bumper, cstr(D0)) << line;
    }
}

TEST_F(BumperCsd, AMissingFileGivesZeroWithTheOpensError) {
    put(bumper_text, "/nvr/nofile");
    bumper_csd_path_name = bumper_text;
    // The file must be absent for the open to fail; an earlier run could have left one behind.
    std::filesystem::remove(host_file("nofile"));
    D0 = 3;
    D1 = 1;
    call(bumper_csd_devname_at, {}, false);
    EXPECT_EQ(D0, 0u);
    EXPECT_NE(uint32_t(bumper_errno) & 0xFFFF, 0u);
}

}  // namespace
