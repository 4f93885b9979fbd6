// libFuzzer target: damaged state files through the state loader. A running
// player (kernel, a process, display tables, a smooth-motion picture) is saved
// once with its guest memory cut to 256 bytes, so that the loader reaches every
// part's records; each input patches that payload and the loader must either
// restore it or leave the machine exactly as it was.
//
// Input: byte 0 bit 0 set: the rest of the input is a whole state file as it
// stands. Otherwise bytes 1-3 cut the payload to that length (0: no cut), then
// patches {offset 3 bytes little-endian, length, bytes...}; the header is built
// around the result with the right checksum.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/save_state.h"
#include "host/settings.h"
#include "host/smooth_motion.h"
#include "host/wiring.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "runtime/power_on.h"

static std::vector<uint8_t> baseline;    // the machine's whole state, restored after each input
static std::vector<uint8_t> template_payload;

static void quiet(const char*) {}

static std::vector<uint8_t> machine_bytes() {
    StateStream s = state_writer();
    serialize_machine(s);
    return s.buffer;
}

static void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

static void no_routines() { build_dispatch_array_from(nullptr, 0); }

static void set_up() {
    host_services = default_host_services();
    wire_player_services(host_services);
    host_services.log_line = quiet;
    PowerOnParts parts;
    parts.build_entry_table = no_routines;
    power_on(parts);
    // A display table and a recorded picture, so that every part has records.
    cpu.d[2] = 0;
    cpu.d[3] = 0;
    cpu.d[4] = 4;
    ucm_setstat(0x56);
    smooth_enabled = 1;
    guest_write32(0x270000, 0);
    guest_write32(0x270004, 384);
    smooth_begin_blit(0x301000, 1, 10, 10, 0x200000, 0x270000);
    smooth_record_write(0x200000 + 10 * 384 + 10, 2, 0x7777);
    smooth_end_blit();
    smooth_enabled = 0;

    StateStream image;
    build_state_image(image);
    const size_t guest_count = state_header_size + cpu_record_size + 4;
    uint32_t n = uint32_t(image.buffer[guest_count]) | uint32_t(image.buffer[guest_count + 1]) << 8 |
                 uint32_t(image.buffer[guest_count + 2]) << 16 | uint32_t(image.buffer[guest_count + 3]) << 24;
    const uint32_t kept = 256;
    template_payload.assign(image.buffer.begin() + state_header_size, image.buffer.begin() + guest_count);
    uint8_t count[4];
    put_u32(count, kept);
    template_payload.insert(template_payload.end(), count, count + 4);
    template_payload.insert(template_payload.end(), image.buffer.begin() + guest_count + 4,
                            image.buffer.begin() + guest_count + 4 + kept);
    template_payload.insert(template_payload.end(), image.buffer.begin() + guest_count + 4 + n, image.buffer.end());
    baseline = machine_bytes();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (baseline.empty()) set_up();
    if (size < 1) return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        std::vector<uint8_t> payload = template_payload;
        size_t at = 1;
        if (size >= 4) {
            uint32_t cut = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
            if (cut != 0 && cut < payload.size()) payload.resize(cut);
            at = 4;
        }
        while (at + 4 <= size) {
            size_t offset = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16;
            size_t length = data[at + 3];
            at += 4;
            for (size_t i = 0; i < length && at < size; i++, at++)
                if (offset + i < payload.size()) payload[offset + i] = data[at];
        }
        file.resize(state_header_size);
        std::memcpy(file.data(), "QRVX-SS1", 8);
        put_u32(file.data() + 8, state_format_version);
        put_u32(file.data() + 12, state_build_stamp());
        put_u32(file.data() + 16, uint32_t(payload.size()));
        put_u32(file.data() + 20, fnv1a32(payload.data(), payload.size()));
        file.insert(file.end(), payload.begin(), payload.end());
    }
    StateLoadResult result = load_state_image(file.data(), file.size());
    if (result != state_loaded) {
        if (machine_bytes() != baseline) {
            std::fprintf(stderr, "a refused state changed the machine\n");
            std::abort();
        }
        return 0;
    }
    // Back to the baseline for the next input.
    StateStream reader = state_reader(baseline.data(), baseline.size());
    serialize_machine(reader);
    if (reader.failed || machine_bytes() != baseline) {
        std::fprintf(stderr, "the baseline could not be restored\n");
        std::abort();
    }
    return 0;
}
