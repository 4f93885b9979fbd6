// Paths: devices by name, the console, NVR files in a saves folder of the
// test's own, status calls and the CSD file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "runtime/cdi/disc.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

class Paths : public KernelTest {
  protected:
    static constexpr uint32_t name_at = 0x5000;
    static constexpr uint32_t buffer = 0x5400;

    // I$Open or I$Create of a name; the path, or -error.
    static int32_t open(const std::string& name, uint8_t mode, bool create = false) {
        put_string(name_at, name);
        A0 = name_at;
        D0 = mode;
        call(create ? I_Create : I_Open);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : int32_t(D0);
    }
    // I$Read/I$ReadLn/I$Write/I$WritLn; the count, or -error.
    static int32_t transfer(uint32_t code, int32_t path, uint32_t count) {
        D0 = uint32_t(path);
        A0 = buffer;
        D1 = count;
        call(code);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : int32_t(D1);
    }
    static int32_t write(int32_t path, const std::string& bytes, uint32_t code = I_Write) {
        guest_copy_in(buffer, bytes.data(), bytes.size());
        return transfer(code, path, uint32_t(bytes.size()));
    }
    static std::string read(int32_t path, uint32_t count, uint32_t code = I_Read) {
        guest_fill(buffer, 0, count + 1);
        int32_t n = transfer(code, path, count);
        if (n < 0) return "error " + std::to_string(-n);
        std::string text(size_t(n), 0);
        guest_copy_out(text.data(), buffer, size_t(n));
        return text;
    }
    static int32_t simple(uint32_t code, int32_t path, uint32_t d1 = 0) {
        D0 = uint32_t(path);
        D1 = d1;
        call(code);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : 0;
    }
    static int32_t close(int32_t path) { return simple(I_Close, path); }
    static int32_t seek(int32_t path, uint32_t position) { return simple(I_Seek, path, position); }
    static int32_t remove(const std::string& name) {
        put_string(name_at, name);
        A0 = name_at;
        call(I_Delete);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : 0;
    }
    // I$GetStt: -error, or 0 with the answer in D2.
    static int32_t getstat(int32_t path, uint32_t code) {
        D0 = uint32_t(path);
        D1 = code;
        A0 = buffer;
        EXPECT_EQ(call(I_GetStt), return_pc);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : 0;
    }
    bool temporary_files_left() const {
        for (const auto& entry : std::filesystem::directory_iterator(saves))
            if (entry.path().filename().string().back() == '~') return true;
        return false;
    }
};

TEST_F(Paths, DevicesByPrefix) {
    disc_open(nullptr);   // no disc: every disc file is missing
    struct Case {
        const char* name;
        int32_t type;   // or -error
    };
    const Case cases[] = {
        {"/nvr", path_nvr},       {"/NVR/", path_nvr},       {"/vid", path_video},     {"/video", path_video},
        {"/dev/vid", path_video}, {"/ptr", path_pointer},    {"/CDIKEYS", path_pointer}, {"/pt", path_pointer},
        {"/ap", path_audio},      {"/audio", path_audio},    {"/adpcm", path_audio},   {"/nil", path_nil},
        {"/term", path_nil},      {"/t1", path_nil},         {"/kb", path_keyboard},   {"/cd", path_audio},
        {"/cd/", path_audio},     {"/xyz", -216},            {"/cd/data.rtf", -216},   {"data.rtf", -216},
    };
    for (const Case& c : cases) {
        int32_t r = open(c.name, 1);
        if (c.type < 0) {
            EXPECT_EQ(r, c.type) << c.name;
            continue;
        }
        ASSERT_EQ(r, 3) << c.name;
        EXPECT_EQ(path_table[3].type, c.type) << c.name;
        EXPECT_EQ(path_table[3].nvr_file, 0) << c.name;
        EXPECT_STREQ(path_table[3].name, c.name);
        EXPECT_EQ(close(3), 0) << c.name;
        EXPECT_EQ(path_table[3].type, path_free) << c.name;
    }
}

