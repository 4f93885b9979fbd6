// Every single-instruction case of the 68000 conformance set through
// interp_step: registers, pc, condition codes, the system byte and memory
// must match the real CPU's, except where the interpreter's own rule holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "tests/support/fatal_capture.h"

namespace {

// d0-d7, a0-a7, pc, sr
inline constexpr int register_fields = 18;

struct Case {
    std::string name;
    uint32_t before[register_fields];
    uint32_t after[register_fields];
    std::vector<std::pair<uint32_t, uint8_t>> memory_before;
    std::vector<std::pair<uint32_t, uint8_t>> memory_after;
};

bool parse_numbers(const std::string& line, std::vector<uint32_t>& out) {
    std::istringstream in(line.substr(1));
    out.clear();
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        unsigned long value = std::strtoul(word.c_str(), &end, 16);
        if (*end != 0) return false;
        out.push_back(uint32_t(value));
    }
    return true;
}

bool parse_memory(const std::string& line, std::vector<std::pair<uint32_t, uint8_t>>& out) {
    std::vector<uint32_t> numbers;
    if (!parse_numbers(line, numbers) || numbers.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < numbers.size(); i += 2) {
        if (numbers[i + 1] > 0xFF || numbers[i] > guest_address_mask) return false;
        out.emplace_back(numbers[i], uint8_t(numbers[i + 1]));
    }
    return true;
}

// Reads the five-line cases of one file; false on any line out of shape.
bool read_cases(const std::filesystem::path& path, std::vector<Case>& cases, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    std::string line[5];
    std::vector<uint32_t> numbers;
    for (size_t number = 1;; number += 5) {
        if (!std::getline(in, line[0])) return true;
        for (int i = 1; i < 5; i++)
            if (!std::getline(in, line[i])) line[i].clear();
        Case c;
        bool ok = line[0].size() > 2 && line[0][0] == 'T' && line[1][0] == 'I' && line[2][0] == 'M' &&
                  line[3][0] == 'F' && line[4][0] == 'N';
        ok = ok && parse_numbers(line[1], numbers) && numbers.size() == register_fields;
        if (ok) std::copy(numbers.begin(), numbers.end(), c.before);
        ok = ok && parse_numbers(line[3], numbers) && numbers.size() == register_fields;
        if (ok) std::copy(numbers.begin(), numbers.end(), c.after);
        ok = ok && parse_memory(line[2], c.memory_before) && parse_memory(line[4], c.memory_after);
        if (!ok) {
            error = path.filename().string() + ": case at line " + std::to_string(number) + " is malformed";
            return false;
        }
        c.name = line[0].substr(2);
        cases.push_back(std::move(c));
    }
}

// The writes the interpreter reported, in order.
struct ReportedWrite {
    uint32_t address;
    uint32_t size;
    uint32_t value;
};
std::vector<ReportedWrite> reported;
void record_write(uint32_t address, uint32_t size, uint32_t value) { reported.push_back({address, size, value}); }

// Comparisons left out because the interpreter's own rule holds where the
// real CPU's result is undefined, counted by reason (cases where they differ).
struct Exclusions {
    int64_t bcd_overflow = 0;
    int64_t bcd_non_decimal = 0;
};

// "000 ABCD -(A3), -(A5) cb0b": the mnemonic is the second word, the opcode the last.
std::string mnemonic_of(const std::string& name) {
    std::istringstream in(name);
    std::string index, mnemonic;
    in >> index >> mnemonic;
    return mnemonic;
}
uint32_t opcode_of(const std::string& name) {
    return uint32_t(std::strtoul(name.substr(name.find_last_of(' ') + 1).c_str(), nullptr, 16));
}

uint8_t byte_before(const Case& c, uint32_t address) {
    for (const auto& [a, byte] : c.memory_before)
        if (a == (address & guest_address_mask)) return byte;
    return 0;
}

