// CSD readers over the kernel's CSD file.
#include <gtest/gtest.h>

#include "game/lib/csd.h"
#include "game/lib/heap.h"
#include "tests/game/lib_support.h"

namespace {

// Calls the CSD lookup routines as guest code and checks the value left in D0, the instruction
// count and the guest memory they changed. The tests start with whole lookups by device type and
// by name, then go down to the routines that split a colon-separated line, and end with the file
// removed. LibTest::SetUp has to run before the library's initial data is set, and arguments that
// are strings are first placed in guest memory by text.
class Csd : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        set_library_initial_data();
    }
    // The default address is reused, so a second call overwrites the first string; a test that
    // needs two strings at once passes its own addresses.
    uint32_t text(const std::string& s, uint32_t at = text_area + 0x100) {
        put(at, s);
        guest_write8(at + uint32_t(s.size()), 0);
        return at;
    }
};

TEST_F(Csd, DeviceNamesByTypeAndNumber) {
    struct Case {
        uint32_t type, n;
        const char* name;   // null: 0
    };
    const Case cases[] = {
        {3, 1, "/vid"}, {2, 1, "/ap"}, {8, 1, "MONITOR"}, {7, 1, nullptr}, {3, 2, nullptr}, {0, 1, ":RV=\"1.1\""},
    };
    for (const Case& k : cases) {
        LibCall c = call(csd_devname_at, {k.type, k.n});
        if (k.name) {
            ASSERT_NE(D0, 0u) << k.type;
            ASSERT_NE(D0, 0xFFFFFFFFu) << k.type;
            EXPECT_EQ(cstr(D0), k.name) << k.type;
            // The word 8 bytes before the string carries the heap's tag, so the name is returned
            // in a heap block and not inside a read buffer.
            EXPECT_EQ(guest_read32(D0 - 8), heap_tag);
        } else {
            EXPECT_EQ(D0, 0u) << k.type;
        }
        expect_kept(c);
        for (uint32_t p = 3; p < 16; p++) EXPECT_EQ(path_table[p].type, path_free) << "path " << p << " left open";
    }
}

TEST_F(Csd, WholeCostsWithAFreshHeap) {
    LibCall c = call(csd_devname_at, {3, 1});
    EXPECT_EQ(c.counts, 452);
    // Cleared again so that this count does not depend on blocks left by the previous lookup.
    heap_freep = 0;
    c = call(csd_devname_at, {2, 1});
    EXPECT_EQ(c.counts, 373);
    heap_freep = 0;
    uint32_t vid = text("/vid");
    c = call(csd_devparam_at, {vid});
    EXPECT_EQ(c.counts, 991);
}

TEST_F(Csd, ParameterTextByNameIgnoringCase) {
    for (const char* name : {"/vid", "/VID", "/Vid"}) {
        uint32_t n = text(name);
        LibCall c = call(csd_devparam_at, {n});
        ASSERT_NE(D0, 0u) << name;
        EXPECT_EQ(cstr(D0), "PL#2:LI=\"525\":TV:") << name;
        expect_kept(c);
    }
    // A prefix of "/vid" and a longer name that starts alike both miss: the whole field has to
    // match.
    for (const char* name : {"/vi", "/video"}) {
        uint32_t n = text(name);
        call(csd_devparam_at, {n});
        EXPECT_EQ(D0, 0u) << name;
    }
    LibCall c = call(csd_devparam_at, {0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 7);
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(Csd, FieldRoutines) {
    struct Eq {
        std::string name, field;
        uint32_t result;
        int64_t counts;   // own counts plus two lib_toupper per compared position
    };
    // A colon or a zero ends the field. lib_toupper costs 14 for a lower-case letter and 12 for a
    // capital, so "ab" against "AB:" is 48 + 21 + 52 = 121.
    const Eq cases[] = {
        {"", ":x", 1, 21},
        {"", "x", 0, 20},
        {"", "", 1, 18},
        {":", ":", 1, 27},
        {"ab", "AB:", 1, 24 * 2 + 21 + 2 * (14 + 12)},
        {"ab", "ac", 0, 24 + 36 + 2 * (14 + 14)},
        {"ab", "abc", 0, 24 * 2 + 20 + 2 * (14 + 14)},
    };
    for (const Eq& k : cases) {
        uint32_t n = text(k.name, text_area + 0x100), f = text(k.field, text_area + 0x200);
        LibCall c = call(csd_name_equal_at, {n, f});
        EXPECT_EQ(D0, k.result) << k.name << " " << k.field;
        EXPECT_EQ(c.counts, k.counts) << k.name << " " << k.field;
        expect_kept(c);
    }

    uint32_t line = text("3:/vid:PL#2:\r");
    LibCall c = call(csd_after_colon_at, {line});
    EXPECT_EQ(D0, line + 2);
    EXPECT_EQ(c.counts, 5 + 3 * 2);
    c = call(csd_line_rest_at, {line + 2});
    EXPECT_EQ(D0, line + 7);
    EXPECT_EQ(cstr(D0), "PL#2:");
    EXPECT_EQ(c.counts, 7 + 3 * 5 + 4 * 6);
    // The carriage return at offset 12 becomes the terminator, and no other byte may change.
    EXPECT_TRUE(changed_outside(c, {{line + 12, line + 13}}).empty());

    line = text("3:/vid:PL#2:\r");
    c = call(csd_name_field_at, {line});
    EXPECT_EQ(D0, line + 2);
    EXPECT_EQ(cstr(D0), "/vid");
    EXPECT_EQ(c.counts, 7 + 3 * 2 + 4 * 4);
    // A colon directly at the start of the field belongs to the name; the next one ends it.
    line = text("0::RV:\r");
    call(csd_name_field_at, {line});
    EXPECT_EQ(cstr(D0), ":RV");

    cpu.flag_c = 0;
    cpu.flag_z = 1;
    c = call(lib_set_carry_at, {});
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(cpu.flag_z, 1);
    EXPECT_EQ(c.counts, 2);
}

TEST_F(Csd, AMissingFileReadsNothing) {
    std::filesystem::remove(host_file("csd"));
    LibCall c = call(csd_devname_at, {3, 1});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 16 + 16);   // the readers' own and the failing lib_open's
    uint32_t vid = text("/vid");
    c = call(csd_devparam_at, {vid});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 16 + 16);
    EXPECT_TRUE(changed_outside(c, {{lib_errno.address(), lib_errno.address() + 4}}).empty());
}

}  // namespace