TEST_F(Paths, OpenLogsAndAdvancesA0) {
    LogCapture log;
    put_string(name_at, "/NiL rest");
    A0 = name_at;
    D0 = 0x21;
    call(I_Open);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(D0, 3u);
    EXPECT_EQ(A0, name_at + 4);
    put_string(name_at, "/nil\tx");   // a tab ends the name too
    A0 = name_at;
    call(I_Open);
    EXPECT_EQ(D0, 4u);
    EXPECT_EQ(A0, name_at + 4);
    EXPECT_STREQ(path_table[4].name, "/nil");
    EXPECT_EQ(open("/xyz", 1), -216);
    for (const char* line : {"I$Open '/NiL' mode 21 -> 3", "I$Open of unknown device '/xyz'", "I$Open '/xyz' mode 1 -> -216"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();
}

TEST_F(Paths, TwentyNinePathsBesideTheConsole) {
    for (int i = 3; i < 32; i++) ASSERT_EQ(open("/nil", 1), i);
    D1 = 0x77770000;
    EXPECT_EQ(open("/nil", 1), -200);
    EXPECT_EQ(D1, 0x777700C8u);
    EXPECT_EQ(simple(I_Dup, 1), -200);   // I$Dup finds no room either
}

TEST_F(Paths, CloseRules) {
    EXPECT_EQ(close(1), 0);
    EXPECT_EQ(path_table[1].type, path_console);
    EXPECT_EQ(close(7), -201);
    EXPECT_EQ(close(32), -201);
    EXPECT_EQ(close(0x10003), -201);   // only D0.w counts: path 3 is free
    EXPECT_EQ(seek(40, 0), -201);
    EXPECT_EQ(seek(7, 0), 0);   // a free path: nothing to do
}

TEST_F(Paths, DupCopiesThePathAndChecksItsSource) {
    EXPECT_EQ(simple(I_Dup, 40), -201);
    EXPECT_EQ(simple(I_Dup, 9), -201);
    EXPECT_EQ(simple(I_Dup, 0x10001), 0);   // D0.w = 1
    EXPECT_EQ(D0, 3u);
    EXPECT_EQ(path_table[3].type, path_console);
    EXPECT_EQ(close(3), 0);
    EXPECT_EQ(path_table[3].type, path_free);
}

TEST_F(Paths, ConsoleLines) {
    struct Case {
        std::string bytes;
        uint32_t code;
        int32_t taken;
        std::string lines;
    };
    const Case cases[] = {
        {"AB\rCD", I_WritLn, 3, "[console] AB\n"},
        {"AB\rCD", I_Write, 5, "[console] AB\n[console] CD\n"},
        {"", I_WritLn, 0, "[console] \n"},
        {"\r", I_WritLn, 1, "[console] \n"},
        {"X\r\nY", I_Write, 4, "[console] X\n[console] Y\n"},
        {std::string("a\x1b[2Jb\x7f\xff", 8), I_Write, 8, "[console] a?[2Jb??\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(write(1, c.bytes, c.code), c.taken) << c.bytes;
        EXPECT_EQ(log.text(), c.lines) << c.bytes;
    }
    LogCapture log;
    EXPECT_EQ(write(2, std::string(600, 'z')), 511);
    EXPECT_EQ(log.text(), "[console] " + std::string(511, 'z') + "\n");
    EXPECT_EQ(read(0, 4), "error 211");
}

TEST_F(Paths, OtherDevicesTakeWritesWithoutEffectAndGiveNoData) {
    int32_t nil = open("/nil", 3);
    D1 = 0;
    EXPECT_EQ(transfer(I_Write, nil, 17), 17);   // D1 unchanged
    EXPECT_EQ(read(nil, 4), "error 211");
    int32_t device = open("/nvr", 3);
    EXPECT_EQ(read(device, 4), "error 211");
    EXPECT_EQ(write(device, "abc"), 3);
    EXPECT_EQ(read(device, 4, I_ReadLn), "error 211");
}

TEST_F(Paths, CreateWriteCloseReachesTheDiskAtTheClose) {
    int32_t p = open("/nvr/Save1", 3, true);
    ASSERT_EQ(p, 3);
    EXPECT_NE(path_table[3].nvr_file, 0);
    EXPECT_EQ(write(p, "AB\rCD"), 5);
    EXPECT_EQ(read_host_file("save1"), "<missing>");   // nothing half-written on disk
    EXPECT_EQ(save_blocker(), std::string("SAVE FILE IN USE"));
    // Reads see the writes of the path.
    EXPECT_EQ(seek(p, 0), 0);
    EXPECT_EQ(read(p, 10), "AB\rCD");
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("save1"), "AB\rCD");
    EXPECT_FALSE(temporary_files_left());
    EXPECT_EQ(save_blocker(), nullptr);
}

TEST_F(Paths, ReadOnlyOpenLinesAndEnd) {
    write_host_file("save1", "A\rB");
    int32_t p = open("/nvr/Save1", 1);   // lower case on the host
    ASSERT_EQ(p, 3);
    EXPECT_EQ(read(p, 0), "");            // count 0: nothing, no error
    EXPECT_EQ(read(p, 10, I_ReadLn), "A\r");  // stops after the CR
    EXPECT_EQ(read(p, 10, I_ReadLn), "B");
    EXPECT_EQ(read(p, 10, I_ReadLn), "error 211");
    EXPECT_EQ(write(p, "x"), -203);       // opened for reading
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("save1"), "A\rB");
    EXPECT_EQ(open("/nvr/absent", 1), -216);
    EXPECT_EQ(open("/nvr/absent", 3), -216);
}

TEST_F(Paths, RewriteInPlaceAndSeekRules) {
    write_host_file("slot", "ABCDEF");
    int32_t p = open("/nvr/slot", 3);
    EXPECT_EQ(seek(p, 2), 0);
    EXPECT_EQ(write(p, "x"), 1);
    EXPECT_EQ(seek(p, 0xFFFFFFFF), 0);    // negative: the position stays
    EXPECT_EQ(write(p, "y"), 1);
    EXPECT_EQ(seek(p, 8), 0);             // beyond the end: the gap reads as zeros
    EXPECT_EQ(write(p, "z"), 1);
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("slot"), std::string("ABxyEF\0\0z", 9));
}

