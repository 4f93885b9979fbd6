#include "fuzz/state_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "host/save_state.h"
#include "host/settings.h"
#include "host/smooth_motion.h"
#include "host/wiring.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/events.h"
#include "runtime/os9/kernel.h"
#include "runtime/power_on.h"

namespace {

constexpr uint32_t picture_address = 0x200000;
constexpr uint32_t picture_bytes = 384 * 240;
constexpr uint32_t program_address = 0x300000;
constexpr uint32_t kept_guest_bytes = 256;

std::vector<uint8_t> template_payload;
std::filesystem::path host_folder;

// A run ends by a fatal report, the game's exit or its field limit.
struct RunEnded {};
int32_t fields_presented, field_limit;

void quiet(const char*) {}
[[noreturn]] void end_by_report(const char*) { throw RunEnded{}; }
[[noreturn]] void end_by_exit(int32_t) { throw RunEnded{}; }
void count_field() {
    if (++fields_presented >= field_limit) throw RunEnded{};
}

void remove_host_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(host_folder, ignored);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void no_routines() { build_dispatch_array_from(nullptr, 0); }

int32_t display_control(uint32_t function, int32_t d3, int32_t d4, int32_t d5) {
    cpu.d[2] = function;
    cpu.d[3] = uint32_t(d3);
    cpu.d[4] = uint32_t(d4);
    cpu.d[5] = uint32_t(d5);
    ucm_setstat(0x56);
    return int32_t(cpu.d[0]);
}

// Fills the picture over and over with a byte that steps by one per pass:
//   loop: addq.l #1,(a0); move.b d0,(a1)+; addq.b #1,d0; cmpa.l d2,a1; blt loop
//         movea.l d3,a1; addq.b #1,d1; move.b d1,d0; bra loop
void write_picture_program() {
    static const uint16_t words[] = {0x5290, 0x12C0, 0x5200, 0xB3C2, 0x6DF6, 0x2243, 0x5201, 0x1001, 0x60EE};
    uint32_t at = program_address;
    for (uint16_t w : words) {
        guest_write16(at, w);
        at += 2;
    }
}

}  // namespace

void state_machine_set_up() {
    std::filesystem::path top = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    host_folder = top / ("qarvex_state_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(host_folder);
    std::atexit(remove_host_folder);
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", host_folder.string().c_str());

    host_services = default_host_services();
    wire_player_services(host_services);
    host_services.log_line = quiet;
    host_services.fatal_report = end_by_report;
    host_services.exit_program = end_by_exit;
    host_services.present_field = count_field;
    PowerOnParts parts;
    parts.build_entry_table = no_routines;
    power_on(parts);
    // The program's memory, handed out by the kernel as a process's would be
    // (a state's stack and program counter must lie in such memory).
    uint32_t granted = 0;
    if (mem_alloc(0x300000, &granted) != free_memory_start) std::abort();

    // One FCT: CLUT8 plane A from the picture, every CLUT entry its own colour.
    int32_t fct = display_control(0, 0, 4, 0);
    display_control(4, fct, 0, int32_t(0xC0000003));
    display_control(4, fct, 1, int32_t(0xC1000008));
    display_control(4, fct, 2, int32_t(0x40000000 | picture_address));
    display_control(14, fct, 0, 0);
    for (uint32_t i = 0; i < 256; i++) decoder.clut[i] = (i * 0x010305u) & 0xFFFFFF;
    // A recorded picture, so that smooth motion has records.
    smooth_enabled = 1;
    guest_write32(0x270000, 0);
    guest_write32(0x270004, 384);
    smooth_begin_blit(0x301000, 1, 10, 10, picture_address, 0x270000);
    smooth_record_write(picture_address + 10 * 384 + 10, 2, 0x7777);
    smooth_end_blit();
    smooth_enabled = 0;
    // A cyclic alarm of the game's kind, 16 a second.
    alarm_table[0] = Alarm{1, 1, next_alarm_id++, 505, cpu.instruction_count + 250000, 250000};

    write_picture_program();
    cpu.pc = program_address;
    cpu.a[0] = 0x3F0000;
    cpu.a[1] = picture_address;
    cpu.d[2] = picture_address + picture_bytes;
    cpu.d[3] = picture_address;
    cpu.a[7] = 0x3E0000;
    state_machine_run(3);

    // The template: the machine as it is, with only its first guest bytes.
    StateStream image;
    build_state_image(image);
    const size_t guest_count = state_header_size + cpu_record_size + 4;
    const uint32_t n = get_u32(image.buffer.data() + guest_count);
    template_payload.assign(image.buffer.begin() + state_header_size, image.buffer.begin() + guest_count);
    uint8_t count[4];
    put_u32(count, kept_guest_bytes);
    template_payload.insert(template_payload.end(), count, count + 4);
    template_payload.insert(template_payload.end(), image.buffer.begin() + guest_count + 4,
                            image.buffer.begin() + guest_count + 4 + kept_guest_bytes);
    template_payload.insert(template_payload.end(), image.buffer.begin() + guest_count + 4 + n, image.buffer.end());
}

size_t state_template_payload_size() { return template_payload.size(); }

void state_file_of_input(const uint8_t* data, size_t size, std::vector<uint8_t>& file) {
    file.clear();
    if (size < 1) return;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
        return;
    }
    file.resize(state_header_size);
    file.insert(file.end(), template_payload.begin(), template_payload.end());
    uint8_t* payload = file.data() + state_header_size;
    size_t length = template_payload.size();
    size_t at = 1;
    if (size >= 4) {
        uint32_t cut = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
        if (cut != 0 && cut < length) length = cut;
        at = 4;
    }
    while (at + 4 <= size) {
        size_t offset = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16;
        size_t run = data[at + 3];
        at += 4;
        for (size_t i = 0; i < run && at < size; i++, at++)
            if (offset + i < length) payload[offset + i] = data[at];
    }
    file.resize(state_header_size + length);
    payload = file.data() + state_header_size;
    std::memcpy(file.data(), "QRVX-SS1", 8);
    put_u32(file.data() + 8, state_format_version);
    put_u32(file.data() + 12, state_build_stamp());
    put_u32(file.data() + 16, uint32_t(length));
    put_u32(file.data() + 20, fnv1a32(payload, length));
}

int32_t state_machine_run(int32_t fields) {
    fields_presented = 0;
    field_limit = fields;
    const int64_t step_limit = int64_t(fields + 1) * field_period;
    try {
        for (int64_t step = 0; step < step_limit; step++) {
            // Translated code is none here: the run loop would end with its fatal report.
            if (in_translated_range(cpu.pc)) break;
            interp_pc = cpu.pc;
            interp_leave = 0;
            interp_branch_taken = 0;
            cpu.instruction_count += 1;
            interp_step();
            cpu.pc = interp_pc;
            if (cpu.instruction_count >= cpu.event_deadline) service_events();
        }
    } catch (const RunEnded&) {
    }
    // What an ended run leaves half done; the caller puts the machine back.
    // NVR files the run made would change the next input's free space.
    std::error_code error;
    for (std::filesystem::directory_iterator it(host_folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() != "nvr_csd") std::filesystem::remove_all(it->path(), error);
    interp_depth = 0;
    interp_leave = 0;
    interp_branch_taken = 0;
    run_depth = 0;
    sleep_depth = 0;
    return fields_presented;
}
