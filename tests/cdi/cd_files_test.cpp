#include <gtest/gtest.h>

#include <string>

#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/support/fatal_capture.h"

class CdFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        static const std::string bin =
            build_disc("cdfiles", "file data.rtf\n bytes 4096 seed 5\nend\nfile small\n text 0123456789\nend\n");
        guest_memory_init();
        cpu = CpuState{};
        ASSERT_EQ(disc_open(bin.c_str()), 0);
        cd_reset();
    }
};

TEST_F(CdFiles, ReadsStopAtTheEndOfTheFileThenGiveEof) {
    int32_t slot = cd_open("data.rtf", 1);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(cd_seek(slot, 1000), 0u);
    uint32_t n = 0;
    EXPECT_EQ(cd_read(slot, 0x200000, 5000, &n), 0u);
    EXPECT_EQ(n, 3096u);
    EXPECT_EQ(cd_tell(slot), 4096u);
    for (uint32_t i = 0; i < 3096; i++) ASSERT_EQ(guest_read8(0x200000 + i), discbuild_pattern_byte(5, 1000 + i)) << i;
    EXPECT_EQ(guest_read8(0x200000 + 3096), 0);   // nothing past the count read
    n = 77;
    EXPECT_EQ(cd_read(slot, 0x200000, 10, &n), E_EOF);
    EXPECT_EQ(n, 77u);   // untouched
    EXPECT_EQ(cd_tell(slot), 4096u);
}

TEST_F(CdFiles, AReadAcrossASectorBoundaryTakesFromBothSectors) {
    int32_t slot = cd_open("DATA.RTF", 1);
    cd_seek(slot, 2047);
    uint32_t n = 0;
    EXPECT_EQ(cd_read(slot, 0x300001, 10, &n), 0u);
    EXPECT_EQ(n, 10u);
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(guest_read8(0x300001 + i), discbuild_pattern_byte(5, 2047 + i)) << i;
    EXPECT_EQ(cd_tell(slot), 2057u);
    EXPECT_EQ(cd_read(slot, 0x300001, 0, &n), 0u);   // a count of 0 inside the file
    EXPECT_EQ(n, 0u);
}

TEST_F(CdFiles, GuestBytesWrapAtSixteenMegabytes) {
    int32_t slot = cd_open("data.rtf", 1);
    uint32_t n = 0;
    ASSERT_EQ(cd_read(slot, 0xABFFFFC0, 100, &n), 0u);   // the top byte is ignored
    for (uint32_t i = 0; i < 64; i++) EXPECT_EQ(guest_read8(0xFFFFC0 + i), discbuild_pattern_byte(5, i));
    for (uint32_t i = 64; i < 100; i++) EXPECT_EQ(guest_read8(i - 64), discbuild_pattern_byte(5, i));
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) EXPECT_EQ(guest_ram[i], 0) << i;
}

TEST_F(CdFiles, PositionsComeFromSeekAndSetStatus30AndAreNotLimited) {
    int32_t slot = cd_open("small", 1);
    EXPECT_EQ(cd_file_size(slot), 10u);
    cpu.d[2] = 0x80000004;
    EXPECT_EQ(cd_setstat(slot, 0x30), 0u);
    EXPECT_EQ(cd_tell(slot), 0x80000004u);
    uint32_t n = 0;
    EXPECT_EQ(cd_read(slot, 0x200000, 4, &n), E_EOF);
    cpu.d[2] = 4;
    cd_setstat(slot, 0x30);
    EXPECT_EQ(cd_read(slot, 0x200000, 100, &n), 0u);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(guest_read8(0x200000), '4');
    EXPECT_EQ(cd_seek(slot, 12), 0u);
    EXPECT_EQ(cd_tell(slot), 12u);
}

