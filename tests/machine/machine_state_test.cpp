#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/machine/machine_state.h"

class GuestMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
    }
};

TEST_F(GuestMemory, TopAddressBitsAreIgnored) {
    guest_write32(0x123456, 0xDEADBEEF);
    EXPECT_EQ(guest_read32(0xFF123456), 0xDEADBEEFu);
    EXPECT_EQ(guest_read16(0x80123458), 0xBEEFu);
    EXPECT_EQ(guest_read8(0x01123457), 0xADu);
    guest_write8(0xAB000010, 0x5A);
    EXPECT_EQ(guest_ram[0x10], 0x5A);
}

TEST_F(GuestMemory, AccessesAtTheTopRunIntoTheSpareBytes) {
    guest_write16(0xFFFFFF, 0x1234);
    EXPECT_EQ(guest_ram[0xFFFFFF], 0x12);
    EXPECT_EQ(guest_ram[0x1000000], 0x34);
    EXPECT_EQ(guest_ram[0], 0);
    guest_write32(0xFFFFFD, 0xA1B2C3D4);
    EXPECT_EQ(guest_read32(0xFFFFFD), 0xA1B2C3D4u);
    EXPECT_EQ(guest_ram[0x1000000], 0xD4);
    EXPECT_EQ(guest_read8(0), 0);
}

TEST_F(GuestMemory, BigEndianAtOddAddresses) {
    guest_write32(0x2001, 0x01020304);
    EXPECT_EQ(guest_ram[0x2001], 1);
    EXPECT_EQ(guest_ram[0x2004], 4);
    EXPECT_EQ(guest_read32(0x2001), 0x01020304u);
    EXPECT_EQ(guest_read16(0x2002), 0x0203u);
}

TEST_F(GuestMemory, BulkCopiesWrapAtSixteenMegabytes) {
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i + 1);
    // Starting 8 bytes below the top with the top address bits set: 8 bytes at
    // the top, the other 32 from address 0. Nothing lands in the spare bytes.
    guest_copy_in(0xFFFFFFF8, bytes.data(), bytes.size());
    EXPECT_EQ(guest_ram[0xFFFFF8], 1);
    EXPECT_EQ(guest_ram[0xFFFFFF], 8);
    EXPECT_EQ(guest_ram[0], 9);
    EXPECT_EQ(guest_ram[31], 40);
    for (int i = 0; i < 16; i++) EXPECT_EQ(guest_ram[guest_memory_size + i], 0) << i;

    std::vector<uint8_t> back(40);
    guest_copy_out(back.data(), 0x00FFFFF8, back.size());
    EXPECT_EQ(back, bytes);

    guest_fill(0xFFFFFC, 0xEE, 8);
    EXPECT_EQ(guest_ram[0xFFFFFC], 0xEE);
    EXPECT_EQ(guest_ram[3], 0xEE);
    EXPECT_EQ(guest_ram[4], 13);
}

TEST_F(GuestMemory, BulkCopyLongerThanGuestMemoryStaysInside) {
    std::vector<uint8_t> bytes(guest_memory_size + 100, 0x77);
    bytes.back() = 0x99;
    guest_copy_in(0x500000, bytes.data(), bytes.size());
    EXPECT_EQ(guest_ram[0x500000 + 99], 0x99);   // the last byte wrapped round once
    for (int i = 0; i < 16; i++) EXPECT_EQ(guest_ram[guest_memory_size + i], 0) << i;
}

TEST_F(GuestMemory, StatusRegisterPacking) {
    cpu.flag_x = 1;
    cpu.flag_z = 1;
    cpu.flag_c = 1;
    cpu.sr_system = 0x27;
    EXPECT_EQ(ccr_byte(), 0x15);
    EXPECT_EQ(status_register(), 0x2715);
    set_status_register(0xFFFF);
    EXPECT_EQ(cpu.sr_system, 0xA7);
    EXPECT_EQ(ccr_byte(), 0x1F);
    set_ccr_byte(0x0A);
    EXPECT_EQ(cpu.flag_x, 0);
    EXPECT_EQ(cpu.flag_n, 1);
    EXPECT_EQ(cpu.flag_z, 0);
    EXPECT_EQ(cpu.flag_v, 1);
    EXPECT_EQ(cpu.flag_c, 0);
}

