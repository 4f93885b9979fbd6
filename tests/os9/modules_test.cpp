// The module directory, loading modules from the disc and placing the main module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "runtime/os9/calls.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

// The files the test disc holds, by exact name (the real reader ignores case).
static std::map<std::string, std::vector<uint8_t>>& disc_files() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}

static int read_test_disc(const char* name, uint32_t, uint8_t** buffer, uint32_t* size) {
    auto found = disc_files().find(name);
    if (found == disc_files().end()) return -1;
    *size = uint32_t(found->second.size());
    *buffer = new uint8_t[found->second.size() + 1];
    std::memcpy(*buffer, found->second.data(), found->second.size());
    return 0;
}

class Modules : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        disc_files().clear();
        module_file_reader = read_test_disc;
    }
};

// Two modules in one file, the second at the first's size rounded up to 4 bytes.
static std::vector<uint8_t> two_module_file(const std::string& first, const std::string& second) {
    ModulePlan a;
    a.name = first;
    a.size = 0x102;
    a.exec = 0x80;
    ModulePlan b;
    b.name = second;
    b.size = 0x100;
    b.type = 0x0401;   // a data module: its program tables are not looked at
    std::vector<uint8_t> bytes = module_image(a);
    bytes.resize(0x104, 0);
    std::vector<uint8_t> tail = module_image(b);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// A host stack left full of ones where register_modules keeps its buffers.
[[gnu::noinline]] static void dirty_the_stack() {
    volatile uint8_t junk[4096];
    for (size_t i = 0; i < sizeof junk; i++) junk[i] = 0xFF;
}

// The directory entry holds the name and zeros after it, whatever the host
// stack held: the entry is part of every saved state, which must be the same
// bytes from run to run.
TEST_F(Modules, TheEntryHoldsZerosAfterTheName) {
    ModulePlan m;
    m.name = "ab";
    m.type = 0x0401;
    write_module(0x0C0000, m);
    dirty_the_stack();
    ASSERT_NE(register_modules(0x0C0000, m.size), nullptr);
    EXPECT_STREQ(module_directory[0].name, "ab");
    for (size_t i = 2; i < sizeof module_directory[0].name; i++)
        EXPECT_EQ(module_directory[0].name[i], 0) << "byte " << i;
}

TEST_F(Modules, LinkFindsTheDirectoryEntryIgnoringCase) {
    ModulePlan m;
    m.name = "cdi_vorn";
    m.type = 0x0101;
    m.attributes = 0x8003;
    m.exec = 0x66;
    write_module(0x0C0000, m);
    ASSERT_NE(register_modules(0x0C0000, m.size), nullptr);
    put_string(0x5000, "CDI_VORN");
    A0 = 0x5000;
    D0 = 0xFFFFFFFF;
    D1 = 0xFFFFFFFF;
    LogCapture log;
    EXPECT_EQ(call(F_Link), return_pc);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(A1, 0x0C0066u);
    EXPECT_EQ(A2, 0x0C0000u);
    EXPECT_EQ(D0, 0x0101u);
    EXPECT_EQ(D1, 0x8003u);
    EXPECT_EQ(A0, 0x5000u);   // not advanced
    EXPECT_EQ(module_directory[0].link_count, 2u);
    EXPECT_NE(log.text().find("F$Link 'CDI_VORN' -> 0c0000"), std::string::npos) << log.text();

    put_string(0x5000, "cdi_bumper");

    A0 = 0x5000;   // F$Link never reads the disc
    disc_files()["cdi_bumper"] = module_image(m);
    call(F_Link);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1 & 0xFFFF, 221u);
    EXPECT_NE(log.text().find("F$Link 'cdi_bumper' failed"), std::string::npos) << log.text();
    EXPECT_EQ(module_count, 1);
}