// Where ABCD and SBCD leave their result: a data register's low byte, or a
// byte of memory reached through -(Ax) after the source's -(Ay).
struct BcdOperands {
    bool memory;
    int rx;
    uint32_t destination_address;
    uint8_t destination, source;
};
BcdOperands bcd_operands(const Case& c) {
    const uint32_t op = opcode_of(c.name);
    const int rx = (op >> 9) & 7, ry = op & 7;
    BcdOperands b{(op & 8) != 0, rx, 0, uint8_t(c.before[rx]), uint8_t(c.before[ry])};
    if (b.memory) {
        const uint32_t source_address = c.before[8 + ry] - (ry == 7 ? 2 : 1);
        b.destination_address = (rx == ry ? source_address : c.before[8 + rx]) - (rx == 7 ? 2 : 1);
        b.source = byte_before(c, source_address);
        b.destination = byte_before(c, b.destination_address);
    }
    return b;
}
bool has_non_decimal_digit(uint8_t v) { return (v & 0x0F) > 9 || (v >> 4) > 9; }

// Runs one case; returns a description of every mismatch ("" when it passes).
std::string run_case(const Case& c, Exclusions& excluded) {
    for (const auto& [address, byte] : c.memory_before) guest_write8(address, byte);
    for (int i = 0; i < 8; i++) cpu.d[i] = c.before[i];
    for (int i = 0; i < 8; i++) cpu.a[i] = c.before[8 + i];
    set_status_register(uint16_t(c.before[17]));
    cpu.instruction_count = 0;
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    cpu.yield_requested = 0;
    interp_pc = c.before[16];
    interp_leave = 0;
    interp_branch_taken = 0;

    reported.clear();
    smooth_write_recording = 1;
    std::string fatal = fatal_message_of([] { interp_step(); });
    smooth_write_recording = 0;

    uint32_t ccr_mask = 0x1F;
    uint32_t after[register_fields];
    std::copy(c.after, c.after + register_fields, after);
    std::map<uint32_t, uint8_t> expected(c.memory_after.begin(), c.memory_after.end());
    const std::string mnemonic = mnemonic_of(c.name);
    if (mnemonic == "ABCD" || mnemonic == "SBCD" || mnemonic == "NBCD") {
        // V after ABCD, SBCD and NBCD is undefined on the 68000; the BCD
        // helpers always clear it.
        if ((ccr_byte() ^ c.after[17]) & 0x02) excluded.bcd_overflow++;
        ccr_mask &= ~0x02u;
    }
    if (mnemonic == "ABCD" || mnemonic == "SBCD") {
        // Decimal arithmetic on a digit above 9 is undefined on the 68000; the
        // BCD helpers decide the decimal carry by "sum above 0x99", the real
        // CPU by the corrected high digit, which differ only for such digits.
        // The result byte and the flags are left out; all else is compared.
        const BcdOperands b = bcd_operands(c);
        if (has_non_decimal_digit(b.destination) || has_non_decimal_digit(b.source)) {
            const uint8_t result = b.memory ? guest_read8(b.destination_address) : uint8_t(cpu.d[b.rx]);
            const uint8_t want = b.memory ? expected[b.destination_address & guest_address_mask] : uint8_t(c.after[b.rx]);
            if (result != want || ((ccr_byte() ^ c.after[17]) & ccr_mask)) excluded.bcd_non_decimal++;
            ccr_mask = 0;
            if (b.memory) expected[b.destination_address & guest_address_mask] = result;
            else after[b.rx] = (after[b.rx] & ~0xFFu) | result;
        }
    }
    std::ostringstream problems;
    problems << std::hex;
    if (!fatal.empty()) problems << " fatal: " << fatal;
    for (int i = 0; i < 8; i++)
        if (cpu.d[i] != after[i]) problems << " d" << i << "=" << cpu.d[i] << " want " << after[i];
    for (int i = 0; i < 8; i++)
        if (cpu.a[i] != after[8 + i]) problems << " a" << i << "=" << cpu.a[i] << " want " << after[8 + i];
    if (interp_pc != after[16]) problems << " pc=" << interp_pc << " want " << after[16];
    if ((ccr_byte() ^ c.after[17]) & ccr_mask)
        problems << " ccr=" << int(ccr_byte()) << " want " << (c.after[17] & 0x1F);
    if (cpu.sr_system != ((c.after[17] >> 8) & sr_system_mask))
        problems << " sr_system=" << int(cpu.sr_system) << " want " << ((c.after[17] >> 8) & sr_system_mask);

    // Memory: the listed bytes, and no byte written outside them (every other
    // byte of the case's memory is 0 before and after).
    for (const auto& [address, byte] : expected)
        if (guest_read8(address) != byte)
            problems << " [" << address << "]=" << int(guest_read8(address)) << " want " << int(byte);
    // The reported writes, replayed in order, give the memory the step left.
    std::map<uint32_t, uint8_t> written;
    for (const ReportedWrite& w : reported)
        for (uint32_t i = 0; i < w.size; i++)
            written[(w.address + i) & guest_address_mask] = uint8_t(w.value >> (8 * (w.size - 1 - i)));
    for (const auto& [address, byte] : written) {
        if (guest_read8(address) != byte)
            problems << " reported [" << address << "]=" << int(byte) << " but memory has " << int(guest_read8(address));
        if (!expected.count(address) && guest_read8(address) != 0)
            problems << " stray write [" << address << "]=" << int(guest_read8(address));
    }
    // A byte the instruction changed must have been reported.
    for (const auto& [address, byte] : c.memory_after)
        if (byte != byte_before(c, address) && !written.count(address))
            problems << " [" << address << "] changed without a report";

    for (const auto& [address, byte] : c.memory_before) guest_write8(address, 0);
    for (const auto& [address, byte] : written) guest_write8(address, 0);
    return problems.str();
}