TEST_F(GuestMemory, StateRecordLayout) {
    for (int i = 0; i < 8; i++) {
        cpu.d[i] = 0x11111111u * uint32_t(i);
        cpu.a[i] = 0xA0000000u + uint32_t(i);
    }
    cpu.pc = 0x123456;
    cpu.flag_x = 1;
    cpu.flag_v = 1;
    cpu.sr_system = 0x20;
    cpu.instruction_count = 0x0102030405060708;
    cpu.event_deadline = -2;
    cpu.yield_requested = 1;
    uint8_t record[cpu_record_size];
    std::memset(record, 0xCC, sizeof record);
    cpu_to_record(record);

    EXPECT_EQ(record[4], 0x11);                 // D1, little-endian
    EXPECT_EQ(record[32 + 7 * 4], 0x07);        // A7's low byte
    EXPECT_EQ(record[32 + 7 * 4 + 3], 0xA0);
    EXPECT_EQ(record[64], 0x56);
    EXPECT_EQ(record[66], 0x12);
    const uint8_t flags[6] = {1, 0, 0, 1, 0, 0x20};
    EXPECT_EQ(std::memcmp(record + 68, flags, 6), 0);
    for (int i = 74; i < 80; i++) EXPECT_EQ(record[i], 0) << i;
    EXPECT_EQ(record[80], 0x08);
    EXPECT_EQ(record[87], 0x01);
    EXPECT_EQ(record[88], 0xFE);
    EXPECT_EQ(record[95], 0xFF);
    EXPECT_EQ(record[96], 1);
    for (int i = 100; i < 104; i++) EXPECT_EQ(record[i], 0) << i;

    CpuState saved = cpu;
    cpu = CpuState{};
    cpu_from_record(record);
    EXPECT_EQ(std::memcmp(cpu.d, saved.d, sizeof cpu.d), 0);
    EXPECT_EQ(std::memcmp(cpu.a, saved.a, sizeof cpu.a), 0);
    EXPECT_EQ(cpu.pc, saved.pc);
    EXPECT_EQ(cpu.instruction_count, saved.instruction_count);
    EXPECT_EQ(cpu.event_deadline, saved.event_deadline);
    EXPECT_EQ(cpu.yield_requested, 1);
    EXPECT_EQ(ccr_byte(), 0x12);

    // A damaged record cannot put impossible values into the flags.
    record[69] = 0xFF;
    record[73] = 0xFF;
    cpu_from_record(record);
    EXPECT_EQ(cpu.flag_n, 1);
    EXPECT_EQ(cpu.sr_system, 0xA7);
}

// Which pages each kind of write marks, from clean flags.
TEST_F(GuestMemory, WritesMarkThePagesTheyTouch) {
    struct Case {
        const char* what;
        void (*write)();
        std::vector<uint32_t> pages;
    };
    const Case cases[] = {
        {"byte", [] { guest_write8(0x12345, 1); }, {0x12}},
        {"word inside a page", [] { guest_write16(0x2000, 1); }, {0x2}},
        {"word across pages", [] { guest_write16(0x2FFF, 1); }, {0x2, 0x3}},
        {"long across pages", [] { guest_write32(0x4FFE, 1); }, {0x4, 0x5}},
        {"top bits ignored", [] { guest_write32(0xFF006000, 1); }, {0x6}},
        {"long at the top", [] { guest_write32(0xFFFFFE, 1); }, {0xFFF, guest_page_count}},
        {"copy wrapping round", [] { uint8_t b[0x1002] = {}; guest_copy_in(0xFFFFFF, b, sizeof b); },
         {0xFFF, 0x0, 0x1}},
        {"fill of three pages", [] { guest_fill(0x7800, 0, 0x2000); }, {0x7, 0x8, 0x9}},
        {"empty copy", [] { guest_copy_in(0x9000, nullptr, 0); }, {}},
    };
    for (const Case& c : cases) {
        guest_clear_dirty_pages();
        c.write();
        std::vector<uint32_t> marked;
        for (uint32_t p = 0; p <= guest_page_count; p++)
            if (guest_dirty_pages[p]) marked.push_back(p);
        std::sort(marked.begin(), marked.end());
        std::vector<uint32_t> want = c.pages;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(marked, want) << c.what;
    }
}