TEST_F(Modules, LoadPlacesTheIntroAtItsFixedAddressAndRegistersEveryModule) {
    disc_files()["cdi_bumper"] = two_module_file("cdi_bumper", "bumper_data");
    put_string(0x5000, "/cd/cdi_bumper");
    A0 = 0x5000;
    LogCapture log;
    EXPECT_EQ(call(F_Load), return_pc);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(A2, 0x0E0000u);
    EXPECT_EQ(A1, 0x0E0080u);
    ASSERT_EQ(module_count, 2);
    EXPECT_STREQ(module_directory[0].name, "cdi_bumper");
    EXPECT_EQ(module_directory[0].size, 0x102u);
    EXPECT_STREQ(module_directory[1].name, "bumper_data");
    EXPECT_EQ(module_directory[1].address, 0x0E0104u);
    EXPECT_EQ(free_list.front().start, 0x140000u);   // the free list was not used
    for (const char* line : {"loaded module 'cdi_bumper' at 0e0000 size 102",
                             "loaded module 'bumper_data' at 0e0104 size 100", "F$Load '/cd/cdi_bumper' -> 0e0000"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();

    // A second load only adds a link.
    disc_files().clear();
    call(F_Load);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(module_count, 2);
    EXPECT_EQ(module_directory[0].link_count, 2u);
}

TEST_F(Modules, OtherFilesGoToFreeMemoryAndTheFirstModuleIsTheResult) {
    disc_files()["extras"] = two_module_file("first_one", "second_one");
    put_string(0x5000, "extras");
    A0 = 0x5000;
    call(F_Load);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(A2, 0x140000u);
    EXPECT_STREQ(find_module("FIRST_ONE")->name, "first_one");
    EXPECT_EQ(find_module("second_one")->address, 0x140104u);
    EXPECT_EQ(free_list.front().start, 0x140210u);
}

TEST_F(Modules, LoadOfAMissingFileFails) {
    put_string(0x5000, "/cd/nothing");
    A0 = 0x5000;
    D1 = 0xAAAA0000;
    LogCapture log;
    call(F_Load);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0xAAAA0000u | 216);
    EXPECT_NE(log.text().find("F$Load '/cd/nothing' failed"), std::string::npos) << log.text();
}

TEST_F(Modules, AFileWithoutMemoryIsNotPlaced) {
    free_list = {{0x140000, 0x100}};
    disc_files()["big"] = two_module_file("big", "bigger");
    LogCapture log;
    EXPECT_EQ(load_module("big"), nullptr);
    EXPECT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].size, 0x100u);
    EXPECT_NE(log.text().find("no memory for module file 'big' (204 bytes)"), std::string::npos) << log.text();
}

TEST_F(Modules, AFileWithoutAModuleGivesItsMemoryBack) {
    disc_files()["junk"] = std::vector<uint8_t>(0x80, 0x11);
    EXPECT_EQ(load_module("junk"), nullptr);
    ASSERT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].start, 0x140000u);
}

TEST_F(Modules, TheIntroIsRefusedWhereItWouldOverlapFreeMemoryOrAModule) {
    // Free memory given back below the main module.
    mem_free(0x0E0100, 0x100);
    disc_files()["cdi_bumper"] = two_module_file("cdi_bumper", "x");
    LogCapture log;
    EXPECT_EQ(load_module("cdi_bumper"), nullptr);
    EXPECT_NE(log.text().find("refused at 0e0000: it overlaps free memory"), std::string::npos) << log.text();
    EXPECT_EQ(guest_read16(0x0E0000), 0);   // nothing was copied

    free_list = {{0x140000, 0xDC0000}};
    ModulePlan m;
    m.name = "resident";
    write_module(0x0E0100, m);
    ASSERT_NE(register_modules(0x0E0100, m.size), nullptr);
    EXPECT_EQ(load_module("cdi_bumper"), nullptr);
    EXPECT_NE(log.text().find("it overlaps another module"), std::string::npos) << log.text();
}

TEST_F(Modules, TheWalkRefusesModulesThatDoNotFit) {
    struct Case {
        const char* what;
        void (*spoil)(uint32_t module);
        const char* fault;
    };
    const Case cases[] = {
        {"size below the walk's 48 bytes", [](uint32_t m) { guest_write32(m + 4, 0x20); },
         "its size is below the header's"},
        {"size past the file", [](uint32_t m) { guest_write32(m + 4, 0x400); }, "it extends past its file"},
        {"name outside", [](uint32_t m) { guest_write32(m + 0x0C, 0x300); }, "its name lies outside it"},
        {"entry outside", [](uint32_t m) { guest_write32(m + 0x30, 0x200); }, "its entry lies outside it"},
        {"initialised data past the end", [](uint32_t m) { guest_write32(m + 0x4C, 0x1000); },
         "its initialised data lies outside it"},
        {"initialised data beyond the data area", [](uint32_t m) { guest_write32(m + 0x48, 0x1901); },
         "its initialised data lies outside its data area"},
        {"table start outside", [](uint32_t m) { guest_write32(m + 0x44, 0x1FE); },
         "its relocation table lies outside it"},
        {"unterminated table", [](uint32_t m) { guest_fill(m + 0x50, 0x01, 0x1B0); },
         "its relocation table lies outside it"},
        {"relocation beyond the data area", [](uint32_t m) { guest_write16(m + 0x54, 0x1900); },
         "a relocation lies outside its data area"},
    };
    for (const Case& c : cases) {
        for (ModuleEntry& e : module_directory) e = ModuleEntry{};
        module_count = 0;
        ModulePlan m;
        m.name = "bad";
        m.code_refs = {0x10};
        m.mem = 0x1000;
        m.stack = 0x800;
        ModuleLayout layout = write_module(0x0C0000, m);
        ASSERT_EQ(layout.irefs, 0x50u);   // the cases above rely on this layout
        c.spoil(0x0C0000);
        LogCapture log;
        EXPECT_EQ(register_modules(0x0C0000, 0x200), nullptr) << c.what;
        EXPECT_EQ(module_count, 0) << c.what;
        EXPECT_NE(log.text().find(std::string("refused: ") + c.fault), std::string::npos)
            << c.what << "\n" << log.text();
    }
}

