#include "host/save_state.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <system_error>
#include <vector>

#include "host/little_endian.h"
#include "host/options.h"
#include "host/osd.h"
#include "host/smooth_motion.h"
#include "host/state_checks.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"

int32_t state_slot = 1;
int32_t state_request;

static const char state_magic[8] = {'Q', 'R', 'V', 'X', '-', 'S', 'S', '1'};

static uint32_t stamp_step(uint32_t hash, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 16777619u;
    }
    return hash;
}

uint32_t build_stamp_of(const RecompHeader& header, const RecompEntry* entries, size_t count) {
    uint32_t hash = 0xD079B12C;
    for (uint32_t value : {header.entry_count, header.range_start, header.range_end}) hash = stamp_step(hash, value);
    for (size_t i = 0; i < count; i++) hash = stamp_step(hash, uint32_t(entries[i].address));
    return hash;
}

uint32_t state_build_stamp() { return build_stamp_of(recomp_header, entry_table(), entry_table_size()); }

uint32_t fnv1a32(const uint8_t* data, size_t length) {
    uint32_t hash = 0x811c9dc5;
    for (size_t i = 0; i < length; i++) {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

static void serialize_guest_memory(StateStream& s, uint32_t least_bytes) {
    uint32_t n = 0;
    if (s.mode == state_write) {
        uint64_t want = uint64_t(mem_high_water()) + 0x10000;
        if (want < least_bytes) want = least_bytes;
        if (want > guest_memory_size) want = guest_memory_size;
        n = uint32_t(want);
        serialize_u32(s, n);
        // Through a small piece that stays in the cache, so that the stream's
        // buffer is written once (growing it by resize would clear it first).
        static uint8_t piece[0x10000];
        for (uint32_t done = 0; done < n;) {
            uint32_t part = n - done < sizeof piece ? n - done : uint32_t(sizeof piece);
            guest_copy_out(piece, done, part);
            s.buffer.insert(s.buffer.end(), piece, piece + part);
            done += part;
        }
        return;
    }
    serialize_u32(s, n);
    if (s.failed || n > guest_memory_size || n > s.buffer.size() - s.read_position) {
        s.failed = true;
        return;
    }
    guest_copy_in(0, s.buffer.data() + s.read_position, n);
    s.read_position += n;
}

static void serialize_parts(StateStream& s, uint32_t least_bytes, bool with_memory) {
    uint8_t record[cpu_record_size];
    if (s.mode == state_write) cpu_to_record(record);
    serialize_bytes(s, record, sizeof record);
    if (s.mode == state_read && !s.failed) {
        cpu_from_record(record);
        // Every time the other parts restore is checked against this clock.
        if (cpu.instruction_count < 0 || cpu.instruction_count > clock_limit) s.failed = true;
    }
    serialize_u32(s, expected_a5);
    if (with_memory) serialize_guest_memory(s, least_bytes);
    // Each part checks what it reads and applies nothing of a failed stream;
    // the caller puts back the parts that were applied before a failure.
    if (!s.failed) os9_serialize(s);
    if (!s.failed) cd_serialize(s);
    if (!s.failed) video_serialize(s);
    if (!s.failed) audio_serialize(s);
    if (!s.failed) interp_serialize(s);
    if (!s.failed) smooth_serialize(s);
}

void serialize_machine_covering(StateStream& stream, uint32_t least_bytes) { serialize_parts(stream, least_bytes, true); }
void serialize_machine(StateStream& stream) { serialize_parts(stream, 0, true); }
void serialize_machine_except_memory(StateStream& stream) { serialize_parts(stream, 0, false); }

void build_state_image(StateStream& image) {
    image = state_writer();
    image.buffer.resize(state_header_size);
    serialize_machine(image);
    const uint8_t* payload = image.buffer.data() + state_header_size;
    size_t length = image.buffer.size() - state_header_size;
    uint8_t* header = image.buffer.data();
    std::memcpy(header, state_magic, sizeof state_magic);
    put32(header + 8, state_format_version);
    put32(header + 12, state_build_stamp());
    put32(header + 16, uint32_t(length));
    put32(header + 20, fnv1a32(payload, length));
}

// Header checks in the order of the messages: short or foreign, then another build.
static StateLoadResult check_header(const uint8_t* header, size_t got) {
    if (got < state_header_size || std::memcmp(header, state_magic, sizeof state_magic) != 0) return state_damaged;
    if (get32(header + 8) != state_format_version || get32(header + 12) != state_build_stamp())
        return state_other_version;
    return state_loaded;
}

// Restores the machine from a checked payload, or leaves it as it was: the
// parts apply themselves one after another, so the machine as it is now is
// kept first (covering every guest byte the payload would write) and put back
// when any part of the payload turns out unsound.
static StateLoadResult restore_payload(const uint8_t* payload, size_t length) {
    uint32_t payload_bytes = 0;
    if (length >= cpu_record_size + 8) payload_bytes = get32(payload + cpu_record_size + 4);
    if (payload_bytes > guest_memory_size) return state_damaged;
    if (length >= cpu_record_size && cpu_record_fault(payload)) return state_damaged;
    const uint32_t running_a5 = expected_a5;

    // Both streams keep their storage from load to load (a megabyte or more each).
    static StateStream backup = state_writer();
    static StateStream reader = state_writer();
    backup.buffer.clear();
    backup.mode = state_write;
    backup.read_position = 0;
    backup.failed = false;
    serialize_machine_covering(backup, payload_bytes);
    reader.buffer.assign(payload, payload + length);
    reader.mode = state_read;
    reader.read_position = 0;
    reader.failed = false;
    serialize_machine(reader);
    // A payload that reads whole may still hold what no run of this program
    // could have left (see state_checks.h); it is taken back like a damaged one.
    if (!reader.failed && !restored_state_fault(running_a5)) return state_loaded;
    backup.mode = state_read;
    backup.read_position = 0;
    serialize_machine(backup);
    if (backup.failed) fatal_error("save state: the running machine could not be put back");
    return state_damaged;
}

StateLoadResult load_state_image(const uint8_t* data, size_t size) {
    StateLoadResult header = check_header(data, size);
    if (header != state_loaded) return header;
    uint32_t length = get32(data + 16);
    if (length > size - state_header_size) return state_damaged;
    const uint8_t* payload = data + state_header_size;
    if (fnv1a32(payload, length) != get32(data + 20)) return state_damaged;
    close_nvr_files();
    return restore_payload(payload, length);
}

void state_file_path(int32_t slot, char* out, size_t size) { std::snprintf(out, size, "%s/state_%d.qvs", saves_dir, slot); }

void remove_unfinished_state_files() {
    // A temporary state file is renamed over its slot's file once it is
    // complete: one still there was cut short, and the slot's file (if any)
    // is the newest whole state.
    for (int32_t slot = 1; slot <= state_slot_count; slot++) {
        char path[host_path_capacity + 40];
        state_file_path(slot, path, sizeof path);
        std::strncat(path, ".tmp", sizeof path - std::strlen(path) - 1);
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular &&
            std::remove(path) == 0)
            log_message(1, "state file %s left unfinished by the last run; removed", path);
    }
}

void request_state(int32_t load) { state_request = load ? 2 : 1; }

void request_load_state(int32_t n) {
    if (n < 1 || n > state_slot_count) return;
    state_slot = n;
    state_request = 2;
}

static bool slot_file_exists(int32_t slot) {
    char path[host_path_capacity + 32];
    state_file_path(slot, path, sizeof path);
    std::FILE* f = open_regular_file(path, "rb", nullptr);
    if (!f) return false;
    std::fclose(f);
    return true;
}

void next_state_slot() {
    state_slot = state_slot % state_slot_count + 1;
    show_osd_message("STATE SLOT %d%s", state_slot, slot_file_exists(state_slot) ? "" : " EMPTY");
}

void save_state() {
    if (const char* blocker = save_blocker()) {
        show_osd_message("CANNOT SAVE: %s", blocker);
        return;
    }
    StateStream image;
    build_state_image(image);
    char path[host_path_capacity + 32], temp[host_path_capacity + 40];
    state_file_path(state_slot, path, sizeof path);
    std::snprintf(temp, sizeof temp, "%s.tmp", path);
    // The slot's file is replaced only by a completely written one, written
    // to a regular file of its own (the open of a FIFO there would wait for a
    // reader).
    bool ok = false;
    std::error_code error;
    const std::filesystem::file_status temp_status = std::filesystem::status(temp, error);
    const bool temp_usable = !std::filesystem::exists(temp_status) || std::filesystem::is_regular_file(temp_status);
    if (std::FILE* f = temp_usable ? std::fopen(temp, "wb") : nullptr) {
        ok = std::fwrite(image.buffer.data(), 1, state_header_size, f) == state_header_size;
        size_t length = image.buffer.size() - state_header_size;
        if (ok) ok = std::fwrite(image.buffer.data() + state_header_size, 1, length, f) == length;
        if (std::fclose(f) != 0) ok = false;
        if (ok) ok = host_services.replace_file(temp, path) == 0;
        if (!ok) std::remove(temp);
    }
    if (ok)
        show_osd_message("STATE %d SAVED", state_slot);
    else
        show_osd_message("STATE %d: WRITE FAILED", state_slot);
}

static StateLoadResult read_and_load(std::FILE* f) {
    uint8_t header[state_header_size];
    size_t got = std::fread(header, 1, sizeof header, f);
    StateLoadResult checked = check_header(header, got);
    if (checked != state_loaded) return checked;
    uint32_t length = get32(header + 16);
    // A length beyond the end of the file is damage, found without allocating for it.
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return state_damaged;
    long end = std::ftell(f);
    if (end < here || uint64_t(end - here) < length || std::fseek(f, here, SEEK_SET) != 0) return state_damaged;
    std::vector<uint8_t> image;
    try {
        image.resize(state_header_size + size_t(length) + 1);
    } catch (const std::bad_alloc&) {
        return state_damaged;
    }
    std::memcpy(image.data(), header, state_header_size);
    if (std::fread(image.data() + state_header_size, 1, length, f) != length) return state_damaged;
    return load_state_image(image.data(), state_header_size + length);
}

void load_state() {
    char path[host_path_capacity + 32];
    state_file_path(state_slot, path, sizeof path);
    // Only a regular file is a state: a folder or a FIFO of the slot's name is
    // no file at all (and the open does not wait for a FIFO's writer).
    std::FILE* f = open_regular_file(path, "rb", nullptr);
    if (!f) {
        show_osd_message("STATE %d EMPTY", state_slot);
        return;
    }
    StateLoadResult result = read_and_load(f);
    std::fclose(f);
    if (result == state_loaded)
        show_osd_message("STATE %d LOADED", state_slot);
    else if (result == state_other_version)
        show_osd_message("STATE %d IS FROM ANOTHER VERSION", state_slot);
    else
        show_osd_message("STATE %d IS DAMAGED", state_slot);
}

static bool nvr_host_file_open() {
    for (const PathRecord& path : path_table)
        if (path.type == path_nvr && path.nvr_file != 0) return true;
    return false;
}

void service_state_request() {
    if (state_request == 0 || runahead_active || run_depth != 1 || sleep_depth != 0) return;
    // A load waits until the game has finished writing its save file.
    if (state_request == 2 && nvr_host_file_open()) return;
    int32_t request = state_request;
    state_request = 0;
    if (request == 2)
        load_state();
    else
        save_state();
}
