#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/support/fatal_capture.h"

// The real-time file: one sector for each rule.
static const char play_disc[] =
    "rtfile rt fnum 1\n"
    "  sectors 1 ch 0 sm data                     # 0\n"
    "  sectors 1 ch 1 sm data+trigger             # 1\n"
    "  sectors 1 ch 0 sm data+eor                 # 2\n"
    "  sectors 2 ch 0 sm video+form2 ci 0x7f      # 3, 4\n"
    "  sectors 1 ch 0 sm video+form2+eor ci 0x7f  # 5\n"
    "  sectors 1 ch 0 sm audio+form2 ci 5         # 6\n"
    "  sectors 1 ch 20 sm audio+form2             # 7\n"
    "  sectors 1 ch 0 sm data+trigger             # 8\n"
    "  sectors 1 ch 0 sm data+eor+trigger         # 9\n"
    "  sectors 1 ch 0 sm 0                        # 10\n"
    "  sectors 1 ch 0 sm data                     # 11\n"
    "  sectors 1 ch 0 sm data+eof fn 2            # 12\n"
    "  sectors 1 ch 3 sm data+eof                 # 13\n"
    "  sectors 1 ch 0 sm data+eof                 # 14\n"
    "  sectors 1 ch 0 sm data                     # 15\n"
    "end\n"
    "rtfile rt2 fnum 1\n"
    "  sectors 3 ch 0 sm data\n"
    "end\n";

static constexpr uint32_t pcb = 0x200000;
static constexpr uint32_t video_cil = 0x200100, audio_cil = 0x200200, data_cil = 0x200300;
static constexpr uint32_t pcl_d = 0x200400, pcl_d2 = 0x200420, pcl_v = 0x200440, pcl_a = 0x200460;
static constexpr uint32_t buf_d = 0x210000, buf_d2 = 0x220000, buf_v = 0x230000, buf_a = 0x240000;

static int speaker_sectors;
static uint8_t speaker_last[2352];
static void count_speaker(const uint8_t* raw) {
    speaker_sectors++;
    std::memcpy(speaker_last, raw, sizeof speaker_last);
}

static void set_pcl(uint32_t pcl, uint16_t signal, uint32_t next, uint32_t buffer, uint32_t size, uint8_t ctrl = 0) {
    guest_fill(pcl, 0, 28);
    guest_write8(pcl, ctrl);
    guest_write16(pcl + 4, signal);
    guest_write32(pcl + 6, next);
    guest_write32(pcl + 10, buffer);
    guest_write32(pcl + 14, size);
}

static void set_pcb(uint32_t at, uint32_t records, uint32_t channels, uint16_t audio_channels, uint16_t signal,
                    uint32_t video, uint32_t audio, uint32_t data) {
    guest_write16(at, 0x5555);   // SS_Play clears it
    guest_write16(at + 2, signal);
    guest_write32(at + 4, records);
    guest_write32(at + 8, channels);
    guest_write16(at + 12, audio_channels);
    guest_write32(at + 14, video);
    guest_write32(at + 18, audio);
    guest_write32(at + 22, data);
}

static std::vector<uint32_t> signals_of(int process) {
    const ProcessRecord& p = process_table[process];
    return std::vector<uint32_t>(p.signal_queue, p.signal_queue + p.signal_count);
}

static std::vector<uint8_t> user_data(uint32_t file_sector, uint32_t bytes) {
    uint8_t raw[2352];
    disc_read_sector(disc_find_file("rt")->lsn + file_sector, raw);
    return std::vector<uint8_t>(raw + 24, raw + 24 + bytes);
}

static std::vector<uint8_t> guest_bytes(uint32_t address, uint32_t bytes) {
    std::vector<uint8_t> v(bytes);
    guest_copy_out(v.data(), address, bytes);
    return v;
}

