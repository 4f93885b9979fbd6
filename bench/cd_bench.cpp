// CD file manager cost: streams a 50,000-sector real-time file (placed 300,000
// sectors into a builder-made sparse disc) through real-time play, video and
// data into rings of lists that are handed back as soon as they fill, audio to
// the speaker, and reports sectors per second next to plain raw reads of the
// same sectors. --quick streams 2,000 sectors.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "tools/discbuild/discbuild.h"

static constexpr uint32_t pcb = 0x200000;
static constexpr uint32_t video_cil = 0x200100, data_cil = 0x200200;
static constexpr uint32_t video_ring = 0x200400, data_ring = 0x200500;   // three 28-byte lists each

static void make_ring(uint32_t ring, uint32_t buffers, uint32_t sectors, uint16_t signal) {
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t pcl = ring + 28 * i;
        guest_fill(pcl, 0, 28);
        guest_write16(pcl + 4, signal);
        guest_write32(pcl + 6, ring + 28 * ((i + 1) % 3));
        guest_write32(pcl + 10, buffers + i * sectors * 2324);
        guest_write32(pcl + 14, sectors);
    }
}

// What the game does between sectors: hand full lists back.
static void rearm(uint32_t ring) {
    for (uint32_t i = 0; i < 3; i++) {
        uint32_t pcl = ring + 28 * i;
        if (guest_read8(pcl) & 1) {
            guest_write8(pcl, 0);
            guest_write32(pcl + 24, 0);
        }
    }
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    uint32_t sectors = quick ? 2000 : 50000;

    // Groups of ten sectors: five video (Form 2), four data (Form 1), one audio.
    std::string description = "rtfile stream at 300000 fnum 1\n";
    for (uint32_t g = 0; g < sectors / 10; g++)
        description += " sectors 5 ch 0 sm video+form2\n sectors 4 ch 1 sm data\n sectors 1 ch 2 sm audio+form2\n";
    description += "end\n";
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qarvex_cd_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::string bin = (folder / "stream.bin").string();
    std::string error;
    if (!discbuild_write(description, "", bin, "", &error)) {
        std::fprintf(stderr, "cd_bench: %s\n", error.c_str());
        return 1;
    }
    if (disc_open(bin.c_str()) != 0) {
        std::fprintf(stderr, "cd_bench: cannot open the disc\n");
        return 1;
    }
    const DiscFileEntry* file = disc_find_file("stream");

    uint8_t raw[raw_sector_size];
    uint32_t check = 0;
    for (uint32_t k = 0; k < sectors; k++) disc_read_sector(file->lsn + k, raw);   // warm the cache
    auto start = std::chrono::steady_clock::now();
    for (uint32_t k = 0; k < sectors; k++) {
        disc_read_sector(file->lsn + k, raw);
        check += raw[24];
    }
    std::chrono::duration<double> raw_seconds = std::chrono::steady_clock::now() - start;

    guest_memory_init();
    process_table[0].active = 1;
    process_table[0].pid = 1;
    current_process = &process_table[0];
    cd_reset();
    make_ring(video_ring, 0x300000, 7, 504);
    make_ring(data_ring, 0x400000, 7, 0);
    guest_write32(video_cil, video_ring);
    guest_write32(data_cil + 4, data_ring);
    guest_write16(pcb + 2, 0);
    guest_write32(pcb + 4, 0xFFFFFFFF);
    guest_write32(pcb + 8, 0x7);
    guest_write16(pcb + 12, 0x4);
    guest_write32(pcb + 14, video_cil);
    guest_write32(pcb + 22, data_cil);
    int32_t slot = cd_open("stream", 1);
    cpu.a[0] = pcb;
    cd_setstat(slot, SS_Play);
    uint32_t played = 0;
    start = std::chrono::steady_clock::now();
    while (play_state.playing) {
        cd_sector_tick();
        process_table[0].signal_count = 0;
        rearm(video_ring);
        rearm(data_ring);
        played++;
    }
    std::chrono::duration<double> play_seconds = std::chrono::steady_clock::now() - start;
    played -= 1;   // the last tick only ends the play

    disc_open(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (played != sectors) {
        std::fprintf(stderr, "cd_bench: played %u of %u sectors\n", played, sectors);
        return 1;
    }
    double raw_rate = sectors / raw_seconds.count();
    double play_rate = sectors / play_seconds.count();
    std::printf("raw sector reads                 %10.0f sectors/s  %7.2f us each  (check %u)\n", raw_rate,
                1e6 / raw_rate, check & 0xFF);
    std::printf("real-time play through the lists %10.0f sectors/s  %7.2f us each\n", play_rate, 1e6 / play_rate);
    std::printf("one played sector costs %.2f raw reads\n", raw_rate / play_rate);
    return 0;
}