bool memory_is_clear() {
    for (size_t i = 0; i < guest_ram_size; i++)
        if (guest_ram[i]) return false;
    return true;
}

}  // namespace

TEST(InterpreterConformance, EveryCaseMatchesTheRealCpu) {
    const std::filesystem::path dir = QARVEX_CONFORMANCE_DIR;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    ASSERT_FALSE(error) << "cannot read the conformance cases in " << dir.string() << ": " << error.message();
    ASSERT_FALSE(files.empty()) << "no conformance cases in " << dir.string();
    std::sort(files.begin(), files.end());

    guest_memory_init();
    cpu = CpuState{};
    interp_only = 1;
    HostServices saved = host_services;
    host_services.smooth_record_write = record_write;

    int64_t cases = 0, passed = 0;
    Exclusions excluded;
    for (const auto& file : files) {
        std::vector<Case> list;
        std::string message;
        ASSERT_TRUE(read_cases(file, list, message)) << message;
        int failures = 0;
        for (const Case& c : list) {
            std::string problems = run_case(c, excluded);
            cases++;
            if (problems.empty()) {
                passed++;
            } else if (++failures <= 3) {
                ADD_FAILURE() << file.filename().string() << " " << c.name << ":" << problems;
            }
        }
        if (failures > 3) ADD_FAILURE() << file.filename().string() << ": " << failures << " cases fail in all";
        // A write the recorder never heard of would still be in memory.
        ASSERT_TRUE(memory_is_clear()) << file.filename().string() << " left a byte the recorder was not told of";
    }
    host_services = saved;
    interp_only = 0;

    std::printf("conformance: %lld of %lld cases pass; left out where they differ: V after BCD in %lld cases, "
                "the result and flags of BCD on digits above 9 in %lld cases\n",
                (long long)passed, (long long)cases, (long long)excluded.bcd_overflow,
                (long long)excluded.bcd_non_decimal);
    EXPECT_EQ(passed, cases);
}