TEST_F(Paths, WritLnStopsAfterTheCrAndWritesBeyondTheLimitFail) {
    int32_t p = open("/nvr/lines", 3, true);
    guest_copy_in(buffer, "one\rtwo", 7);
    EXPECT_EQ(transfer(I_WritLn, p, 0xFFFFFFFF), 4);
    EXPECT_EQ(seek(p, 0x100000), 0);
    EXPECT_EQ(write(p, "q"), -248);
    EXPECT_EQ(seek(p, 0x0FFFFF), 0);
    EXPECT_EQ(write(p, "qq"), -248);
    close_nvr_files();   // drops the copy: nothing reaches the disk
    EXPECT_EQ(read_host_file("lines"), "<missing>");
}

TEST_F(Paths, AStateLoadOrCrashInTheMiddleLeavesTheOldSave) {
    write_host_file("vorn1.nvri", "old save");
    int32_t p = open("/nvr/vorn1.nvri", 3);
    EXPECT_EQ(write(p, "NEW"), 3);
    close_nvr_files();
    EXPECT_EQ(path_table[p].type, path_nvr);   // the path stays open, without its file
    EXPECT_EQ(path_table[p].nvr_file, 0);
    EXPECT_EQ(read(p, 4), "error 211");
    EXPECT_EQ(write(p, "more"), 4);
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("vorn1.nvri"), "old save");

    // A new start in the middle of a create: the old file stays as it was.
    p = open("/nvr/vorn1.nvri", 3, true);
    EXPECT_EQ(write(p, "half"), 4);
    os9_init();
    EXPECT_EQ(read_host_file("vorn1.nvri"), "old save");
    EXPECT_FALSE(temporary_files_left());
}

static int32_t refuse_replace(const char*, const char*) { return -1; }