class RealTimePlay : public ::testing::Test {
  protected:
    void SetUp() override {
        static const std::string bin = build_disc("realtime", play_disc);
        guest_memory_init();
        cpu = CpuState{};
        cpu.a[7] = 0x300000;
        for (ProcessRecord& p : process_table) p = ProcessRecord{};
        process_table[0].active = 1;
        process_table[0].pid = 1;
        current_process = &process_table[0];
        ASSERT_EQ(disc_open(bin.c_str()), 0);
        cd_reset();
        speaker_sectors = 0;
        cd_speaker_sink = count_speaker;
    }
    void TearDown() override {
        cd_speaker_sink = stream_audio_sector;
        current_process = nullptr;
        log_level = 1;
    }
    // The usual lists: data channel 0 into D (then D2), video 0 into V, audio 0 into A.
    static void standard_lists() {
        set_pcl(pcl_d, 601, pcl_d2, buf_d, 10);
        set_pcl(pcl_d2, 611, 0, buf_d2, 10);
        set_pcl(pcl_v, 602, 0, buf_v, 10);
        set_pcl(pcl_a, 603, 0, buf_a, 10);
        guest_write32(video_cil, pcl_v);
        guest_write32(audio_cil, pcl_a);
        guest_write32(data_cil, pcl_d);
    }
    static int32_t start_play(const char* file, uint32_t sector, uint32_t at = pcb) {
        int32_t slot = cd_open(file, 1);
        EXPECT_GE(slot, 0);
        cd_seek(slot, sector * 2048);
        cpu.a[0] = at;
        EXPECT_EQ(cd_setstat(slot, SS_Play), 0u);
        return slot;
    }
};

struct PlayCase {
    const char* name;
    uint32_t start = 0;
    uint32_t rec = 5;
    uint32_t chan = 1;
    uint16_t achan = 0;
    uint16_t pcb_signal = 501;
    uint16_t status_preset = 0;   // written over the status after SS_Play when not 0
    uint32_t data_size = 10;      // 0: the data list has no buffer
    uint8_t data_ctrl = 0;
    uint32_t data2_size = 10;
    uint32_t video_size = 10;
    bool video_cil = true;
    int ticks = 1;
    int abort_after = -1;   // SS_Abort after this many ticks
    // What follows.
    int playing = 1;
    uint16_t status = 0;
    std::vector<uint32_t> signals = {};
    int64_t rec_after = -1;       // -1: rec unchanged
    int32_t signal_after = -1;    // -1: the PCB signal unchanged
    uint32_t d_cnt = 0, d2_cnt = 0, v_cnt = 0, a_cnt = 0;
    int speaker = 0;
    int64_t current = -1;         // -1: start + ticks
    uint8_t d_ctrl = 0, d2_ctrl = 0, v_ctrl = 0;
    uint32_t data_entry = pcl_d, video_entry = pcl_v;
};