TEST_F(CdFiles, OpensTakeTheLowestFreeSlotAndReadIndependently) {
    int32_t a = cd_open("small", 1);
    int32_t b = cd_open("small", 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    uint32_t n = 0;
    cd_read(a, 0x200000, 3, &n);
    cd_read(b, 0x200010, 2, &n);
    EXPECT_EQ(cd_tell(a), 3u);
    EXPECT_EQ(cd_tell(b), 2u);
    cd_read(a, 0x200000, 1, &n);
    EXPECT_EQ(guest_read8(0x200000), '3');

    for (int i = 2; i < 16; i++) EXPECT_EQ(cd_open("data.rtf", 1), i);
    {
        LogCapture log;
        EXPECT_EQ(cd_open("small", 1), -1);   // all 16 in use: no message
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(cd_close(a), 0u);
    EXPECT_EQ(cd_open("data.rtf", 1), 0);
    EXPECT_EQ(cd_file_size(0), 4096u);
    EXPECT_EQ(cd_tell(0), 0u);
}

TEST_F(CdFiles, AMissingNameIsLoggedAndFails) {
    LogCapture log;
    EXPECT_EQ(cd_open("nothere", 1), -1);
    EXPECT_EQ(log.text(), "cdfm: file 'nothere' not found\n");
}

TEST_F(CdFiles, StaleSlotNumbersGetAnErrorAndTouchNothing) {
    uint32_t n = 5;
    for (int32_t slot : {-1, 3, 16, 1000}) {
        EXPECT_EQ(cd_read(slot, 0x200000, 10, &n), E_BPNum) << slot;
        EXPECT_EQ(cd_seek(slot, 10), E_BPNum) << slot;
        EXPECT_EQ(cd_setstat(slot, 0x30), E_BPNum) << slot;
        EXPECT_EQ(cd_close(slot), E_BPNum) << slot;
        EXPECT_EQ(cd_tell(slot), 0u) << slot;
        EXPECT_EQ(cd_file_size(slot), 0u) << slot;
    }
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(guest_read8(0x200000), 0);
}

TEST_F(CdFiles, SetStatusCodesAreDispatchedByTheirTable) {
    int32_t slot = cd_open("small", 1);
    cd_seek(slot, 3);
    struct Case {
        uint32_t code;
        uint32_t result;
        const char* log;
    } cases[] = {
        {0x33, 0, "cdfm setstat 33 ignored\n"},   {0x36, 0, "cdfm setstat 36 ignored\n"},
        {0x37, 0, "cdfm setstat 37 ignored\n"},   {0x38, 0, "cdfm setstat 38 ignored\n"},
        {0x39, 0, "cdfm setstat 39 ignored\n"},   {0x2E, E_UnkSvc, "cdfm: unknown setstat 2e\n"},
        {0x2F, E_UnkSvc, "cdfm: unknown setstat 2f\n"}, {0x32, E_UnkSvc, "cdfm: unknown setstat 32\n"},
        {0x34, E_UnkSvc, "cdfm: unknown setstat 34\n"}, {0x35, E_UnkSvc, "cdfm: unknown setstat 35\n"},
        {SS_Abort, 0, ""},   // with no play
    };
    for (const Case& c : cases) {
        cpu.d[2] = 0x999;
        LogCapture log;
        EXPECT_EQ(cd_setstat(slot, c.code), c.result) << std::hex << c.code;
        EXPECT_EQ(log.text(), c.log) << std::hex << c.code;
        EXPECT_EQ(cd_tell(slot), 3u) << std::hex << c.code;   // nothing else changes
        EXPECT_EQ(play_state.playing, 0);
    }
    // The sound codes are the audio driver's: its answer comes back unchanged,
    // and the file manager adds nothing of its own.
    for (uint32_t code : {uint32_t(SS_SM), uint32_t(SS_SD), uint32_t(SC_Atten)}) {
        cpu.d[2] = 0x999;
        uint32_t expected = audio_setstat(code);
        cpu.d[2] = 0x999;
        LogCapture log;
        EXPECT_EQ(cd_setstat(slot, code), expected) << std::hex << code;
        EXPECT_EQ(log.text().find("cdfm"), std::string::npos) << log.text();
        EXPECT_EQ(cd_tell(slot), 3u) << std::hex << code;
    }
}

TEST_F(CdFiles, GetStatusSoundCodesGoToTheAudioDriver) {
    for (uint32_t code : {uint32_t(SS_SM), uint32_t(SS_SD), uint32_t(SC_Atten)}) {
        uint32_t expected = audio_getstat(code);
        LogCapture log;
        EXPECT_EQ(cd_getstat(code), expected);
        EXPECT_EQ(log.text().find("cdfm"), std::string::npos) << log.text();
    }
    LogCapture log;
    EXPECT_EQ(cd_getstat(2), E_UnkSvc);
    EXPECT_EQ(cd_getstat(0x3E), E_UnkSvc);
    EXPECT_EQ(log.text(), "cdfm: unknown getstat 2\ncdfm: unknown getstat 3e\n");
}