// A save that does not reach the disk is an error to the game and a log line
// with the file and the reason for the player.
TEST_F(Paths, AFailedWriteBackIsAnErrorKeepsTheOldFileAndIsLogged) {
    write_host_file("vorn2.nvri", "old");
    int32_t p = open("/nvr/vorn2.nvri", 3);
    EXPECT_EQ(write(p, "new!"), 4);
    host_services.replace_file = refuse_replace;
    const std::string host_name = saves.string() + "/nvr_vorn2.nvri";   // as the kernel forms it
    LogCapture refused;
    EXPECT_EQ(close(p), -245);
    EXPECT_EQ(path_table[p].type, path_free);
    EXPECT_EQ(read_host_file("vorn2.nvri"), "old");
    EXPECT_FALSE(temporary_files_left());
    EXPECT_NE(refused.text().find("NVR file " + host_name + " was not written: it could not replace the file"),
              std::string::npos)
        << refused.text();
    host_services.replace_file = default_host_services().replace_file;

    // The folder gone between the open and the close: the temporary cannot be made.
    p = open("/nvr/vorn2.nvri", 3);
    EXPECT_EQ(write(p, "new!"), 4);
    std::filesystem::path moved = saves.string() + "_moved";
    std::filesystem::rename(saves, moved);
    LogCapture gone;
    EXPECT_EQ(close(p), -245);
    std::filesystem::rename(moved, saves);
    EXPECT_NE(gone.text().find("NVR file " + host_name + " was not written: cannot create " + host_name + "~: "),
              std::string::npos)
        << gone.text();
    EXPECT_EQ(read_host_file("vorn2.nvri"), "old");

    // A saves folder that cannot be written: the create itself fails.
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", (saves / "missing").string().c_str());
    LogCapture create;
    EXPECT_EQ(open("/nvr/vorn2.nvri", 3, true), -216);
    EXPECT_NE(create.text().find("NVR file " + (saves / "missing").string() + "/nvr_vorn2.nvri cannot be created: "),
              std::string::npos)
        << create.text();
}

TEST_F(Paths, ReadingDoesNotRewriteTheFile) {
    write_host_file("vorn3.nvri", "keep");
    auto before = std::filesystem::last_write_time(host_file("vorn3.nvri"));
    host_services.replace_file = refuse_replace;   // any write-back would now fail
    int32_t p = open("/nvr/vorn3.nvri", 3);
    EXPECT_EQ(read(p, 10), "keep");
    EXPECT_EQ(seek(p, 0), 0);
    EXPECT_EQ(write(p, "ke"), 2);   // the same bytes again
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(std::filesystem::last_write_time(host_file("vorn3.nvri")), before);
}

TEST_F(Paths, ACreateReplacesTheOldFileEvenWhenNothingIsWritten) {
    write_host_file("save1", "old");
    int32_t p = open("/nvr/save1", 1, true);
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("save1"), "");
}

TEST_F(Paths, DuplicatesShareTheFileAndItsPosition) {
    int32_t p = open("/nvr/shared", 3, true);
    EXPECT_EQ(write(p, "12"), 2);
    EXPECT_EQ(simple(I_Dup, p), 0);
    int32_t q = int32_t(D0);
    EXPECT_EQ(q, 4);
    EXPECT_EQ(write(q, "34"), 2);
    EXPECT_EQ(close(p), 0);   // the duplicate still uses the file
    EXPECT_EQ(read_host_file("shared"), "<missing>");
    EXPECT_EQ(read(q, 4), "error 211");   // one position: at the end
    EXPECT_EQ(seek(q, 0), 0);
    EXPECT_EQ(read(q, 10), "1234");
    EXPECT_EQ(save_blocker(), std::string("SAVE FILE IN USE"));
    EXPECT_EQ(close(q), 0);
    EXPECT_EQ(read_host_file("shared"), "1234");
    // Two opens of one name are two copies.
    write_host_file("two", "base");
    int32_t a = open("/nvr/two", 3), b = open("/nvr/two", 1);
    EXPECT_EQ(write(a, "X"), 1);
    EXPECT_EQ(read(b, 10), "base");
    EXPECT_EQ(close(a), 0);
    EXPECT_EQ(close(b), 0);
    EXPECT_EQ(read_host_file("two"), "Xase");
}

