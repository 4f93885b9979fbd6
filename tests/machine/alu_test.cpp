#include "runtime/machine/alu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"

namespace {

enum ShiftType { AS = 0, LS = 1, ROX = 2, RO = 3 };
enum Direction { RIGHT = 0, LEFT = 1 };

const char* const type_names[4] = {"AS", "LS", "ROX", "RO"};
const char* const direction_names[2] = {"R", "L"};
const char* const size_names[3] = {"B", "W", "L"};

struct Outcome {
    uint32_t result;
    uint8_t x, n, z, v, c;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.x == b.x && a.n == b.n && a.z == b.z && a.v == b.v && a.c == b.c;
}

std::string describe(const Outcome& o) {
    char text[96];
    std::snprintf(text, sizeof text, "%08x X%d N%d Z%d V%d C%d", o.result, o.x, o.n, o.z, o.v, o.c);
    return text;
}

// The 68000 shift and rotate instructions taken one single-bit step at a time.
Outcome reference_shift(int type, int direction, int width, uint32_t value, uint32_t count, uint8_t x) {
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    const uint32_t top = 1u << (width - 1);
    uint32_t v = value & mask;
    uint8_t c = 0;
    uint8_t overflow = 0;
    for (uint32_t step = 0; step < count; step++) {
        const uint8_t out = direction == LEFT ? uint8_t((v & top) != 0) : uint8_t(v & 1);
        const uint32_t old = v;
        if (direction == LEFT) {
            v = (v << 1) & mask;
            if (type == ROX) v |= x;
            if (type == RO) v |= out;
            if (type == AS && ((v ^ old) & top)) overflow = 1;
        } else {
            v >>= 1;
            if (type == AS) v |= old & top;
            if (type == ROX && x) v |= top;
            if (type == RO && out) v |= top;
        }
        c = out;
        if (type != RO) x = out;
    }
    if (count == 0) c = type == ROX ? x : 0;
    return {v, x, uint8_t((v & top) != 0), uint8_t(v == 0), overflow, c};
}

void preset_flags(uint8_t x, uint8_t nzvc) {
    cpu.flag_x = x;
    cpu.flag_n = cpu.flag_z = cpu.flag_v = cpu.flag_c = nzvc;
}

Outcome run_shift(ShiftRotateHelper helper, uint32_t value, uint32_t count, uint8_t x, uint8_t nzvc) {
    preset_flags(x, nzvc);
    const uint32_t result = helper(value, count);
    return {result, cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};
}

// A fixed-seed 64-bit LCG, so that every C library draws the same sample.
struct Lcg {
    uint64_t state;
};

uint32_t next_random(Lcg& g) {
    g.state = g.state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(g.state >> 32);
}

// Runs every type and direction of one size over the given values, counts 0
// to 63 and both X values against the reference; with the NZVC flags preset
// to the opposite of X so that every flag has to be written.
void check_shifts_against_reference(int size, const uint32_t* values, size_t value_count) {
    static const int widths[3] = {8, 16, 32};
    const int width = widths[size];
    int failures = 0;
    for (int type = 0; type < 4; type++) {
        for (int direction = 0; direction < 2; direction++) {
            const ShiftRotateHelper helper = shift_rotate_table[(type * 2 + direction) * 3 + size];
            for (size_t i = 0; i < value_count; i++) {
                for (uint32_t count = 0; count < 64; count++) {
                    for (uint8_t x = 0; x < 2; x++) {
                        const Outcome want = reference_shift(type, direction, width, values[i], count, x);
                        const Outcome got = run_shift(helper, values[i], count, x, uint8_t(1 - x));
                        bool same = got == want;
                        // ASL also through its common body.
                        Outcome common = want;
                        if (type == AS && direction == LEFT) {
                            preset_flags(x, uint8_t(1 - x));
                            const uint32_t r = alu_asl(values[i], count, uint32_t(width));
                            common = {r, cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};
                            same = same && common == want;
                        }
                        if (!same && failures++ < 10) {
                            ADD_FAILURE() << type_names[type] << direction_names[direction] << "."
                                          << size_names[size] << " value " << std::hex << values[i] << std::dec
                                          << " count " << count << " X" << int(x) << ": got " << describe(got)
                                          << (type == AS && direction == LEFT ? ", alu_asl " + describe(common) : "")
                                          << ", want " << describe(want);
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(AluShift, EveryByteShiftMatchesBitModel) {
    uint32_t values[256];
    Lcg g{1};
    // Bits above the byte are garbage the helpers must ignore.
    for (uint32_t v = 0; v < 256; v++) values[v] = v | (next_random(g) & 0xFFFFFF00u);
    check_shifts_against_reference(0, values, 256);
}

TEST(AluShift, WordShiftsMatchBitModel) {
    uint32_t values[64 + 400] = {0x0000, 0x0001, 0x0002, 0x4000, 0x7FFF, 0x8000, 0x8001, 0xC000, 0xFFFF,
                                 0xFFFE, 0x5555, 0xAAAA, 0x00FF, 0xFF00, 0x3FFF, 0xBFFF, 0x7FFE,
                                 0x12348000, 0xFFFF0001, 0xFFFF0000, 0x0001FFFF};
    size_t count = 21;
    Lcg g{0x5eed};
    for (int i = 0; i < 400; i++) values[count++] = next_random(g);
    check_shifts_against_reference(1, values, count);
}

TEST(AluShift, LongShiftsMatchBitModel) {
    uint32_t values[64 + 400] = {0x00000000, 0x00000001, 0x00000002, 0x40000000, 0x7FFFFFFF, 0x80000000,
                                 0x80000001, 0xC0000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x55555555, 0xAAAAAAAA,
                                 0x0000FFFF, 0xFFFF0000, 0x3FFFFFFF, 0xBFFFFFFF, 0x7FFFFFFE, 0x00008000};
    size_t count = 18;
    Lcg g{0xa1u};
    for (int i = 0; i < 400; i++) values[count++] = next_random(g);
    // Values with long runs of equal top bits exercise the ASL overflow rule.
    for (int i = 0; i < 32; i++) values[count++] = next_random(g) >> (i % 31 + 1);
    check_shifts_against_reference(2, values, count);
}

TEST(AluShift, TableOrderFollowsOpcodeFields) {
    const ShiftRotateHelper expected[24] = {
        alu_asr_b,  alu_asr_w,  alu_asr_l,  alu_asl_b,  alu_asl_w,  alu_asl_l,
        alu_lsr_b,  alu_lsr_w,  alu_lsr_l,  alu_lsl_b,  alu_lsl_w,  alu_lsl_l,
        alu_roxr_b, alu_roxr_w, alu_roxr_l, alu_roxl_b, alu_roxl_w, alu_roxl_l,
        alu_ror_b,  alu_ror_w,  alu_ror_l,  alu_rol_b,  alu_rol_w,  alu_rol_l,
    };
    for (int i = 0; i < 24; i++) EXPECT_EQ(shift_rotate_table[i], expected[i]) << "index " << i;
}

TEST(AluShift, SizeTables) {
    EXPECT_EQ(size_masks[0], 0xFFu);
    EXPECT_EQ(size_masks[1], 0xFFFFu);
    EXPECT_EQ(size_masks[2], 0xFFFFFFFFu);
    EXPECT_EQ(sign_bits[0], 0x80u);
    EXPECT_EQ(sign_bits[1], 0x8000u);
    EXPECT_EQ(sign_bits[2], 0x80000000u);
}

TEST(AluShift, HelpersTouchOnlyTheFlags) {
    for (uint32_t i = 0; i < 8; i++) cpu.d[i] = 0x11111111u * i;
    for (uint32_t i = 0; i < 8; i++) cpu.a[i] = 0x01010101u * i;
    cpu.pc = 0x123456;
    cpu.sr_system = 0xA7;
    cpu.instruction_count = 123456789;
    cpu.event_deadline = 987654321;
    cpu.yield_requested = 1;
    CpuState before = cpu;
    for (int i = 0; i < 24; i++) shift_rotate_table[i](0x80000001u, 5);
    alu_abcd(0x45, 0x67);
    alu_sbcd(0x12, 0x34);
    EXPECT_EQ(std::memcmp(cpu.d, before.d, sizeof cpu.d), 0);
    EXPECT_EQ(std::memcmp(cpu.a, before.a, sizeof cpu.a), 0);
    EXPECT_EQ(cpu.pc, before.pc);
    EXPECT_EQ(cpu.sr_system, before.sr_system);
    EXPECT_EQ(cpu.instruction_count, before.instruction_count);
    EXPECT_EQ(cpu.event_deadline, before.event_deadline);
    EXPECT_EQ(cpu.yield_requested, before.yield_requested);
    cpu = CpuState{};
}

// -1 in an expected flag: the flag keeps its preset value.
constexpr int KEEP = -1;

struct EdgeCase {
    const char* what;
    uint32_t (*run)(uint32_t a, uint32_t b);
    uint32_t a, b;
    uint8_t x_in;
    uint32_t result;
    int x, n, z, v, c;
};

uint32_t divs_d3(uint32_t dividend, uint32_t divisor) {
    cpu.d[3] = dividend;
    alu_divs_w(3, divisor, 0x104000);
    return cpu.d[3];
}

uint32_t divu_d5(uint32_t dividend, uint32_t divisor) {
    cpu.d[5] = dividend;
    alu_divu_w(5, divisor, 0x104000);
    return cpu.d[5];
}

uint32_t abcd(uint32_t d, uint32_t s) { return alu_abcd(uint8_t(d), uint8_t(s)); }
uint32_t sbcd(uint32_t d, uint32_t s) { return alu_sbcd(uint8_t(d), uint8_t(s)); }

const EdgeCase edge_cases[] = {
    {"ASL.B 0x40,1", alu_asl_b, 0x40, 1, 0, 0x80, 0, 1, 0, 1, 0},
    {"ASL.B 0xC0,1", alu_asl_b, 0xC0, 1, 0, 0x80, 1, 1, 0, 0, 1},
    {"ASL.B 0x01,8", alu_asl_b, 0x01, 8, 0, 0x00, 1, 0, 1, 1, 1},
    {"ASL.B 0x01,9", alu_asl_b, 0x01, 9, 1, 0x00, 0, 0, 1, 1, 0},
    {"LSR.W 0x8000,16", alu_lsr_w, 0x8000, 16, 0, 0x0000, 1, 0, 1, 0, 1},
    {"LSR.W 0x8000,17", alu_lsr_w, 0x8000, 17, 1, 0x0000, 0, 0, 1, 0, 0},
    {"ASR.L 0x80000000,40", alu_asr_l, 0x80000000, 40, 0, 0xFFFFFFFF, 1, 1, 0, 0, 1},
    {"ROXL.B 0x80,9 X=1", alu_roxl_b, 0x80, 9, 1, 0x80, 1, 1, 0, 0, 1},
    {"ROXL.B 0x80,0 X=1", alu_roxl_b, 0x80, 0, 1, 0x80, 1, 1, 0, 0, 1},
    {"ROXR.W 0x0000,0 X=0", alu_roxr_w, 0x0000, 0, 0, 0x0000, 0, 0, 1, 0, 0},
    {"ROL.W 0x8001,16", alu_rol_w, 0x8001, 16, 0, 0x8001, 0, 1, 0, 0, 1},
    {"ROR.W 0x8001,16", alu_ror_w, 0x8001, 16, 0, 0x8001, 0, 1, 0, 0, 1},
    {"ROL.W 0x8001,16 X=1", alu_rol_w, 0x8001, 16, 1, 0x8001, 1, 1, 0, 0, 1},
    {"LSL.L 0x12345678,0 X=1", alu_lsl_l, 0x12345678, 0, 1, 0x12345678, 1, 0, 0, 0, 0},
    {"ASL.W 0xFFFF,0 X=0", alu_asl_w, 0xFFFF, 0, 0, 0xFFFF, 0, 1, 0, 0, 0},
    {"ROR.B 0x01,0 X=1", alu_ror_b, 0x01, 0, 1, 0x01, 1, 0, 0, 0, 0},
    {"ABCD 0x99,0x01 X=0", abcd, 0x99, 0x01, 0, 0x00, 1, 0, KEEP, 0, 1},
    {"SBCD 0x00,0x01 X=0", sbcd, 0x00, 0x01, 0, 0x99, 1, 1, 0, 0, 1},
    {"DIVS.W 0x80000000/-1", divs_d3, 0x80000000, 0xFFFF, 0, 0x80000000, 0, 1, 0, 1, 0},
    {"DIVS.W 100000/2", divs_d3, 100000, 2, 1, 100000, 1, 1, 0, 1, 0},
    {"DIVS.W -7/2", divs_d3, 0xFFFFFFF9, 2, 0, 0xFFFFFFFD, 0, 1, 0, 0, 0},
    {"DIVU.W 0x10000/1", divu_d5, 0x00010000, 1, 0, 0x00010000, 0, 1, 0, 1, 0},
};

TEST(AluEdge, DocumentedCases) {
    for (const EdgeCase& e : edge_cases) {
        for (uint8_t preset = 0; preset < 2; preset++) {
            preset_flags(e.x_in, preset);
            const uint32_t result = e.run(e.a, e.b);
            const Outcome got = {result, cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};
            auto want_flag = [&](int f) { return uint8_t(f == KEEP ? preset : f); };
            const Outcome want = {e.result, want_flag(e.x), want_flag(e.n), want_flag(e.z), want_flag(e.v),
                                  want_flag(e.c)};
            EXPECT_EQ(describe(got), describe(want)) << e.what << ", flags preset to " << int(preset);
        }
    }
}

uint32_t to_bcd(int n) { return uint32_t(n / 10 << 4 | n % 10); }

TEST(AluBcd, AbcdAndSbcdMatchDecimalArithmetic) {
    int failures = 0;
    for (int d = 0; d < 100; d++) {
        for (int s = 0; s < 100; s++) {
            for (uint8_t x = 0; x < 2; x++) {
                for (uint8_t preset = 0; preset < 2; preset++) {
                    const int sum = d + s + x;
                    const int diff = d - s - x;
                    const uint32_t add_result = to_bcd(sum % 100);
                    const uint32_t sub_result = to_bcd((diff + 100) % 100);
                    const uint8_t carry = sum > 99;
                    const uint8_t borrow = diff < 0;
                    const Outcome add_want = {add_result, carry, uint8_t(add_result >> 7),
                                              uint8_t(add_result == 0 ? preset : 0), 0, carry};
                    const Outcome sub_want = {sub_result, borrow, uint8_t(sub_result >> 7),
                                              uint8_t(sub_result == 0 ? preset : 0), 0, borrow};

                    preset_flags(x, preset);
                    const uint32_t add = alu_abcd(uint8_t(to_bcd(d)), uint8_t(to_bcd(s)));
                    const Outcome add_got = {add, cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};
                    preset_flags(x, preset);
                    const uint32_t sub = alu_sbcd(uint8_t(to_bcd(d)), uint8_t(to_bcd(s)));
                    const Outcome sub_got = {sub, cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};

                    if (!(add_got == add_want) && failures++ < 10)
                        ADD_FAILURE() << "ABCD " << d << "+" << s << "+X" << int(x) << " Z" << int(preset)
                                      << ": got " << describe(add_got) << ", want " << describe(add_want);
                    if (!(sub_got == sub_want) && failures++ < 10)
                        ADD_FAILURE() << "SBCD " << d << "-" << s << "-X" << int(x) << " Z" << int(preset)
                                      << ": got " << describe(sub_got) << ", want " << describe(sub_want);
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(AluBcd, NbcdIsSbcdFromZero) {
    struct Case {
        uint8_t operand, x, result, borrow;
    };
    const Case cases[] = {
        {0x00, 0, 0x00, 0}, {0x00, 1, 0x99, 1}, {0x01, 0, 0x99, 1}, {0x45, 0, 0x55, 1}, {0x45, 1, 0x54, 1},
        {0x99, 0, 0x01, 1}, {0x50, 0, 0x50, 1},
    };
    for (const Case& c : cases) {
        preset_flags(c.x, 1);
        EXPECT_EQ(alu_sbcd(0, c.operand), c.result) << std::hex << int(c.operand) << " X" << int(c.x);
        EXPECT_EQ(cpu.flag_c, c.borrow);
        EXPECT_EQ(cpu.flag_x, c.borrow);
        EXPECT_EQ(cpu.flag_z, c.result == 0 ? 1 : 0);
        EXPECT_EQ(cpu.flag_n, c.result >> 7);
        EXPECT_EQ(cpu.flag_v, 0);
    }
}

// The division outcome computed with 64-bit host arithmetic.
Outcome reference_divide(bool is_signed, uint32_t dividend, uint32_t divisor, uint8_t x) {
    int64_t quotient, remainder;
    bool overflow;
    if (is_signed) {
        const int64_t a = int32_t(dividend);
        const int64_t b = int16_t(uint16_t(divisor));
        quotient = a / b;
        remainder = a % b;
        overflow = quotient < -32768 || quotient > 32767;
    } else {
        const int64_t a = dividend;
        const int64_t b = divisor & 0xFFFF;
        quotient = a / b;
        remainder = a % b;
        overflow = quotient > 0xFFFF;
    }
    if (overflow) return {dividend, x, 1, 0, 1, 0};
    const uint32_t low = uint32_t(quotient & 0xFFFF);
    return {uint32_t(remainder & 0xFFFF) << 16 | low, x, uint8_t(low >> 15), uint8_t(low == 0), 0, 0};
}

TEST(AluDivide, MatchesHostArithmetic) {
    struct Pair {
        uint32_t dividend, divisor;
    };
    const Pair table[] = {
        {0, 1},           {0, 0xFFFF},      {1, 1},           {7, 2},           {0xFFFFFFF9, 2},
        {7, 0xFFFE},      {0xFFFFFFF9, 0xFFFE}, {0x80000000, 0xFFFF}, {0x80000000, 1}, {0x7FFFFFFF, 0xFFFF},
        {0x7FFF, 1},      {0x8000, 1},      {0xFFFF8000, 1},  {0xFFFF7FFF, 1},  {0x00007FFF, 0xFFFF},
        {0x00008000, 0xFFFF}, {0xFFFF8000, 0xFFFF}, {0x0000FFFF, 1}, {0x00010000, 1}, {0xFFFFFFFF, 0xFFFF},
        {0xFFFFFFFF, 1},  {0xFFFEFFFF, 0xFFFF}, {100000, 2},  {100000, 4},      {0x7FFF0000, 0x7FFF},
        {0x12345678, 0x1234}, {0x12345678, 0xABCD0000 | 0x1234}, {0x3FFF8000, 0x8000}, {0x40000000, 0x8000},
        {0xC0000000, 0x8000}, {0xC0008000, 0x8000}, {5, 0x12340007},
    };
    Lcg g{0xd1d1};
    Pair sample[32 + 1200];
    size_t count = 0;
    for (const Pair& p : table) sample[count++] = p;
    for (int i = 0; i < 1200; i++) {
        uint32_t divisor = next_random(g);
        if ((divisor & 0xFFFF) == 0) divisor |= 1;
        uint32_t dividend = next_random(g);
        // Two in three built from a quotient that fits, so both outcomes are common.
        if (i % 3 != 0) {
            const uint32_t d16 = divisor & 0xFFFF;
            const uint32_t quotient = next_random(g) & 0xFFFF;
            dividend = (i % 3 == 1) ? quotient * d16 + next_random(g) % d16
                                    : uint32_t(int32_t(int16_t(quotient >> 1)) * int32_t(int16_t(d16)));
        }
        sample[count++] = {dividend, divisor};
    }
    int failures = 0;
    for (size_t i = 0; i < count; i++) {
        const int reg = int(i % 8);
        for (int is_signed = 0; is_signed < 2; is_signed++) {
            const uint8_t x = uint8_t(i & 1);
            for (uint32_t r = 0; r < 8; r++) cpu.d[r] = 0xDEAD0000u + r;
            cpu.d[reg] = sample[i].dividend;
            preset_flags(x, uint8_t(~i >> 1 & 1));
            if (is_signed)
                alu_divs_w(reg, sample[i].divisor, 0x104000);
            else
                alu_divu_w(reg, sample[i].divisor, 0x104000);
            const Outcome got = {cpu.d[reg], cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c};
            const Outcome want = reference_divide(is_signed, sample[i].dividend, sample[i].divisor, x);
            bool others_kept = true;
            for (int r = 0; r < 8; r++) others_kept = others_kept && (r == reg || cpu.d[r] == 0xDEAD0000u + r);
            if (!(got == want && others_kept) && failures++ < 10)
                ADD_FAILURE() << (is_signed ? "DIVS.W " : "DIVU.W ") << std::hex << sample[i].dividend << " / "
                              << sample[i].divisor << " in D" << reg << ": got " << describe(got) << ", want "
                              << describe(want) << (others_kept ? "" : ", other registers changed");
        }
    }
    EXPECT_EQ(failures, 0);
}

[[noreturn]] void throwing_fatal_report(const char* message) { throw std::runtime_error(message); }

TEST(AluDivide, DivisionByZeroIsFatal) {
    struct Case {
        bool is_signed;
        uint32_t divisor, pc;
        const char* message;
    };
    const Case cases[] = {
        {true, 0, 0x104000, "CPU exception 5 at 104000 (?)"},
        {false, 0, 0x104000, "CPU exception 5 at 104000 (?)"},
        {true, 0xFFFF0000, 0x0E004A, "CPU exception 5 at 0e004a (?)"},
        {false, 0x00010000, 0x11C990, "CPU exception 5 at 11c990 (?)"},
    };
    set_name_table(nullptr, 0);
    for (const Case& c : cases) {
        host_services.fatal_report = throwing_fatal_report;
        cpu.d[2] = 1234;
        std::string message = "(returned)";
        try {
            if (c.is_signed)
                alu_divs_w(2, c.divisor, c.pc);
            else
                alu_divu_w(2, c.divisor, c.pc);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        host_services = default_host_services();
        EXPECT_EQ(message.rfind("CPU exception 5 at ", 0), 0u) << message;
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
