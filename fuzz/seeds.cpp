// Makes the fuzzers' seed corpora at build time: inputs that reach deep into
// the code from the first run, instead of the few bytes a fuzzer grows from
// nothing in a minute.
//   qarvex_fuzz_seeds FOLDER    writes FOLDER/disc/* and FOLDER/state/*
//
// Disc seeds (see disc_fuzz.cpp for the input): the builder-made template
// disc unpatched, with each of its files played from a play control block
// whose lists take every channel, with a cut image, and a cue sheet naming the
// template image. State seeds (see state_machine.h): the template payload as
// it is and cut at a few lengths, the saved state of the running machine as a
// whole file, a few patched registers and clock, and registers no run can
// leave in the cpu record, a saved signal context and the intercept handler.
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/state_machine.h"

namespace fs = std::filesystem;

static bool write_seed(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

static void put_be32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) v[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A disc input: the header, then 256 guest bytes at the base holding a PCB at
// +0 whose video, audio and data lists (at +0x20, one list for all three)
// name one PCL at +0xA0 with a buffer of four sectors outside the 256 bytes.
static std::vector<uint8_t> disc_input(uint8_t file, uint8_t ticks, uint16_t cut) {
    const uint32_t base = 0x200000;
    std::vector<uint8_t> v(16 + 256, 0);
    put_be32(v, 0, base);
    put_be32(v, 4, 0);
    v[8] = ticks;
    v[9] = file;
    v[10] = uint8_t(cut >> 8);
    v[11] = uint8_t(cut);
    put_be32(v, 12, 5000);
    const size_t pcb = 16;
    v[pcb + 2] = 0x01;   // signal 501
    v[pcb + 3] = 0xF5;
    put_be32(v, pcb + 4, 3);           // records
    put_be32(v, pcb + 8, 0xFFFFFFFF);  // every channel
    for (size_t list : {size_t(14), size_t(18), size_t(22)}) put_be32(v, pcb + list, base + 0x20);
    for (size_t ch = 0; ch < 32; ch++) put_be32(v, pcb + 0x20 + 4 * ch, base + 0xA0);
    const size_t pcl = pcb + 0xA0;
    v[pcl + 5] = 0x02;                   // signal 2
    put_be32(v, pcl + 10, base + 0x1000);  // buffer
    put_be32(v, pcl + 14, 4);            // sectors
    return v;
}


// A patch of an input (see state_machine.h): bytes at a payload offset.
static void patch(std::vector<uint8_t>& input, size_t offset, const std::vector<uint8_t>& bytes) {
    input.push_back(uint8_t(offset));
    input.push_back(uint8_t(offset >> 8));
    input.push_back(uint8_t(offset >> 16));
    input.push_back(uint8_t(bytes.size()));
    input.insert(input.end(), bytes.begin(), bytes.end());
}

static std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
static uint32_t get_le32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// Process 1's record in the template payload, from a whole-file input of it:
// after the cpu record, expected_a5, the guest bytes, the free list and the
// high water.
static size_t process_record_offset(const std::vector<uint8_t>& saved_input) {
    const size_t payload = 1 + 24, count = 104 + 4;
    const size_t os9 = count + 4 + get_le32(saved_input, payload + count);
    return os9 + 4 + 8 * size_t(get_le32(saved_input, payload + os9)) + 4;
}

// Registers (offsets in the 104-byte cpu record and in a 72-byte signal
// context alike) set to values no run can leave.
struct RegisterSeed {
    const char* name;
    size_t offset;
    uint32_t value;
};
static const RegisterSeed register_seeds[] = {
    {"pc_in_free_memory", 64, 0x500000}, {"pc_odd", 64, 0x300001},  {"pc_top_bit", 64, 0x10300000},
    {"a5_bit_28", 52, 0x10000000},       {"a6_unused", 56, 0xF80000}, {"a7_in_a_module", 60, 0x0E0100},
    {"a7_top", 60, 0xFFFFFFD3},
};

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fs::path disc = fs::path(argv[1]) / "disc", state = fs::path(argv[1]) / "state";
    std::error_code error;
    fs::remove_all(argv[1], error);
    fs::create_directories(disc);
    fs::create_directories(state);
    bool ok = true;

    for (uint8_t file = 0; file < 5; file++) ok = write_seed(disc, "play_" + std::to_string(file), disc_input(file, 40, 0)) && ok;
    ok = write_seed(disc, "cut_image", disc_input(3, 60, 0xC000)) && ok;
    ok = write_seed(disc, "untouched", std::vector<uint8_t>(16, 0)) && ok;
    std::vector<uint8_t> cue(16, 0);
    cue[9] = 0x80;
    const std::string sheet = "REM made for the fuzzer\nFILE \"img.bin\" BINARY\n  TRACK 01 MODE2/2352\n";
    cue.insert(cue.end(), sheet.begin(), sheet.end());
    ok = write_seed(disc, "cue_sheet", cue) && ok;

    state_machine_set_up();
    const size_t length = state_template_payload_size();
    ok = write_seed(state, "template", {0x00}) && ok;
    for (size_t cut : {length / 4, length / 2, length - 8}) {
        std::vector<uint8_t> v = {0x00, uint8_t(cut), uint8_t(cut >> 8), uint8_t(cut >> 16)};
        ok = write_seed(state, "cut_" + std::to_string(cut), v) && ok;
    }
    std::vector<uint8_t> saved;
    const uint8_t template_input = 0;
    state_file_of_input(&template_input, 1, saved);
    saved.insert(saved.begin(), 0x01);
    ok = write_seed(state, "saved_state", saved) && ok;
    // The program counter (cpu record +64) at the start of guest memory, and
    // the clock (+80) a second on.
    ok = write_seed(state, "pc_at_zero", {0x00, 0, 0, 0, 64, 0, 0, 4, 0, 0, 0, 0}) && ok;
    ok = write_seed(state, "clock_on", {0x00, 0, 0, 0, 82, 0, 0, 1, 0x3D}) && ok;
    // Registers no run can leave: in the cpu record, in a saved signal
    // context of process 1 (its record after the free list and the high
    // water) and in its intercept handler.
    const size_t process0 = process_record_offset(saved);
    const size_t context0 = process0 + 280, depth = process0 + 1432;
    const std::vector<uint8_t> cpu_registers(saved.begin() + 1 + 24, saved.begin() + 1 + 24 + 68);
    std::vector<uint8_t> context = {0x00, 0, 0, 0};
    patch(context, depth, le32(1));
    patch(context, context0, cpu_registers);
    ok = write_seed(state, "context_of_the_cpu", context) && ok;   // a sound one, which loads
    for (const RegisterSeed& r : register_seeds) {
        std::vector<uint8_t> v = {0x00, 0, 0, 0};
        patch(v, r.offset, le32(r.value));
        ok = write_seed(state, std::string("cpu_") + r.name, v) && ok;
        // The same in a context that is otherwise the cpu's registers.
        std::vector<uint8_t> c = {0x00, 0, 0, 0};
        patch(c, depth, le32(1));
        patch(c, context0, cpu_registers);
        patch(c, context0 + r.offset, le32(r.value));
        ok = write_seed(state, std::string("context_") + r.name, c) && ok;
    }
    for (const auto& [name, offset, byte] : {std::tuple<const char*, size_t, uint8_t>{"cpu_flag_n_2", 69, 2},
                                             {"cpu_system_byte_bit_6", 73, 0x40},
                                             {"cpu_reserved_byte", 75, 1},
                                             {"cpu_yield_request_2", 96, 2}}) {
        std::vector<uint8_t> v = {0x00, 0, 0, 0};
        patch(v, offset, {byte});
        ok = write_seed(state, name, v) && ok;
    }
    std::vector<uint8_t> handler = {0x00, 0, 0, 0};
    patch(handler, process0 + 268, le32(0x500001));
    ok = write_seed(state, "intercept_pc_odd", handler) && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: could not write the seeds to %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