TEST_F(Paths, NvrNames) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"a.b-c_d", true},          {std::string(31, 'a'), true}, {"vorn1.nvri", true},
        {"..", false},              {"a..b", false},              {"a/b", false},
        {"c:x", false},             {"x\\y", false},              {"x.", false},
        {std::string(32, 'a'), false}, {"\xe4", false},           {"x*", false},
        {"a b", false},             {"x\ty", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nvr_name_valid(c.name.c_str()), c.accepted) << c.name;
        int32_t r = open_path(("/nvr/" + c.name).c_str(), 3, 1);
        if (!c.accepted) {
            EXPECT_EQ(r, -216) << c.name;
            continue;
        }
        ASSERT_GE(r, 3) << c.name;
        EXPECT_NE(path_table[r].nvr_file, 0) << c.name;
        nvr_file_release(path_table[r].nvr_file, 0);   // dropped unwritten
        path_table[r] = PathRecord{};
    }
    EXPECT_EQ(remove("/nvr/../x"), -216);
    EXPECT_EQ(remove("/nvr/a:b"), -216);
}

TEST_F(Paths, OneLetterCaseForOpenCreateAndDelete) {
    int32_t p = open("/NVR/MiXeD", 3, true);
    EXPECT_EQ(write(p, "m"), 1);
    EXPECT_EQ(close(p), 0);
    EXPECT_EQ(read_host_file("mixed"), "m");
    p = open("/nvr/MIXED", 1);
    EXPECT_GE(p, 3);
    EXPECT_EQ(close(p), 0);
    LogCapture log;
    runahead_abort_reasons().clear();
    EXPECT_EQ(remove("/Nvr/Mixed"), 0);
    EXPECT_EQ(read_host_file("mixed"), "<missing>");
    EXPECT_EQ(remove("/nvr/mixed"), 0);   // no file: still a success
    EXPECT_EQ(remove("/cd/mixed"), -216);
    EXPECT_NE(log.text().find("I$Delete '/Nvr/Mixed'"), std::string::npos) << log.text();
    ASSERT_FALSE(runahead_abort_reasons().empty());
    EXPECT_EQ(runahead_abort_reasons()[0], "delete");
}

TEST_F(Paths, AFileThatCannotBeRemovedIsAnError) {
    std::filesystem::create_directories(host_file("stuck") / "inside");
    EXPECT_EQ(remove("/nvr/stuck"), -245);
}

TEST_F(Paths, NvrOpensAbandonRunAhead) {
    open("/NVR/x", 1);
    open("/nil", 1);
    ASSERT_EQ(runahead_abort_reasons().size(), 1u);
    EXPECT_EQ(runahead_abort_reasons()[0], "nvr open");
}

TEST_F(Paths, ATooLargeFileIsNotOpened) {
    write_host_file("huge", std::string(0x100001, 'h'));
    LogCapture log;
    EXPECT_EQ(open("/nvr/huge", 1), -216);
    EXPECT_NE(log.text().find("NVR file 'huge' is larger than 1048576 bytes; not opened"), std::string::npos)
        << log.text();
}