TEST_F(RealTimePlay, RoutesSectorsAndEndsPlaysByTheRules) {
    const PlayCase cases[] = {
        {.name = "record count 0: ends after the first accepted sector", .rec = 0, .ticks = 3, .playing = 0,
         .status = 0x0108, .signals = {501}, .d_cnt = 2048, .current = 1},
        {.name = "record count 0 and a trigger: the trigger signal, then the end", .start = 8, .rec = 0, .playing = 0,
         .status = 0x0118, .signals = {501, 501}, .d_cnt = 2048},
        {.name = "record count 2: the second EOR ends it with the end signal only", .rec = 2, .ticks = 10,
         .playing = 0, .status = 0x0123, .signals = {501, 501}, .rec_after = 0, .d_cnt = 4096, .v_cnt = 6972,
         .current = 6},
        {.name = "EOR with record count 0 ends at once", .start = 2, .rec = 0, .playing = 0, .status = 0x0109,
         .signals = {501}, .d_cnt = 2048},
        {.name = "another file number is skipped even with EOF", .start = 12, .chan = 0xFFFFFFFF, .status = 0},
        {.name = "a masked channel with EOF ends the play", .start = 13, .playing = 0, .status = 0x0100,
         .signals = {501}},
        {.name = "a masked channel without EOF changes nothing", .status_preset = 0xFE00, .ticks = 2,
         .status = 0x0008, .d_cnt = 2048},
        {.name = "an accepted EOF sector ends the play; no list for its channel", .start = 13, .chan = 0xFFFFFFFF,
         .playing = 0, .status = 0x0188, .signals = {501}},
        {.name = "form 2 audio into the audio list: 2,304 bytes", .start = 6, .status = 0x0024, .a_cnt = 2304},
        {.name = "audio of a channel in achan goes to the speaker only", .start = 6, .achan = 1, .status = 0x0024,
         .speaker = 1},
        {.name = "audio on channel 20 is neither played nor stored", .start = 7, .chan = 0xFFFFFFFF, .achan = 0xFFFF,
         .status = 0x0024},
        {.name = "a video list of 3 sectors fills at the third (6,972 bytes)", .start = 3, .video_size = 3,
         .ticks = 3, .status = 0x0023, .signals = {602, 501}, .rec_after = 4, .v_cnt = 6972, .v_ctrl = 1,
         .video_entry = 0},
        {.name = "a list still full: overrun, error 244", .data_ctrl = 1, .ticks = 2, .playing = 0, .status = 0x8108,
         .signals = {501}, .signal_after = 244, .current = 1, .d_ctrl = 1},
        {.name = "a list without a buffer is full at its first sector and the chain moves on", .data_size = 0,
         .ticks = 3, .status = 0x0009, .signals = {601, 501}, .rec_after = 4, .d2_cnt = 2048, .d_ctrl = 1,
         .data_entry = pcl_d2},
        {.name = "the end of a chain drops later sectors without an overrun", .data_size = 1, .data2_size = 1,
         .ticks = 10, .status = 0x0019, .signals = {601, 611, 501, 501, 501, 501}, .rec_after = 2, .d_cnt = 2048,
         .d2_cnt = 2048, .v_cnt = 6972, .a_cnt = 2304, .d_ctrl = 1, .d2_ctrl = 1, .data_entry = 0},
        {.name = "a sector of no kind only sets the status; bit 8 is kept", .start = 9, .status_preset = 0xFF00,
         .ticks = 2, .status = 0x0100, .signals = {501}, .rec_after = 4, .d_cnt = 2048},
        {.name = "no CIL for the kind: dropped, the EOR still counts", .start = 3, .rec = 1, .video_cil = false,
         .ticks = 3, .playing = 0, .status = 0x0123, .signals = {501}, .rec_after = 0},
        {.name = "the end of the file ends the play", .start = 15, .ticks = 2, .playing = 0, .status = 0x0108,
         .signals = {501}, .d_cnt = 2048, .current = 16},
        {.name = "a PCB signal of 0 sends nothing", .start = 8, .rec = 0, .pcb_signal = 0, .playing = 0,
         .status = 0x0118, .d_cnt = 2048},
        {.name = "SS_Abort during play: no status bit, no signal", .ticks = 4, .abort_after = 2, .playing = 0,
         .status = 0x0008, .d_cnt = 2048, .current = 2},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        standard_lists();
        set_pcl(pcl_d, 601, pcl_d2, c.data_size ? buf_d : 0, c.data_size ? c.data_size : 10, c.data_ctrl);
        set_pcl(pcl_d2, 611, 0, buf_d2, c.data2_size);
        set_pcl(pcl_v, 602, 0, buf_v, c.video_size);
        guest_write32(audio_cil + 4 * 20, pcl_a);   // past the 16 audio entries: never used
        set_pcb(pcb, c.rec, c.chan, c.achan, c.pcb_signal, c.video_cil ? video_cil : 0, audio_cil, data_cil);
        int32_t slot = start_play("rt", c.start);
        EXPECT_EQ(guest_read16(pcb), 0);
        if (c.status_preset) guest_write16(pcb, c.status_preset);
        for (int t = 0; t < c.ticks; t++) {
            if (t == c.abort_after) {
                EXPECT_EQ(cd_setstat(slot, SS_Abort), 0u);
            }
            cd_sector_tick();
        }
        EXPECT_EQ(play_state.playing, c.playing);
        EXPECT_EQ(guest_read16(pcb), c.status) << std::hex << guest_read16(pcb);
        EXPECT_EQ(signals_of(0), c.signals);
        EXPECT_EQ(guest_read32(pcb + 4), c.rec_after < 0 ? c.rec : uint32_t(c.rec_after));
        EXPECT_EQ(guest_read16(pcb + 2), c.signal_after < 0 ? c.pcb_signal : uint16_t(c.signal_after));
        EXPECT_EQ(guest_read32(pcl_d + 24), c.d_cnt);
        EXPECT_EQ(guest_read32(pcl_d2 + 24), c.d2_cnt);
        EXPECT_EQ(guest_read32(pcl_v + 24), c.v_cnt);
        EXPECT_EQ(guest_read32(pcl_a + 24), c.a_cnt);
        EXPECT_EQ(guest_read8(pcl_d), c.d_ctrl);
        EXPECT_EQ(guest_read8(pcl_d2), c.d2_ctrl);
        EXPECT_EQ(guest_read8(pcl_v), c.v_ctrl);
        EXPECT_EQ(guest_read32(data_cil), c.data_entry);
        EXPECT_EQ(guest_read32(video_cil), c.video_entry);
        EXPECT_EQ(speaker_sectors, c.speaker);
        uint32_t current = c.current < 0 ? c.start + uint32_t(c.ticks) : uint32_t(c.current);
        EXPECT_EQ(play_state.current_sector, current);
        EXPECT_EQ(cd_tell(slot), current * 2048);
    }
}