TEST_F(Modules, TheWalkStopsAtAMissingSyncCodeAndTheDirectoryHoldsSixteen) {
    ModulePlan m;
    for (int i = 0; i < 17; i++) {
        m.name = std::string("m").append(std::to_string(i));   // GCC 12 sees "m" + string as an overlapping copy
        write_module(0x0C0000 + 0x200 * uint32_t(i), m);
    }
    guest_write16(0x0C0000 + 0x200 * 5, 0x4AFD);
    EXPECT_NE(register_modules(0x0C0000, 0x200 * 17), nullptr);
    EXPECT_EQ(module_count, 5);
    register_modules(0x0C0000 + 0x200 * 6, 0x200 * 11);
    EXPECT_EQ(module_count, 16);
    EXPECT_STREQ(module_directory[15].name, "m16");
    LogCapture again;
    ModulePlan extra;
    extra.name = "extra";
    write_module(0x0D0000, extra);
    EXPECT_EQ(register_modules(0x0D0000, 0x200), nullptr);
    EXPECT_EQ(module_count, 16);
    EXPECT_NE(again.text().find("module directory full: module 'extra' at 0d0000 not registered"), std::string::npos)
        << again.text();
}

TEST_F(Modules, NamesEndAtABlankOrAfter31Characters) {
    ModulePlan m;
    m.name = "short name";
    write_module(0x0C0000, m);
    m.name = std::string(40, 'n');
    write_module(0x0C0200, m);
    register_modules(0x0C0000, 0x400);
    EXPECT_STREQ(module_directory[0].name, "short");
    EXPECT_EQ(std::string(module_directory[1].name), std::string(31, 'n'));
}

class MainModule : public Modules {};

TEST_F(MainModule, PlacedAtItsAddressWithProcessOneAndItsA5) {
    ModulePlan m;
    m.name = "cdi_vorn";
    m.exec = 0x1800;
    m.size = 0x2000;
    m.mem = 0x4000;
    m.stack = 0x1000;
    m.idata = {0, 0, 0, 0, 0, 0, 0x12, 0x34};   // data + 4 holds 0x1234
    std::vector<uint8_t> bytes = module_image(m);
    LogCapture log;
    load_main_module(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(guest_read16(0x100000), 0x4AFC);
    ASSERT_EQ(module_count, 1);
    EXPECT_STREQ(module_directory[0].name, "cdi_vorn");
    EXPECT_EQ(module_directory[0].address, 0x100000u);
    EXPECT_EQ(module_directory[0].link_count, 1u);
    EXPECT_EQ(cpu.pc, 0x101800u);
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(D3, 3u);
    EXPECT_EQ(expected_a5, 0x140000u + 8 + 0x1234);
    EXPECT_NE(log.text().find("main module 'cdi_vorn' at 100000, data 140000, a5=14123c, entry 101800"),
              std::string::npos)
        << log.text();
}

TEST_F(MainModule, AMainModuleThatDoesNotFitIsFatal) {
    ModulePlan m;
    m.name = "cdi_vorn";
    std::vector<uint8_t> good = module_image(m);
    std::vector<uint8_t> huge(0x40001, 0);
    EXPECT_EQ(fatal_message_of([&] { load_main_module(huge.data(), uint32_t(huge.size())); }),
              "main module of 40001 bytes does not fit at 100000");
    std::vector<uint8_t> bad = good;
    bad[0x32] = 0x02;   // the entry at 0x200: beyond the module
    EXPECT_EQ(fatal_message_of([&] { load_main_module(bad.data(), uint32_t(bad.size())); }),
              "main module refused: its entry lies outside it");
    EXPECT_EQ(module_count, 0);
}

// Module files read from a builder disc through the real reader: a size is
// the disc's word and is checked against the memory the file would go into
// before anything is allocated or read.
TEST_F(KernelTest, LoadRefusesAModuleFileLargerThanItsPlaceBeforeReadingIt) {
    // root offset 88: the first file's record; 136: the second's.
    std::string bin = build_disc("huge_modules",
                                 "file huge\n bytes 100\nend\nfile cdi_bumper\n bytes 100\nend\n"
                                 "patch 19 102 ff ff ff f0\npatch 19 150 00 02 00 01\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    struct Case {
        const char* name;
        const char* logged;
    } cases[] = {
        {"/cd/huge", "disc: file huge (4294967280 bytes) is larger than the 14417920 bytes that can hold it"},
        {"cdi_bumper", "disc: file cdi_bumper (131073 bytes) is larger than the 131072 bytes that can hold it"},
    };
    for (const Case& c : cases) {
        put_string(0x5000, c.name);
        A0 = 0x5000;
        LogCapture log;
        auto start = std::chrono::steady_clock::now();
        call(0x01);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        EXPECT_EQ(cpu.flag_c, 1) << c.name;
        EXPECT_EQ(D1 & 0xFFFF, 216u) << c.name;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
        EXPECT_EQ(module_count, 0) << c.name;
    }
    disc_open(nullptr);
}