TEST_F(Paths, NvrStatus) {
    write_host_file("data", "0123456789");
    int32_t p = open("/nvr/data", 1);
    guest_fill(buffer, 0xAA, 130);
    EXPECT_EQ(getstat(p, SS_Opt), 0);
    for (uint32_t i = 0; i < 128; i++) ASSERT_EQ(guest_read8(buffer + i), 0) << i;
    EXPECT_EQ(guest_read8(buffer + 128), 0xAA);
    EXPECT_EQ(read(p, 3), "012");
    EXPECT_EQ(getstat(p, SS_Size), 0);
    EXPECT_EQ(D2, 10u);
    EXPECT_EQ(getstat(p, SS_Pos), 0);
    EXPECT_EQ(D2, 3u);   // the size did not move the position
    EXPECT_EQ(getstat(p, SS_EOF), 0);
    read(p, 20);
    EXPECT_EQ(getstat(p, SS_EOF), -211);
    LogCapture log;
    EXPECT_EQ(getstat(p, 0x30), -208);
    int32_t device = open("/nvr", 1);
    EXPECT_EQ(getstat(device, SS_Size), -208);
    EXPECT_EQ(getstat(device, SS_Pos), -208);
    EXPECT_EQ(getstat(device, SS_EOF), -208);
    EXPECT_NE(log.text().find("GetStt 30 on nvr path"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("GetStt 2 on nvr path"), std::string::npos) << log.text();
    EXPECT_EQ(getstat(40, SS_Size), -201);
    EXPECT_EQ(getstat(9, SS_Size), -201);
}

// The answer counts the game's save files that are in the saves folder, not
// the names this run happens to have touched: a save under any name the
// game's rule accepts counts from the start, and after a restart too.
TEST_F(Paths, FreeSpaceCountsTheGamesSaveFilesInTheSavesFolder) {
    int32_t device = open("/nvr", 0x81);
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 8192u);
    write_host_file("vorn1.nvri", std::string(98, 's'));
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 8030u);
    // Names the game's rule refuses, temporaries and folders are no save files of it.
    write_host_file("vorn2.nvr", std::string(500, 's'));
    write_host_file("notes", std::string(500, 's'));
    write_host_file("vorn2.nvri~", std::string(500, 's'));
    write_host_file("vorn2.nvri.bak", std::string(500, 's'));
    write_host_file("bad name.nvri", std::string(500, 's'));
    std::filesystem::create_directories(saves / "nvr_folder.nvri");
    std::ofstream(saves / "vorn3.nvri", std::ios::binary) << std::string(500, 's');   // no "nvr_" before it
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 8030u);
    // A save under another name counts before the game has opened it.
    write_host_file("gloam7.nvri", std::string(36, 's'));
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 8030u - 100);
    EXPECT_EQ(getstat(device, 0x43), 0);
    // After a restart the same.
    os9_init();
    device = open("/nvr", 1);
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 8030u - 100);
    write_host_file("vorn3.nvri", std::string(100, 's'));
    EXPECT_EQ(open("/nvr/vorn3.nvri", 1), 4);
    EXPECT_EQ(getstat(4, 0x43), 0);   // on a file's path too
    EXPECT_EQ(D2, 8030u - 100 - 164);
    write_host_file("vorn2.nvri", std::string(8000, 's'));
    EXPECT_EQ(getstat(device, 0x43), 0);
    EXPECT_EQ(D2, 0u);
}

