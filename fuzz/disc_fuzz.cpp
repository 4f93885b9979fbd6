// libFuzzer target: damaged disc images through disc_open, file reads and
// real-time play. The input patches a builder-made disc (label, path table,
// directories, a plain and a real-time file), so that most runs get past the
// label, and lays out the play control structures in guest memory at a base
// address it chooses, the top of memory included.
//
// Input: bytes 0-3 guest base, 4-7 start position, 8 ticks, 9 file (with bit 7
// set the rest of the input is instead a cue sheet beside the template image
// "img.bin", resolved as the program resolves one), 10-11 cut of the image
// (0: none), 12-15 read count, then 256 bytes for guest memory at the base
// (PCB, CILs and PCLs with whatever addresses they hold), then patches of the
// image: {sector, offset high, offset low, length, bytes...}.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/disc_search.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "tools/discbuild/discbuild.h"

static std::vector<uint8_t> template_image;
static std::filesystem::path folder;
static std::string image_path;
static std::string cue_path;

static const char template_description[] =
    "file cdi_vorn fnum 1\n bytes 5000\nend\n"
    "dir sub\n"
    " file inner\n  text inner\n end\n"
    " dir deeper\n  file leaf fnum 4\n  end\n end\n"
    "end\n"
    "rtfile data.rtf fnum 1\n"
    " record 3 ch 0,1 sm data\n"
    " sectors 2 ch 0 sm video+form2 ci 0x11\n"
    " sectors 1 ch 0 sm video+form2+trigger\n"
    " sectors 2 ch 0-1 sm audio+form2\n"
    " sectors 1 ch 20 sm audio+form2\n"
    " record 2 ch 3 sm data+form2\n"
    " sectors 1 ch 0 sm data fn 2\n"
    " sectors 1 ch 0 sm 0\n"
    " sectors 1 ch 0 sm data+eof\n"
    " sectors 2 ch 5 sm data\n"
    "end\n";

static void quiet(const char*) {}
static void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

static bool write_file(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    return true;
}
static void ignore_audio(const uint8_t*) {}

static uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host_services.log_line = quiet;
    cd_speaker_sink = ignore_audio;
    guest_memory_init();
    std::filesystem::path top = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    folder = top / ("qarvex_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::atexit(remove_folder);
    std::string template_path = (folder / "template.bin").string();
    image_path = (folder / "img.bin").string();
    cue_path = (folder / "sheet.cue").string();
    std::string error;
    if (!discbuild_write(template_description, "", template_path, "", &error)) {
        std::fprintf(stderr, "disc_fuzz: %s\n", error.c_str());
        std::abort();
    }
    FILE* f = std::fopen(template_path.c_str(), "rb");
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) template_image.insert(template_image.end(), chunk, chunk + got);
    std::fclose(f);
    std::remove(template_path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t header[16] = {};
    for (size_t i = 0; i < sizeof header && i < size; i++) header[i] = data[i];
    size_t at = size < sizeof header ? size : sizeof header;
    if (header[9] & 0x80) {
        write_file(image_path, template_image.data(), template_image.size());
        write_file(cue_path, data + at, size - at);
        // The sheet goes through the program's own resolution, then the reader.
        char image[disc_path_capacity];
        if (resolve_disc_path(cue_path.c_str(), image, int32_t(sizeof image)) == 0) disc_open(image);
        return 0;
    }
    uint8_t guest_bytes[256] = {};
    for (size_t i = 0; i < sizeof guest_bytes && at < size; i++) guest_bytes[i] = data[at++];

    std::vector<uint8_t> image = template_image;
    uint32_t sectors = uint32_t(image.size() / 2352);
    while (at + 4 <= size) {
        uint32_t sector = data[at] % sectors;
        uint32_t offset = (uint32_t(data[at + 1]) << 8 | data[at + 2]) % 2352;
        uint32_t length = data[at + 3];
        at += 4;
        for (uint32_t i = 0; i < length && at < size; i++, at++) {
            size_t p = size_t(sector) * 2352 + offset + i;
            if (p < image.size()) image[p] = data[at];
        }
    }
    uint32_t cut = uint32_t(header[10]) << 8 | header[11];
    if (cut) image.resize(size_t(uint64_t(image.size()) * cut / 65536));
    if (!write_file(image_path, image.data(), image.size())) return 0;

    if (disc_open(image_path.c_str()) == 0 && disc_file_count() > 0) {
        for (ProcessRecord& p : process_table) p = ProcessRecord{};
        process_table[0].active = 1;
        process_table[0].pid = 1;
        current_process = &process_table[0];
        cd_reset();
        const DiscFileEntry* file = disc_file_at(header[9] % disc_file_count());
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        // A whole-file read is refused, without reading, when the file is over the limit.
        int result = disc_read_file(file, loaded_module_capacity, &bytes, &length);
        if (file->size <= loaded_module_capacity ? result != 0 || length != file->size : result != -1 || bytes)
            std::abort();
        delete[] bytes;
        int32_t slot = cd_open(file->name, 1);

        uint32_t count = be32(header + 12);
        uint32_t read = 0;
        cd_seek(slot, uint32_t(be32(header + 4) % (uint64_t(file->size) + 4096)));
        cd_read(slot, be32(header), count % 0x20000, &read);

        uint32_t base = be32(header);
        guest_copy_in(base, guest_bytes, sizeof guest_bytes);
        cd_seek(slot, be32(header + 4));
        cpu.a[0] = base;
        cpu.a[7] = base + 0x80;
        cd_setstat(slot, SS_Play);
        for (uint32_t t = 0; t < header[8]; t++) {
            cd_sector_tick();
            process_table[0].signal_count = 0;
            if (t == 200) cd_setstat(slot, SS_Abort);
        }
        StateStream w = state_writer();
        cd_serialize(w);
        StateStream r = state_reader(w.buffer.data(), w.buffer.size());
        cd_serialize(r);
        if (r.failed) std::abort();   // a state just written must load again
        cd_close(slot);
    }
    return 0;
}
