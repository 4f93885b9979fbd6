// Every one of the 65,536 opcodes through the interpreter's table of handlers
// and through its general decoder, from the same machine states: both must
// leave the same registers, flags, pc, transfer marks, memory and write
// reports, or end in the same fatal report.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/state_stream.h"
#include "tests/support/fatal_capture.h"

namespace {

constexpr uint32_t code_at = 0x200000;
constexpr uint32_t data_at = 0x300000;   // where the address registers point
constexpr uint32_t data_size = 0x20000;

struct Write {
    uint32_t address, size, value;
    bool operator==(const Write&) const = default;
};
std::vector<Write> writes;
void record_write(uint32_t address, uint32_t size, uint32_t value) { writes.push_back({address, size, value}); }

uint32_t page_hash(uint32_t page) {
    uint32_t hash = 0x811c9dc5;
    const uint32_t n = page < guest_page_count ? guest_page_size : uint32_t(guest_ram_size - guest_memory_size);
    for (uint32_t i = 0; i < n; i++) hash = (hash ^ guest_ram[(page << guest_page_shift) + i]) * 16777619u;
    return hash;
}

struct Outcome {
    uint32_t d[8], a[8];
    uint8_t x, n, z, v, c, system;
    uint32_t pc;
    int32_t leave, branch_taken;
    std::string fatal;
    std::vector<Write> writes;
    std::map<uint32_t, uint32_t> pages;   // the written pages' contents, hashed

    std::string differences(const Outcome& o) const {
        std::ostringstream out;
        out << std::hex;
        for (int i = 0; i < 8; i++)
            if (d[i] != o.d[i]) out << " d" << i << " " << d[i] << "/" << o.d[i];
        for (int i = 0; i < 8; i++)
            if (a[i] != o.a[i]) out << " a" << i << " " << a[i] << "/" << o.a[i];
        if (x != o.x || n != o.n || z != o.z || v != o.v || c != o.c) out << " flags";
        if (system != o.system) out << " sr_system";
        if (pc != o.pc) out << " pc " << pc << "/" << o.pc;
        if (leave != o.leave) out << " leave";
        if (branch_taken != o.branch_taken) out << " branch taken";
        if (fatal != o.fatal) out << " fatal '" << fatal << "'/'" << o.fatal << "'";
        if (!(writes == o.writes)) out << " write reports";
        if (pages != o.pages) out << " memory";
        return out.str();
    }
};

struct Start {
    uint32_t d[8], a[8];
    uint16_t sr;
    uint16_t extension[4];
};

Start random_start(std::mt19937& random) {
    Start s;
    for (uint32_t& r : s.d) r = random();
    // Small index values now and then, so that indexed operands land near the data.
    if (random() & 1)
        for (uint32_t& r : s.d) r = (r & 0xFFFF0000) | (r & 0x00FF);
    for (uint32_t& r : s.a) r = data_at + 0x4000 + random() % (data_size - 0x8000);
    s.sr = uint16_t(random());
    for (uint16_t& w : s.extension) w = uint16_t(random());
    return s;
}

Outcome run(const Start& s, uint32_t op, void (*step)()) {
    for (int i = 0; i < 8; i++) cpu.d[i] = s.d[i];
    for (int i = 0; i < 8; i++) cpu.a[i] = s.a[i];
    set_status_register(s.sr);
    interp_pc = code_at;
    interp_leave = 0;
    interp_branch_taken = 0;
    writes.clear();
    smooth_write_recording = 1;
    Outcome o;
    o.fatal = fatal_message_of(step);
    smooth_write_recording = 0;
    std::memcpy(o.d, cpu.d, sizeof o.d);
    std::memcpy(o.a, cpu.a, sizeof o.a);
    o.x = cpu.flag_x;
    o.n = cpu.flag_n;
    o.z = cpu.flag_z;
    o.v = cpu.flag_v;
    o.c = cpu.flag_c;
    o.system = cpu.sr_system;
    o.pc = interp_pc;
    o.leave = interp_leave;
    o.branch_taken = interp_branch_taken;
    o.writes = writes;
    for (uint32_t p = 0; p <= guest_page_count; p++)
        if (guest_dirty_pages[p]) o.pages[p] = page_hash(p);
    (void)op;
    return o;
}

}  // namespace

TEST(InterpreterTable, EveryOpcodeDoesWhatTheGeneralDecoderDoes) {
    guest_memory_init();
    cpu = CpuState{};
    interp_only = 1;   // calls are interpreted: nothing leaves the interpreter
    interp_depth = 0;
    set_name_table(nullptr, 0);
    HostServices saved = host_services;
    host_services.smooth_record_write = record_write;

    std::mt19937 random(20240611);
    for (uint32_t i = 0; i < data_size; i++) guest_write8(data_at + i, uint8_t(random()));
    static uint8_t copy_bytes[guest_ram_size];
    GuestMemoryCopy copy = {copy_bytes, 0, false};

    int64_t compared = 0, failures = 0;
    for (uint32_t op = 0; op < 0x10000; op++) {
        if ((op & 0xFFF0) == 0x4E40) continue;   // TRAP: a system call, in both the same code
        for (int round = 0; round < 2; round++) {
            const Start s = random_start(random);
            guest_write16(code_at, uint16_t(op));
            for (int w = 0; w < 4; w++) guest_write16(code_at + 2 + 2 * w, s.extension[w]);
            guest_copy_take(copy);
            const Outcome table = run(s, op, interp_step);
            guest_copy_put_back(copy);
            const Outcome general = run(s, op, interp_step_decoded);
            guest_copy_put_back(copy);
            compared++;
            const std::string differences = table.differences(general);
            if (!differences.empty() && ++failures <= 20) {
                ADD_FAILURE() << std::hex << "opcode " << op << " (table/general):" << differences;
            }
        }
    }
    host_services = saved;
    interp_only = 0;
    EXPECT_EQ(failures, 0) << "of " << compared << " comparisons";
}