TEST_F(GuestMemory, InitMarksEveryPageAndReadsMarkNone) {
    for (uint32_t p = 0; p < guest_page_count; p++) ASSERT_EQ(guest_dirty_pages[p], 1) << p;
    guest_clear_dirty_pages();
    (void)guest_read32(0x3000);
    uint8_t out[16];
    guest_copy_out(out, 0x5000, sizeof out);
    for (uint32_t p = 0; p <= guest_page_count; p++) EXPECT_EQ(guest_dirty_pages[p], 0) << p;
}

// Whatever was written, and however the marks were cleared since, a new
// initialisation leaves every byte zero, the spare bytes included.
TEST_F(GuestMemory, InitClearsEveryWrittenByte) {
    struct Case {
        const char* what;
        bool clear_marks;
    } cases[] = {{"marks kept", false}, {"marks cleared", true}};
    for (const Case& c : cases) {
        guest_write32(0x000000, 0x11223344);
        guest_write8(0x7FFFFF, 0x55);
        guest_write32(0xFFFFFE, 0x66778899);
        if (c.clear_marks) guest_clear_dirty_pages();
        guest_memory_init();
        EXPECT_TRUE(std::all_of(guest_ram, guest_ram + guest_ram_size, [](uint8_t b) { return b == 0; })) << c.what;
    }
}

// A copy taken and put back restores memory exactly, whether the marks showed
// every write in between or were cleared by someone else.
TEST_F(GuestMemory, CopyPutBackRestoresWhatWasTaken) {
    static uint8_t bytes[guest_ram_size];
    struct Case {
        const char* what;
        bool clear_before_take;   // writes before the take whose marks someone else cleared
        bool clear_before_put_back;
    } cases[] = {{"marks kept", false, false},
                 {"marks cleared before the take", true, false},
                 {"marks cleared before the put-back", false, true}};
    for (const Case& c : cases) {
        std::memset(bytes, 0, sizeof bytes);
        GuestMemoryCopy copy = {bytes, 0, false};
        guest_memory_init();
        guest_write32(0x1000, 0x01020304);
        guest_copy_take(copy);                // the first take: every page that differs
        guest_write32(0x2000, 0x05060708);    // between runs
        guest_write16(0xFFFFFF, 0x0910);      // the last byte and the first spare byte
        if (c.clear_before_take) guest_clear_dirty_pages();
        guest_copy_take(copy);
        for (uint32_t p = 0; p <= guest_page_count; p++) ASSERT_EQ(guest_dirty_pages[p], 0) << c.what << " page " << p;
        std::vector<uint8_t> taken(guest_ram, guest_ram + guest_ram_size);

        guest_write32(0x1000, 0xAAAAAAAA);   // what the put-back undoes
        guest_write32(0x2FFE, 0xBBBBBBBB);
        guest_fill(0x700000, 0xCC, 0x3000);
        guest_write8(0x1000000 + 5, 0xDD);    // a spare byte
        if (c.clear_before_put_back) guest_clear_dirty_pages();
        guest_copy_put_back(copy);
        EXPECT_TRUE(std::equal(taken.begin(), taken.end(), guest_ram)) << c.what;
        for (uint32_t p = 0; p <= guest_page_count; p++) ASSERT_EQ(guest_dirty_pages[p], 0) << c.what << " page " << p;

        // In step again: a page written now is put back from the copy too.
        guest_write8(0x2001, 0xEE);
        guest_copy_put_back(copy);
        EXPECT_EQ(guest_read32(0x2000), 0x05060708u) << c.what;
    }
}