TEST_F(RealTimePlay, DeliversEachSectorsUserDataSubmodeAndCoding) {
    standard_lists();
    guest_fill(pcl_v + 18, 0xEE, 6);   // bytes the file manager never touches
    guest_write8(pcl_v + 1, 0xEE);
    set_pcb(pcb, 5, 1, 1, 501, video_cil, audio_cil, data_cil);
    start_play("rt", 0);
    for (int t = 0; t < 7; t++) cd_sector_tick();
    EXPECT_EQ(guest_bytes(buf_d, 2048), user_data(0, 2048));
    EXPECT_EQ(guest_bytes(buf_d + 2048, 2048), user_data(2, 2048));
    EXPECT_EQ(guest_read8(buf_d + 4096), 0);
    for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(guest_bytes(buf_v + 2324 * k, 2324), user_data(3 + k, 2324)) << k;
    EXPECT_EQ(guest_read8(pcl_d + 2), 0x09);
    EXPECT_EQ(guest_read8(pcl_d + 3), 0x00);
    EXPECT_EQ(guest_read8(pcl_v + 2), 0x23);
    EXPECT_EQ(guest_read8(pcl_v + 3), 0x7F);
    EXPECT_EQ(guest_read8(pcl_v + 1), 0xEE);
    for (uint32_t i = 18; i < 24; i++) EXPECT_EQ(guest_read8(pcl_v + i), 0xEE) << i;
    // The speaker got the whole raw audio sector.
    ASSERT_EQ(speaker_sectors, 1);
    uint8_t raw[2352];
    disc_read_sector(disc_find_file("rt")->lsn + 6, raw);
    EXPECT_EQ(std::memcmp(speaker_last, raw, 2352), 0);
}

TEST_F(RealTimePlay, DeliveryNearTheTopOfMemoryWrapsToAddressZero) {
    standard_lists();
    set_pcl(pcl_v, 602, 0, 0xAAFFFF00, 10);   // the top byte is ignored
    set_pcb(pcb, 5, 1, 0, 501, video_cil, 0, 0);
    start_play("rt", 3);
    cd_sector_tick();
    std::vector<uint8_t> expected = user_data(3, 2324);
    EXPECT_EQ(guest_bytes(0xFFFF00, 256), std::vector<uint8_t>(expected.begin(), expected.begin() + 256));
    EXPECT_EQ(guest_bytes(0, 2324 - 256), std::vector<uint8_t>(expected.begin() + 256, expected.end()));
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) EXPECT_EQ(guest_ram[i], 0) << i;
    EXPECT_EQ(guest_read32(pcl_v + 24), 2324u);

    // A byte count that carries the address past 16 MiB lands at the bottom too.
    guest_fill(0, 0, 0x1000);
    guest_write32(pcl_v + 10, 0x00FFF000);
    guest_write32(pcl_v + 24, 0x1000);
    cd_sector_tick();
    EXPECT_EQ(guest_bytes(0, 2324), user_data(4, 2324));
}

TEST_F(RealTimePlay, ANewPlayReplacesARunningOneWhichNeverGetsItsEnd) {
    standard_lists();
    set_pcb(pcb, 5, 1, 0, 501, 0, 0, data_cil);
    start_play("rt", 0);
    cd_sector_tick();
    guest_write32(cpu.a[7], 0x00101234);
    guest_write32(cpu.a[7] + 8, 0x0011DFFE);
    guest_write32(cpu.a[7] + 16, 0x00101235);   // odd
    guest_write32(cpu.a[7] + 24, 0x0011E000);   // not below 0x11e000
    set_pcb(0x201000, 0, 1, 0, 777, 0, 0, 0);
    LogCapture log;
    start_play("rt2", 0, 0x201000);
    EXPECT_EQ(log.text(), "SS_Play while busy (old pcb 200000 rt, new pcb 201000 rt2): 101234 11dffe\n");
    cd_sector_tick();
    EXPECT_EQ(play_state.playing, 0);
    EXPECT_EQ(guest_read16(0x201000), 0x0108);
    EXPECT_EQ(guest_read16(pcb), 0x0008);   // no done bit for the old play
    EXPECT_EQ(signals_of(0), std::vector<uint32_t>{777});
}