TEST_F(Paths, NvrSetStatusAndOtherDevices) {
    int32_t device = open("/nvr", 1);
    LogCapture log;
    EXPECT_EQ(simple(I_SetStt, device, SS_Opt), 0);
    EXPECT_EQ(simple(I_SetStt, device, SS_Size), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(simple(I_SetStt, device, SS_Play), 0);
    EXPECT_NE(log.text().find("SetStt 2d on nvr path"), std::string::npos) << log.text();
    EXPECT_EQ(simple(I_SetStt, 1, 0x99), 0);
    EXPECT_EQ(simple(I_SetStt, 40, SS_Opt), -201);
    EXPECT_EQ(simple(I_SetStt, 9, SS_Opt), -201);
    // Console, nil and keyboard status.
    for (const char* name : {"/nil", "/kb"}) {
        int32_t p = open(name, 1);
        guest_fill(buffer, 0xAA, 128);
        EXPECT_EQ(getstat(p, SS_Opt), 0) << name;
        EXPECT_EQ(guest_read32(buffer + 124), 0u) << name;
        EXPECT_EQ(getstat(p, SS_Ready), -246) << name;
        EXPECT_EQ(getstat(p, SS_Size), -208) << name;
    }
    EXPECT_EQ(getstat(1, SS_Ready), -246);
}

TEST_F(Paths, TheCsdFileIsWrittenAtSetUp) {
    const std::string expected = "0::RV=\"1.1\":\r1:/cd:SP#27:\r2:/ap:AD#27:\r3:/vid:PL#2:LI=\"525\":TV:\r"
                                 "4:/nvr:SZ#8:\r5:/ptr:CL=\"d\":\r6:CDDRIVE:SK#3:\r8:MONITOR:LI=\"525\":\r";
    EXPECT_EQ(read_host_file("csd"), expected);
    EXPECT_FALSE(temporary_files_left());
    // The game reads it through the NVR device.
    int32_t p = open("/nvr/csd", 1);
    EXPECT_EQ(read(p, 200, I_ReadLn), "0::RV=\"1.1\":\r");
    EXPECT_EQ(read(p, 200, I_ReadLn), "1:/cd:SP#27:\r");
    // A saves folder that cannot be written: nothing is reported.
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", (saves / "missing").string().c_str());
    LogCapture log;
    os9_init();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(path_table[0].type, path_console);
}

TEST_F(Paths, DriverResultsAreTheCallsResults) {
    // The drivers answer through their entry points: a status code unknown to
    // them fails the call, and a failing set-status delivers nothing.
    process_table[0].intercept_pc = 0x0E8100;
    queue_signal(1, 501);
    for (const char* name : {"/vid", "/ptr", "/ap"}) {
        int32_t p = open(name, 3);
        D0 = uint32_t(p);
        D1 = 0x7E;
        EXPECT_EQ(call(I_SetStt), return_pc) << name;
        EXPECT_EQ(cpu.flag_c, 1) << name;
        EXPECT_EQ(D1 & 0xFFFF, 208u) << name;
        EXPECT_EQ(getstat(p, 0x7E), -208) << name;
    }
    EXPECT_EQ(process_table[0].signal_count, 1);
    EXPECT_EQ(process_table[0].context_depth, 0);
}

// Deleting a save keeps its bytes aside until a new file of that name is
// completely written; a run that ends before that gets the old save back.
TEST_F(Paths, ADeletedSaveComesBackUnlessItsNewFileIsClosed) {
    write_host_file("vorn1.nvri", "old save");
    EXPECT_EQ(remove("/nvr/vorn1.nvri"), 0);
    EXPECT_EQ(read_host_file("vorn1.nvri"), "<missing>");
    D0 = uint32_t(open("/nvr", 0x81));
    D1 = 0x43;
    call(I_GetStt);
    EXPECT_EQ(D2, 8192u);   // the backup is not counted
    EXPECT_EQ(remove("/nvr/vorn1.nvri"), 0);   // a second delete keeps the backup

    // A create whose file never gets closed: the old save is back at the next start.
    int32_t p = open("/nvr/vorn1.nvri", 3, true);
    EXPECT_EQ(write(p, "half"), 4);
    close_nvr_files();
    os9_init();
    EXPECT_EQ(read_host_file("vorn1.nvri"), "old save");

    // A completed save drops the backup: a later start keeps the new file.
    EXPECT_EQ(remove("/nvr/vorn1.nvri"), 0);
    p = open("/nvr/vorn1.nvri", 3, true);
    EXPECT_EQ(write(p, "new save"), 8);
    EXPECT_EQ(close(p), 0);
    os9_init();
    EXPECT_EQ(read_host_file("vorn1.nvri"), "new save");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(saves))
        files += entry.path().filename().string().rfind("nvr_vorn1", 0) == 0;
    EXPECT_EQ(files, 1u);

    // A failed write-back of the new file keeps the backup.
    EXPECT_EQ(remove("/nvr/vorn1.nvri"), 0);
    p = open("/nvr/vorn1.nvri", 3, true);
    EXPECT_EQ(write(p, "lost"), 4);
    host_services.replace_file = refuse_replace;
    EXPECT_EQ(close(p), -245);
    host_services.replace_file = default_host_services().replace_file;
    os9_init();
    EXPECT_EQ(read_host_file("vorn1.nvri"), "new save");
}

TEST_F(Paths, OnlySaveNamesAreKeptAsideOnDelete) {
    write_host_file("notes", "plain");
    EXPECT_EQ(remove("/nvr/notes"), 0);
    os9_init();
    EXPECT_EQ(read_host_file("notes"), "<missing>");
    // A present save file is never overwritten by a stale backup.
    write_host_file("vorn2.nvri", "current");
    write_host_file("vorn2.nvri#backup", "stale");
    os9_init();
    EXPECT_EQ(read_host_file("vorn2.nvri"), "current");
}
