// State files whose registers could not have been left by a run, end to end
// on the synthetic game disc with the released program's routines: the game
// runs to its title menu, saves slot 1 there, and then loads slot 1 again and
// again, each time a copy of that real state with one register of its cpu
// record, of a saved signal context or of an intercept handler set to a value
// no run can leave (the checksum made right again). Every load is refused as
// damaged and the game goes on exactly as in a run whose loads were refused
// for a damaged header instead: both machines are compared byte for byte
// before the last load, which loads the saved state itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/osd.h"
#include "host/save_state.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "tests/e2e/game/game_disc.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

namespace {

constexpr uint64_t save_field = 1000;        // the title menu

// ---- the state file's payload --------------------------------------------------

uint32_t get32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void reseal(std::vector<uint8_t>& f) {
    put32(f, 16, uint32_t(f.size() - state_header_size));
    put32(f, 20, fnv1a32(f.data() + state_header_size, f.size() - state_header_size));
}

// Where the records lie in a state file.
constexpr size_t cpu_at = state_header_size;
constexpr size_t process_size = 1436, context_size = 72;
struct Layout {
    size_t os9;        // the kernel record: the free list first
    size_t process0;   // process 1's record
    uint32_t first_free;
    int32_t contexts;
};
Layout layout_of(const std::vector<uint8_t>& f) {
    Layout l{};
    const size_t count = cpu_at + cpu_record_size + 4;
    l.os9 = count + 4 + get32(f, count);
    const uint32_t blocks = get32(f, l.os9);
    l.first_free = blocks > 0 ? get32(f, l.os9 + 4) : 0;
    l.process0 = l.os9 + 4 + 8 * size_t(blocks) + 4;
    l.contexts = int32_t(get32(f, l.process0 + process_size - 4));
    return l;
}
size_t context_at(const Layout& l, int32_t i) { return l.process0 + 280 + context_size * size_t(i); }

// An even address of the translated range that no routine serves.
uint32_t address_no_routine_serves() {
    for (uint32_t a = recomp_header.range_start + 0x1000; a < recomp_header.range_end; a += 2)
        if (!dispatch_array[(a - recomp_header.range_start) / 2]) return a;
    return 0;
}

struct Case {
    std::string what;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// The registers a run resumes with, at `regs` (A0 to A7 at +32, the pc at
// +64) in a record of either layout, each set impossible in turn.
void register_cases(std::vector<Case>& cases, const std::string& where, size_t regs, const Layout& l) {
    const size_t pc = regs + 64, a5 = regs + 32 + 20, a6 = regs + 32 + 24, a7 = regs + 32 + 28;
    const uint32_t unserved = address_no_routine_serves(), in_free_memory = l.first_free + 0x100;
    auto set = [](size_t at, uint32_t v) { return [=](std::vector<uint8_t>& f) { put32(f, at, v); }; };
    auto flip = [](size_t at, uint32_t bits) { return [=](std::vector<uint8_t>& f) { put32(f, at, get32(f, at) ^ bits); }; };
    cases.push_back({where + " pc in the translated range where no routine starts", set(pc, unserved)});
    cases.push_back({where + " pc odd", flip(pc, 1)});
    cases.push_back({where + " pc with a top bit", flip(pc, 0x10000000)});
    cases.push_back({where + " pc in free memory", set(pc, in_free_memory)});
    cases.push_back({where + " pc below every module", set(pc, 0x001000)});
    cases.push_back({where + " A5 with bit 28", flip(a5, 0x10000000)});
    cases.push_back({where + " A5 a long on", [=](std::vector<uint8_t>& f) { put32(f, a5, get32(f, a5) + 4); }});
    cases.push_back({where + " A6 with bit 28", flip(a6, 0x10000000)});
    cases.push_back({where + " A6 in free memory", set(a6, in_free_memory)});
    cases.push_back({where + " A6 above the memory handed out", set(a6, 0xF80000)});
    cases.push_back({where + " A7 with bit 24", flip(a7, 0x01000000)});
    cases.push_back({where + " A7 in free memory", set(a7, in_free_memory)});
    cases.push_back({where + " A7 in a module", set(a7, 0x0E0100)});
    cases.push_back({where + " A7 at the top of the address space", set(a7, 0xFFFFFFD3)});
}

std::vector<Case> impossible_registers(const std::vector<uint8_t>& saved) {
    const Layout l = layout_of(saved);
    std::vector<Case> cases;
    register_cases(cases, "cpu", cpu_at, l);
    auto set_byte = [](size_t at, uint8_t v) { return [=](std::vector<uint8_t>& f) { f[at] = v; }; };
    cases.push_back({"cpu flag N 2", set_byte(cpu_at + 69, 2)});
    cases.push_back({"cpu flag C 0x80", set_byte(cpu_at + 72, 0x80)});
    cases.push_back({"cpu system byte bit 6", set_byte(cpu_at + 73, uint8_t(saved[cpu_at + 73] | 0x40))});
    cases.push_back({"cpu reserved byte", set_byte(cpu_at + 75, 1)});
    cases.push_back({"cpu yield request 2", [](std::vector<uint8_t>& f) { put32(f, cpu_at + 96, 2); }});
    for (int32_t i = 0; i < l.contexts; i++) {
        const std::string where = "context " + std::to_string(i);
        const size_t c = context_at(l, i);
        register_cases(cases, where, c, l);
        cases.push_back({where + " condition codes bit 5", set_byte(c + 68, uint8_t(saved[c + 68] | 0x20))});
        cases.push_back({where + " system byte bit 6", set_byte(c + 69, uint8_t(saved[c + 69] | 0x40))});
        cases.push_back({where + " reserved byte", set_byte(c + 70, 1)});
    }
    const uint32_t unserved = address_no_routine_serves();
    cases.push_back({"intercept handler where no routine starts",
                     [=](std::vector<uint8_t>& f) { put32(f, l.process0 + 268, unserved); }});
    cases.push_back({"intercept A6 above the memory handed out",
                     [=](std::vector<uint8_t>& f) { put32(f, l.process0 + 272, 0xF80000); }});
    return cases;
}

// ---- the run ----------------------------------------------------------------

fs::path slot_file;
std::vector<uint8_t> saved_state;   // slot 1 as the save wrote it
int32_t loads_asked;

struct Refusal {
    std::string what;
    std::string message;
    bool machine_unchanged;
};
std::vector<Refusal> refusals;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::string s = file_text(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void write_slot(const std::vector<uint8_t>& f) {
    std::FILE* out = std::fopen(slot_file.string().c_str(), "wb");
    if (!out) return;
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
}

// The machine as it is (its state record and the whole of guest memory), kept
// in storage that serves every case.
struct MachineCopy {
    StateStream record = state_writer();
    std::vector<uint8_t> memory = std::vector<uint8_t>(guest_ram_size);
    void take() {
        record.buffer.clear();
        serialize_machine(record);
        std::memcpy(memory.data(), guest_ram, guest_ram_size);
    }
    bool same_as_now() const {
        StateStream now = state_writer();
        serialize_machine(now);
        return now.buffer == record.buffer && std::memcmp(memory.data(), guest_ram, guest_ram_size) == 0;
    }
};

// Script key O, the first time: every damaged copy of the saved state is
// loaded there and then; the second time: the saved state itself, through the
// request the run loop serves.
void script_state_request(int32_t load) {
    if (load && loads_asked++ == 0) {
        saved_state = file_bytes(slot_file);
        if (saved_state.size() < state_header_size + cpu_record_size) return;
        for (const Case& c : impossible_registers(saved_state)) {
            std::vector<uint8_t> f = saved_state;
            c.damage(f);
            reseal(f);
            Refusal r{c.what, "", f != saved_state};
            if (!r.machine_unchanged) r.what += " (changes nothing)";
            write_slot(f);
            static MachineCopy before;
            before.take();
            load_state();
            r.message = osd_text;
            r.machine_unchanged = r.machine_unchanged && before.same_as_now();
            refusals.push_back(r);
        }
        return;
    }
    if (load) write_slot(saved_state);
    request_state(load);
}

}  // namespace

TEST(StateRegisters, AStateWithAnyRegisterImpossibleIsRefusedAndTheGameGoesOnUnchanged) {
    const fs::path top = fresh_folder("states"), disc = top / "disc", program = top / "program";
    std::string error;
    ASSERT_TRUE(game_disc::write_game_disc(disc, &error)) << error;
    fs::create_directories(program / "saves");
    slot_file = program / "saves" / "state_1.qvs";
    const std::string script = std::to_string(save_field) + ":S:1," + std::to_string(save_field + 10) + ":O:1," +
                               std::to_string(save_field + 20) + ":O:1";
    const ScriptActions real_actions = script_actions;
    script_actions.request_state = script_state_request;
    ProgramRun run = run_installed_program(
        program, {"--headless", "--frames", std::to_string(save_field + 40), "--script", script, native(disc / "game.cue")});
    script_actions = real_actions;
    put_back_after_run();
    ASSERT_EQ(run.status, 0) << run.log;

    // A real state: saved on the title menu just as the field signal's
    // handler was entered, so that the game's own registers are a saved context.
    ASSERT_NE(run.log.find("STATE 1 SAVED"), std::string::npos) << run.log;
    ASSERT_GE(layout_of(saved_state).contexts, 1) << "no saved context in the state";
    ASSERT_GT(refusals.size(), 20u);
    for (const Refusal& r : refusals) {
        EXPECT_EQ(r.message, "STATE 1 IS DAMAGED") << r.what;
        EXPECT_TRUE(r.machine_unchanged) << r.what;
    }
    // The game went on to its field limit, and the saved state itself loads.
    EXPECT_NE(run.log.find("STATE 1 LOADED"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("reached " + std::to_string(save_field + 40) + " fields"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(top, ignored);
}