TEST_F(RealTimePlay, ClosingThePlayedSlotStopsWithoutASignal) {
    standard_lists();
    set_pcb(pcb, 5, 1, 0, 501, 0, 0, data_cil);
    int32_t other = cd_open("rt2", 1);
    int32_t slot = start_play("rt", 0);
    cd_sector_tick();
    cd_close(other);   // another slot: the play goes on
    EXPECT_EQ(play_state.playing, 1);
    cd_close(slot);
    EXPECT_EQ(play_state.playing, 0);
    cd_sector_tick();
    EXPECT_EQ(guest_read16(pcb), 0x0008);
    EXPECT_TRUE(signals_of(0).empty());
    EXPECT_EQ(guest_read32(pcl_d + 24), 2048u);
}

TEST_F(RealTimePlay, AbortWithoutAPlaySucceedsAndChangesNothing) {
    log_level = 2;
    int32_t slot = cd_open("rt", 1);
    {
        LogCapture log;
        EXPECT_EQ(cd_setstat(slot, SS_Abort), 0u);
        EXPECT_EQ(log.text(), "");
    }
    standard_lists();
    set_pcb(pcb, 5, 1, 0, 501, 0, 0, data_cil);
    start_play("rt", 0);
    LogCapture log;
    EXPECT_EQ(cd_setstat(slot, SS_Abort), 0u);   // any disc path stops the one play
    EXPECT_EQ(log.text(), "SS_Abort\n");
    EXPECT_EQ(play_state.playing, 0);
}

TEST_F(RealTimePlay, SignalsGoToTheProcessThatStartedThePlay) {
    process_table[1].active = 1;
    process_table[1].pid = 2;
    standard_lists();
    set_pcb(pcb, 0, 1, 0, 501, 0, 0, data_cil);
    set_pcl(pcl_d, 601, 0, 0, 10);
    start_play("rt", 0);
    current_process = &process_table[1];
    cd_sector_tick();
    EXPECT_EQ(signals_of(0), (std::vector<uint32_t>{601, 501}));
    EXPECT_TRUE(signals_of(1).empty());
}

TEST_F(RealTimePlay, LogsAtTheLevelsOfTracing) {
    standard_lists();
    set_pcl(pcl_d, 601, pcl_d2, buf_d, 1);
    set_pcb(pcb, 0, 1, 0, 501, video_cil, audio_cil, data_cil);
    {
        LogCapture log;   // level 1: a play that goes well says nothing
        start_play("rt", 0);
        cd_sector_tick();
        EXPECT_EQ(log.text(), "");
    }
    cd_reset();
    for (ProcessRecord& p : process_table) p.signal_count = 0;
    standard_lists();
    set_pcl(pcl_d, 601, pcl_d2, buf_d, 1);
    log_level = 3;
    LogCapture log;
    start_play("rt", 0);
    cd_sector_tick();
    const char* lines[] = {
        "SS_Play rt pcb 200000 from sector 0 chan 00000001 achan 0000 rec 0\n",
        "  video cil 200100 chan 0 -> pcl 200440 ctrl 00 buf 230000 sz 10 cnt 0 nxt 000000 sig 602\n",
        "  audio cil 200200 chan 0 -> pcl 200460 ctrl 00 buf 240000 sz 10 cnt 0 nxt 000000 sig 603\n",
        "  data cil 200300 chan 0 -> pcl 200400 ctrl 00 buf 210000 sz 1 cnt 0 nxt 200420 sig 601\n",
        "  sector 0 fn 1 ch 0 sm 08 ci 00\n",
        "PCL 200400 full (1 sectors), sig 601\n",
        "play finished (err 0), sig 501\n",
    };
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = log.text().find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "in:\n" << log.text();
        at = found + std::strlen(line);
    }
}

TEST_F(RealTimePlay, OverrunIsLoggedAlways) {
    standard_lists();
    set_pcl(pcl_d, 601, 0, buf_d, 10, 1);
    set_pcb(pcb, 5, 1, 0, 501, 0, 0, data_cil);
    start_play("rt", 0);
    LogCapture log;
    cd_sector_tick();
    EXPECT_EQ(log.text(), "play overrun on PCL 200400 (chan 0)\n");
}

static void apply_state(const std::vector<uint8_t>& bytes, StateStream* result = nullptr) {
    StateStream r = state_reader(bytes.data(), bytes.size());
    cd_serialize(r);
    if (result) *result = r;
}

TEST_F(RealTimePlay, SaveStatesRoundTripAndResumeThePlay) {
    standard_lists();
    set_pcb(pcb, 5, 1, 0, 501, video_cil, audio_cil, data_cil);
    cd_open("rt", 1);
    int32_t closed = cd_open("rt2", 1);
    start_play("rt", 3);   // slot 2
    cd_close(closed);
    cd_sector_tick();
    cd_sector_tick();

    StateStream w = state_writer();
    cd_serialize(w);
    ASSERT_EQ(w.buffer.size(), 16u * 12 + 24);
    auto le32 = [&](size_t at) {
        return uint32_t(w.buffer[at]) | uint32_t(w.buffer[at + 1]) << 8 | uint32_t(w.buffer[at + 2]) << 16 |
               uint32_t(w.buffer[at + 3]) << 24;
    };
    EXPECT_EQ(le32(0), 1u);            // slot 0: in use, position 0, file 0
    EXPECT_EQ(le32(8), 0u);
    EXPECT_EQ(le32(12), 0u);           // slot 1: free, file -1
    EXPECT_EQ(le32(20), 0xFFFFFFFFu);
    EXPECT_EQ(le32(24), 1u);           // slot 2: the played file at sector 5
    EXPECT_EQ(le32(28), 5u * 2048);
    EXPECT_EQ(le32(192), 1u);          // playing, slot 2, pcb, sector 5 of 16, pid 1
    EXPECT_EQ(le32(196), 2u);
    EXPECT_EQ(le32(200), pcb);
    EXPECT_EQ(le32(204), 5u);
    EXPECT_EQ(le32(208), 16u);
    EXPECT_EQ(le32(212), 1u);

    std::vector<uint8_t> memory_before = guest_bytes(0x200000, 0x50000);
    for (int t = 0; t < 12; t++) cd_sector_tick();   // to the masked EOF sector 13
    std::vector<uint8_t> memory_after = guest_bytes(0x200000, 0x50000);
    std::vector<uint32_t> signals_after = signals_of(0);

    cd_reset();
    guest_copy_in(0x200000, memory_before.data(), memory_before.size());
    process_table[0].signal_count = 0;
    StateStream r;
    apply_state(w.buffer, &r);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(open_files[0].file, disc_find_file("rt"));
    EXPECT_EQ(open_files[1].in_use, 0);
    EXPECT_EQ(open_files[2].position, 5u * 2048);
    EXPECT_EQ(play_state.slot, 2);
    for (int t = 0; t < 12; t++) cd_sector_tick();
    EXPECT_EQ(guest_bytes(0x200000, 0x50000), memory_after);
    EXPECT_EQ(signals_of(0), signals_after);
    EXPECT_EQ(play_state.playing, 0);
}

TEST_F(RealTimePlay, BadSaveStatesFailAndChangeNothing) {
    standard_lists();
    set_pcb(pcb, 5, 1, 0, 501, 0, 0, data_cil);
    start_play("rt", 0);   // slot 0
    cd_open("rt2", 1);     // slot 1
    StateStream w = state_writer();
    cd_serialize(w);
    const std::vector<uint8_t> good = w.buffer;
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"in use 2", with(0, 2)},
        {"a file index past the table", with(8, 99)},
        {"an open slot without a file", with(20, 0xFFFFFFFF)},
        {"a free slot with a file", with(32, 0)},
        {"playing 2", with(192, 2)},
        {"playing a free slot", with(196, 5)},
        {"playing slot 16", with(196, 16)},
        {"playing slot -1", with(196, 0xFFFFFFFF)},
        {"an end sector that is not the file's", with(208, 1000)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    cd_reset();   // the state the failed loads must leave alone
    int32_t kept = cd_open("rt2", 1);
    cd_seek(kept, 77);
    for (const Case& c : cases) {
        StateStream r;
        apply_state(c.bytes, &r);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(open_files[0].file, disc_find_file("rt2")) << c.name;
        EXPECT_EQ(open_files[0].position, 77u) << c.name;
        EXPECT_EQ(open_files[1].in_use, 0) << c.name;
        EXPECT_EQ(play_state.playing, 0) << c.name;
    }
    StateStream r;
    apply_state(good, &r);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(play_state.playing, 1);
    EXPECT_EQ(open_files[1].file, disc_find_file("rt2"));
}
