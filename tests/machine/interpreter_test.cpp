// Single steps of the interpreter: operand decoding, the rules the
// conformance cases leave out (fatal paths, write reports, the stack pointer,
// the system byte), branch marking, re-entrancy and the state record.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/state_stream.h"
#include "tests/support/fatal_capture.h"

namespace {

inline constexpr uint32_t code_at = 0x1000;

void put_words(uint32_t at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        guest_write16(at, w);
        at += 2;
    }
}

void step_at(uint32_t pc) {
    interp_pc = pc;
    interp_step();
}

class Interpreter : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
        cpu.a[7] = 0x8000;
        interp_only = 0;
        interp_pc = 0;
        interp_leave = 0;
        interp_branch_taken = 0;
        interp_depth = 0;
        smooth_write_recording = 0;
        set_name_table(nullptr, 0);
    }
    void TearDown() override {
        smooth_write_recording = 0;
        host_services = default_host_services();
    }
};

}  // namespace

// ---- operands ------------------------------------------------------------------------

TEST_F(Interpreter, DecodesEveryAddressingMode) {
    struct Case {
        const char* what;
        int mode, reg, size;
        std::initializer_list<uint16_t> extension;
        int32_t kind;
        uint32_t address_or_value;   // address (memory), register (registers), value (immediate)
        uint32_t pc_advance;
        int changed_register;        // address register changed by the mode, or -1
        uint32_t changed_to;
    } cases[] = {
        {"D3", 0, 3, 2, {}, ea_data_register, 3, 0, -1, 0},
        {"A4", 1, 4, 1, {}, ea_address_register, 4, 0, -1, 0},
        {"(A0)", 2, 0, 2, {}, ea_memory, 0x5000, 0, -1, 0},
        {"(A0)+ byte", 3, 0, 0, {}, ea_memory, 0x5000, 0, 0, 0x5001},
        {"(A7)+ byte moves by 2", 3, 7, 0, {}, ea_memory, 0x8000, 0, 7, 0x8002},
        {"(A0)+ long", 3, 0, 2, {}, ea_memory, 0x5000, 0, 0, 0x5004},
        {"-(A0) word", 4, 0, 1, {}, ea_memory, 0x4FFE, 0, 0, 0x4FFE},
        {"-(A7) byte moves by 2", 4, 7, 0, {}, ea_memory, 0x7FFE, 0, 7, 0x7FFE},
        {"d16(A0)", 5, 0, 1, {0xFFF0}, ea_memory, 0x4FF0, 2, -1, 0},
        {"d8(A0,D1.W)", 6, 0, 1, {0x1010}, ea_memory, 0x5000 + 0x10 - 2, 2, -1, 0},
        {"d8(A0,A2.L)", 6, 0, 1, {0xA8FF}, ea_memory, 0x5000 - 1 + 0x10000, 2, -1, 0},
        {"abs.W sign-extended", 7, 0, 1, {0x8000}, ea_memory, 0xFFFF8000, 2, -1, 0},
        {"abs.L", 7, 1, 1, {0x0012, 0x3456}, ea_memory, 0x123456, 4, -1, 0},
        {"d16(PC) from the extension word", 7, 2, 1, {0x0010}, ea_memory, code_at + 0x10, 2, -1, 0},
        {"d8(PC,D1.W)", 7, 3, 1, {0x1004}, ea_memory, code_at + 4 - 2, 2, -1, 0},
        {"#byte: the low byte of a word", 7, 4, 0, {0x12AB}, ea_immediate, 0xAB, 2, -1, 0},
        {"#word", 7, 4, 1, {0x12AB}, ea_immediate, 0x12AB, 2, -1, 0},
        {"#long", 7, 4, 2, {0x1234, 0x5678}, ea_immediate, 0x12345678, 4, -1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.a[0] = 0x5000;
        cpu.d[1] = 0x1234FFFE;   // as a word: -2
        cpu.a[2] = 0x00010000;
        put_words(code_at, c.extension);
        interp_pc = code_at;
        EffectiveAddress ea{};
        ASSERT_TRUE(interp_decode_ea(c.mode, c.reg, c.size, ea)) << c.what;
        EXPECT_EQ(ea.kind, c.kind) << c.what;
        const uint32_t got = c.kind == ea_memory      ? ea.address
                             : c.kind == ea_immediate ? ea.value
                                                      : uint32_t(ea.register_number);
        EXPECT_EQ(got, c.address_or_value) << c.what;
        EXPECT_EQ(interp_pc, code_at + c.pc_advance) << c.what;
        if (c.changed_register >= 0) {
            EXPECT_EQ(cpu.a[c.changed_register], c.changed_to) << c.what;
        }
    }
    EffectiveAddress ea{};
    for (int reg = 5; reg < 8; reg++) EXPECT_FALSE(interp_decode_ea(7, reg, 1, ea)) << reg;
}

TEST_F(Interpreter, ReadsAndWritesOperandsBySize) {
    cpu.d[3] = 0x11223344;
    EffectiveAddress d3{ea_data_register, 0, 3, 0};
    EXPECT_EQ(interp_read_ea(d3, 0), 0x44u);
    EXPECT_EQ(interp_read_ea(d3, 1), 0x3344u);
    interp_write_ea(d3, 1, 0xFFFFAABB);
    EXPECT_EQ(cpu.d[3], 0x1122AABBu);   // the upper word is kept
    interp_write_ea(d3, 0, 0x1FF);
    EXPECT_EQ(cpu.d[3], 0x1122AAFFu);

    EffectiveAddress a2{ea_address_register, 0, 2, 0};
    interp_write_ea(a2, 1, 0x8000);
    EXPECT_EQ(cpu.a[2], 0xFFFF8000u);   // a word is sign-extended into all of An
    interp_write_ea(a2, 2, 0x00012345);
    EXPECT_EQ(cpu.a[2], 0x00012345u);

    EffectiveAddress memory{ea_memory, 0x6001, 0, 0};
    interp_write_ea(memory, 2, 0xA1B2C3D4);
    EXPECT_EQ(guest_read32(0x6001), 0xA1B2C3D4u);
    EXPECT_EQ(interp_read_ea(memory, 1), 0xA1B2u);

    EffectiveAddress immediate{ea_immediate, 0x6001, 0, 0x55};
    interp_write_ea(immediate, 2, 0x99);
    EXPECT_EQ(interp_read_ea(immediate, 0), 0x55u);
    EXPECT_EQ(guest_read32(0x6001), 0xA1B2C3D4u);

    // The brief extension word: D0-D7 then A0-A7, word or long index, signed displacement.
    cpu.a[5] = 0x80000000;
    put_words(code_at, {0xD880});   // A5.L, displacement -128
    interp_pc = code_at;
    EXPECT_EQ(interp_index_ea(0x1000), 0x80000000u + 0x1000 - 128);
    EXPECT_EQ(interp_pc, code_at + 2);
}

// ---- the stack pointer, MOVEM and the frames ---------------------------------------

TEST_F(Interpreter, ByteAccessThroughA7MovesItByTwo) {
    guest_write8(0x8000, 0x5A);
    put_words(code_at, {0x101F});   // MOVE.B (A7)+,D0
    step_at(code_at);
    EXPECT_EQ(cpu.d[0], 0x5Au);
    EXPECT_EQ(cpu.a[7], 0x8002u);
    put_words(code_at, {0x1F00});   // MOVE.B D0,-(A7)
    step_at(code_at);
    EXPECT_EQ(cpu.a[7], 0x8000u);
    EXPECT_EQ(guest_read8(0x8000), 0x5A);
    cpu.a[0] = 0x8000;
    put_words(code_at, {0x1018});   // MOVE.B (A0)+,D0: any other register by 1
    step_at(code_at);
    EXPECT_EQ(cpu.a[0], 0x8001u);
}

TEST_F(Interpreter, MovemPredecrementStoresDownwardsFromA7ToD0) {
    for (int i = 0; i < 8; i++) cpu.d[i] = 0xD0 + uint32_t(i);
    for (int i = 0; i < 7; i++) cpu.a[i] = 0xA0 + uint32_t(i);
    put_words(code_at, {0x48E7, 0xFFFE});   // MOVEM.L D0-D7/A0-A6,-(A7)
    step_at(code_at);
    EXPECT_EQ(cpu.a[7], 0x8000u - 15 * 4);
    EXPECT_EQ(guest_read32(cpu.a[7]), 0xD0u);   // D0 lowest
    EXPECT_EQ(guest_read32(0x8000 - 4), 0xA6u);  // A6 highest
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(guest_read32(cpu.a[7] + 4 * uint32_t(i)), i < 8 ? 0xD0u + uint32_t(i) : 0xA0u + uint32_t(i - 8)) << i;

    // The address register itself is stored with the value it had before.
    cpu.a[0] = 0x9000;
    cpu.d[1] = 0x11;
    put_words(code_at, {0x48E0, 0x4080});   // MOVEM.L D1/A0,-(A0)
    step_at(code_at);
    EXPECT_EQ(cpu.a[0], 0x8FF8u);
    EXPECT_EQ(guest_read32(0x8FF8), 0x11u);
    EXPECT_EQ(guest_read32(0x8FFC), 0x9000u);
}

TEST_F(Interpreter, MovemLoadsSignExtendWordsAndUpdateTheRegisterLast) {
    cpu.a[0] = 0x5000;
    guest_write16(0x5000, 0x8000);
    put_words(code_at, {0x4C98, 0x0001});   // MOVEM.W (A0)+,D0
    step_at(code_at);
    EXPECT_EQ(cpu.d[0], 0xFFFF8000u);
    EXPECT_EQ(cpu.a[0], 0x5002u);

    // (A0)+ into A0 itself: the increment wins over the loaded value.
    cpu.a[0] = 0x5000;
    guest_write32(0x5000, 0x12345678);
    guest_write32(0x5004, 0x0BADF00D);
    put_words(code_at, {0x4CD8, 0x0101});   // MOVEM.L (A0)+,D0/A0
    step_at(code_at);
    EXPECT_EQ(cpu.d[0], 0x12345678u);
    EXPECT_EQ(cpu.a[0], 0x5008u);
}

TEST_F(Interpreter, LinkAndUnlinkBuildAndDropAFrame) {
    cpu.a[6] = 0x1234;
    put_words(code_at, {0x4E56, 0xFFF8});   // LINK A6,#-8
    step_at(code_at);
    EXPECT_EQ(guest_read32(0x7FFC), 0x1234u);
    EXPECT_EQ(cpu.a[6], 0x7FFCu);
    EXPECT_EQ(cpu.a[7], 0x7FF4u);
    put_words(code_at, {0x4E5E});           // UNLK A6
    step_at(code_at);
    EXPECT_EQ(cpu.a[6], 0x1234u);
    EXPECT_EQ(cpu.a[7], 0x8000u);
}

TEST_F(Interpreter, TasTestsTheByteThenSetsItsTopBit) {
    struct Case {
        uint32_t before, after;
        uint8_t ccr;   // X kept at 1; N and Z from the old byte, V and C cleared
    } cases[] = {{0x12345600, 0x12345680, 0x14}, {0x80, 0x80, 0x18}, {0x7F, 0xFF, 0x10}};
    for (const Case& c : cases) {
        cpu.d[0] = c.before;
        set_ccr_byte(0x13);
        put_words(code_at, {0x4AC0});   // TAS D0
        step_at(code_at);
        EXPECT_EQ(cpu.d[0], c.after) << std::hex << c.before;
        EXPECT_EQ(ccr_byte(), c.ccr) << std::hex << c.before;
    }
}

// ---- the status register -------------------------------------------------------------

TEST_F(Interpreter, StatusRegisterInstructionsKeepOnlyTheSystemBitsThatExist) {
    struct Case {
        std::initializer_list<uint16_t> words;
        uint8_t system_before, ccr_before;
        uint8_t system_after, ccr_after;
    } cases[] = {
        {{0x007C, 0x2700}, 0x00, 0x1F, 0x27, 0x1F},   // ORI #$2700,SR
        {{0x007C, 0x2700}, 0x00, 0x00, 0x27, 0x00},
        {{0x007C, 0x2700}, 0x80, 0x05, 0xA7, 0x05},
        {{0x007C, 0x5800}, 0x00, 0x00, 0x00, 0x00},   // bits outside 0xA7 are dropped
        {{0x027C, 0x00F0}, 0x27, 0x1F, 0x00, 0x10},   // ANDI #$00F0,SR
        {{0x0A7C, 0x2001}, 0x27, 0x00, 0x07, 0x01},   // EORI #$2001,SR
        {{0x46FC, 0xFFFF}, 0x00, 0x00, 0xA7, 0x1F},   // MOVE #$FFFF,SR
        {{0x44FC, 0xFF0A}, 0x27, 0x00, 0x27, 0x0A},   // MOVE #$FF0A,CCR: the system byte stays
        {{0x003C, 0x00FF}, 0x27, 0x00, 0x27, 0x1F},   // ORI #$FF,CCR
    };
    for (const Case& c : cases) {
        cpu.sr_system = c.system_before;
        set_ccr_byte(c.ccr_before);
        put_words(code_at, c.words);
        step_at(code_at);
        EXPECT_EQ(cpu.sr_system, c.system_after) << std::hex << *c.words.begin() << " " << *(c.words.begin() + 1);
        EXPECT_EQ(ccr_byte(), c.ccr_after) << std::hex << *c.words.begin() << " " << *(c.words.begin() + 1);
        EXPECT_EQ(interp_pc, code_at + 4);
    }

    // MOVE SR,D0 writes the word and keeps the register's upper half.
    cpu.sr_system = 0x27;
    set_ccr_byte(0x15);
    cpu.d[0] = 0xABCD0000;
    put_words(code_at, {0x40C0});
    step_at(code_at);
    EXPECT_EQ(cpu.d[0], 0xABCD2715u);
}

// ---- fatal paths -----------------------------------------------------------------------

TEST_F(Interpreter, UnsupportedOpcodesAndCpuExceptionsAreFatal) {
    struct Case {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t d0, d1;
        const char* message;   // "" when the step is not fatal
    } cases[] = {
        {"line A", {0xA000}, 0, 0, "interpreter: unsupported opcode a000 at 001000"},
        {"line F", {0xF23C}, 0, 0, "interpreter: unsupported opcode f23c at 001000"},
        {"MOVES", {0x0E50, 0x1000}, 0, 0, "interpreter: unsupported opcode 0e50 at 001000"},
        {"CAS.L", {0x0EC0}, 0, 0, "interpreter: unsupported opcode 0ec0 at 001000"},
        {"ORI of size 3", {0x00C0}, 0, 0, "interpreter: unsupported opcode 00c0 at 001000"},
        {"ANDI of size 3", {0x02D0}, 0, 0, "interpreter: unsupported opcode 02d0 at 001000"},
        {"SUBI of size 3", {0x04C0}, 0, 0, "interpreter: unsupported opcode 04c0 at 001000"},
        {"ADDI of size 3", {0x06C0}, 0, 0, "interpreter: unsupported opcode 06c0 at 001000"},
        {"EORI of size 3", {0x0AC0}, 0, 0, "interpreter: unsupported opcode 0ac0 at 001000"},
        {"CMPI of size 3", {0x0CC0}, 0, 0, "interpreter: unsupported opcode 0cc0 at 001000"},
        {"CHK.L", {0x4100}, 0, 0, "interpreter: unsupported opcode 4100 at 001000"},
        {"line 4, bit 8, size 01", {0x4F50}, 0, 0, "interpreter: unsupported opcode 4f50 at 001000"},
        {"MULU.L", {0x4C00, 0x1000}, 0, 0, "interpreter: unsupported opcode 4c00 at 001000"},
        {"DIVU.L", {0x4C7F}, 0, 0, "interpreter: unsupported opcode 4c7f at 001000"},
        {"TRAP #1", {0x4E41}, 0, 0, "interpreter: unsupported opcode 4e41 at 001000"},
        {"TRAP #15", {0x4E4F}, 0, 0, "interpreter: unsupported opcode 4e4f at 001000"},
        {"RESET", {0x4E70}, 0, 0, "interpreter: unsupported opcode 4e70 at 001000"},
        {"STOP", {0x4E72, 0x2700}, 0, 0, "interpreter: unsupported opcode 4e72 at 001000"},
        {"RTE", {0x4E73}, 0, 0, "interpreter: unsupported opcode 4e73 at 001000"},
        {"RTD", {0x4E74}, 0, 0, "interpreter: unsupported opcode 4e74 at 001000"},
        {"TRAPV", {0x4E76}, 0, 0, "interpreter: unsupported opcode 4e76 at 001000"},
        {"MOVEC", {0x4E7A}, 0, 0, "interpreter: unsupported opcode 4e7a at 001000"},
        {"MOVE USP", {0x4E60}, 0, 0, "interpreter: unsupported opcode 4e60 at 001000"},
        {"MOVE USP", {0x4E6F}, 0, 0, "interpreter: unsupported opcode 4e6f at 001000"},
        {"0x4E00", {0x4E00}, 0, 0, "interpreter: unsupported opcode 4e00 at 001000"},
        {"MOVE from CCR", {0x42C0}, 0, 0, "interpreter: unsupported opcode 42c0 at 001000"},
        {"BFTST", {0xE8C0, 0x0000}, 0, 0, "interpreter: unsupported opcode e8c0 at 001000"},
        {"BFSET", {0xEED0, 0x0000}, 0, 0, "interpreter: unsupported opcode eed0 at 001000"},
        {"no operand: mode 7, register 5", {0x303D}, 0, 0, "interpreter: unsupported opcode 303d at 001000"},
        {"ILLEGAL", {0x4AFC}, 0, 0, "CPU exception 4 at 001000 (?)"},
        {"CHK.W D1,D0: negative", {0x4181}, 0xFFFF, 5, "CPU exception 6 at 001002 (?)"},
        {"CHK.W D1,D0: above the bound", {0x4181}, 6, 5, "CPU exception 6 at 001002 (?)"},
        {"CHK.W #5,D0: after the immediate", {0x41BC, 0x0005}, 0x00010006, 0, "CPU exception 6 at 001004 (?)"},
        {"CHK.W D1,D0: at the bound", {0x4181}, 0xFFFF0005, 5, ""},
        {"CHK.W D1,D0: zero", {0x4181}, 0, 0, ""},
        {"DIVU.W D1,D0 by zero", {0x80C1}, 7, 0x10000, "CPU exception 5 at 001002 (?)"},
        {"DIVS.W #0,D0", {0x81FC, 0x0000}, 7, 0, "CPU exception 5 at 001004 (?)"},
    };
    for (const Case& c : cases) {
        SetUp();
        put_words(code_at, c.words);
        cpu.d[0] = c.d0;
        cpu.d[1] = c.d1;
        set_ccr_byte(0x1F);
        EXPECT_EQ(fatal_message_of([] { step_at(code_at); }), c.message) << c.what;
        if (!*c.message) {
            EXPECT_EQ(ccr_byte(), 0x1F) << c.what;   // CHK in bounds changes no flag
        }
    }

    // The address is reported as a guest address.
    put_words(0x345678, {0x4E41});
    EXPECT_EQ(fatal_message_of([] { step_at(0x12345678); }), "interpreter: unsupported opcode 4e41 at 345678");
}

// ---- write reports -----------------------------------------------------------------------

namespace {
struct Report {
    uint32_t address, size, value;
    uint8_t byte_before;   // the guest byte at the address when the report came
    bool operator==(const Report&) const = default;
};
std::vector<Report> reports;
void note_write(uint32_t address, uint32_t size, uint32_t value) {
    reports.push_back({address, size, value, guest_read8(address)});
}
}  // namespace

TEST_F(Interpreter, EveryGuestWriteIsReportedBeforeItIsMade) {
    struct Case {
        const char* what;
        std::initializer_list<uint16_t> words;
        std::vector<Report> expected;
    } cases[] = {
        {"MOVE.L D0,(A0)", {0x2080}, {{0x5000, 4, 0x11223344, 0x12}}},
        {"CLR.W (A0)", {0x4250}, {{0x5000, 2, 0, 0x12}}},
        {"ST (A0)", {0x50D0}, {{0x5000, 1, 0xFF, 0x12}}},
        {"TAS (A0)", {0x4AD0}, {{0x5000, 1, 0x92, 0x12}}},
        {"NBCD (A0)", {0x4810}, {{0x5000, 1, 0x88, 0x12}}},
        {"LSL.W (A0)", {0xE3D0}, {{0x5000, 2, 0x2424, 0x12}}},
        {"ABCD -(A0),-(A1)", {0xC308}, {{0x5FFF, 1, 0x00, 0x99}}},
        {"MOVEP.W D0,0(A0)", {0x0188, 0x0000}, {{0x5000, 1, 0x33, 0x12}, {0x5002, 1, 0x44, 0x12}}},
        {"MOVEM.L D0/D1,-(A7)", {0x48E7, 0xC000}, {{0x7FFC, 4, 0x55, 0xCC}, {0x7FF8, 4, 0x11223344, 0xCC}}},
        {"PEA (A0)", {0x4850}, {{0x7FFC, 4, 0x5000, 0xCC}}},
        {"LINK A6,#0", {0x4E56, 0x0000}, {{0x7FFC, 4, 0x6666, 0xCC}}},
        {"BSR.S", {0x6102}, {{0x7FFC, 4, code_at + 2, 0xCC}}},
        {"JSR (A0)", {0x4E90}, {{0x7FFC, 4, code_at + 2, 0xCC}}},
        {"ADD.L D0,D1: no memory", {0xD280}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        host_services.smooth_record_write = note_write;
        cpu.d[0] = 0x11223344;
        cpu.d[1] = 0x55;
        cpu.a[0] = 0x5000;
        cpu.a[1] = 0x6000;
        cpu.a[6] = 0x6666;
        guest_fill(0x5000, 0x12, 8);
        guest_write8(0x4FFF, 0x01);   // ABCD: 0x99 at -(A1) plus 0x01 at -(A0)
        guest_write8(0x5FFF, 0x99);
        guest_fill(0x7FF0, 0xCC, 16);
        put_words(code_at, c.words);
        reports.clear();
        smooth_write_recording = 1;
        step_at(code_at);
        ASSERT_EQ(reports.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < reports.size(); i++) {
            EXPECT_EQ(reports[i], c.expected[i]) << c.what << " " << i << ": " << std::hex << reports[i].address
                                                 << " " << reports[i].size << " " << reports[i].value << " "
                                                 << int(reports[i].byte_before);
            // ... and then the write was made, with the reported value.
            const Report& r = reports[i];
            const uint32_t stored = r.size == 1   ? guest_read8(r.address)
                                    : r.size == 2 ? guest_read16(r.address)
                                                  : guest_read32(r.address);
            EXPECT_EQ(stored, r.value) << c.what << " " << i;
        }
    }

    // Nothing is reported while the recorder is off.
    SetUp();
    host_services.smooth_record_write = note_write;
    cpu.a[0] = 0x5000;
    put_words(code_at, {0x2080});
    reports.clear();
    step_at(code_at);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(guest_read32(0x5000), 0u);
}

// ---- branches, yields and re-entrancy ---------------------------------------------------

TEST_F(Interpreter, OnlyTakenPcRelativeTransfersMarkABranch) {
    struct Case {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t d0;
        int32_t taken;
        uint32_t pc_after;
    } cases[] = {
        {"BRA.S to itself", {0x60FE}, 0, 1, code_at},
        {"BEQ.S back, not taken", {0x67FC}, 0, 0, code_at + 2},
        {"BNE.W back, taken", {0x6600, 0xFFF0}, 0, 1, code_at + 2 - 16},
        {"DBRA, counting", {0x51C8, 0xFFFC}, 5, 1, code_at - 2},
        {"DBRA, expired", {0x51C8, 0xFFFC}, 0, 0, code_at + 4},
        {"JMP (A0)", {0x4ED0}, 0, 0, 0x800},
        {"JMP d16(PC)", {0x4EFA, 0xFFFE}, 0, 1, code_at},
        {"JMP d8(PC,D0.W)", {0x4EFB, 0x00FE}, 0, 1, code_at},
        {"BSR.S back", {0x61FC}, 0, 0, code_at - 2},
        {"RTS", {0x4E75}, 0, 0, 0x900},
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.a[0] = 0x800;
        cpu.d[0] = c.d0;
        guest_write32(0x8000, 0x900);
        put_words(code_at, c.words);
        step_at(code_at);
        EXPECT_EQ(interp_branch_taken, c.taken) << c.what;
        EXPECT_EQ(interp_pc, c.pc_after) << c.what;
        EXPECT_EQ(interp_leave, 0) << c.what;
    }
}

TEST_F(Interpreter, RunPutsBackTheStateItFoundAndStopsAtTheTranslatedRange) {
    put_words(code_at, {0x7001, 0x4E75});   // MOVEQ #1,D0; RTS
    cpu.a[7] = 0x7FFC;
    guest_write32(0x7FFC, recomp_header.range_start + 0x100);
    interp_pc = 0x111111;
    interp_leave = 1;
    interp_branch_taken = 1;
    EXPECT_EQ(interp_run(code_at), recomp_header.range_start + 0x100);
    EXPECT_EQ(cpu.d[0], 1u);
    EXPECT_EQ(cpu.instruction_count, 2);
    EXPECT_EQ(interp_pc, 0x111111u);
    EXPECT_EQ(interp_leave, 1);
    EXPECT_EQ(interp_branch_taken, 1);

    // Started inside the range it returns at once, having run nothing.
    EXPECT_EQ(interp_run(recomp_header.range_start), recomp_header.range_start);
    EXPECT_EQ(interp_run(recomp_header.range_end - 2), recomp_header.range_end - 2);
    EXPECT_EQ(cpu.instruction_count, 2);

    // Falling through into the range stops there too.
    put_words(recomp_header.range_start - 2, {0x7005});
    EXPECT_EQ(interp_run(recomp_header.range_start - 2), recomp_header.range_start);
    EXPECT_EQ(cpu.d[0], 5u);
}

// ---- flag rules with an extend bit ------------------------------------------------------

TEST(InterpreterFlags, ExtendInAndXOnlyWhenAsked) {
    struct Case {
        bool subtract;
        uint32_t d, s;
        int size;
        uint32_t extend;
        bool set_x;
        uint32_t result;
        uint8_t ccr;   // X N Z V C after, X starting at 1 when set_x is false and 0 otherwise
    } cases[] = {
        {false, 0xFF, 0x00, 0, 1, true, 0x00, 0x15},           // carry out of the extend: X Z C
        {false, 0x7F, 0x00, 0, 1, false, 0x80, 0x1A},          // overflow; X kept at 1
        {false, 0xFFFF, 0xFFFF, 1, 1, true, 0xFFFF, 0x19},     // X N C
        {false, 0x7FFFFFFF, 0, 2, 1, false, 0x80000000, 0x1A},
        {true, 0x00, 0x00, 1, 1, true, 0xFFFF, 0x19},          // borrow through the extend: X N C
        {true, 0x8000, 0x0000, 1, 1, false, 0x7FFF, 0x12},     // overflow; X kept
        {true, 0x10, 0x0F, 0, 1, true, 0x00, 0x04},            // zero, no borrow
        {true, 0x12345678, 0x12345678, 2, 0, false, 0, 0x14},
    };
    for (const Case& c : cases) {
        cpu = CpuState{};
        cpu.flag_x = c.set_x ? 0 : 1;
        uint32_t r = c.subtract ? subtract_flags(c.d, c.s, c.size, c.extend, c.set_x)
                                : add_flags(c.d, c.s, c.size, c.extend, c.set_x);
        EXPECT_EQ(r, c.result) << c.subtract << " " << std::hex << c.d << " " << c.s;
        EXPECT_EQ(ccr_byte(), c.ccr) << c.subtract << " " << std::hex << c.d << " " << c.s;
    }
}

// ---- the state record ---------------------------------------------------------------------

TEST_F(Interpreter, SerializesItsThreeValuesAndRefusesBadOnes) {
    interp_pc = 0x12345678;
    interp_leave = 1;
    interp_branch_taken = 0;
    StateStream out = state_writer();
    interp_serialize(out);
    const std::vector<uint8_t> expected = {0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out.buffer, expected);

    interp_pc = 0;
    interp_leave = 0;
    interp_branch_taken = 1;
    StateStream in = state_reader(out.buffer.data(), out.buffer.size());
    interp_serialize(in);
    EXPECT_FALSE(in.failed);
    EXPECT_EQ(interp_pc, 0x12345678u);
    EXPECT_EQ(interp_leave, 1);
    EXPECT_EQ(interp_branch_taken, 0);

    const std::vector<uint8_t> bad_flag = {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    StateStream bad = state_reader(bad_flag.data(), bad_flag.size());
    interp_serialize(bad);
    EXPECT_TRUE(bad.failed);
    StateStream shortened = state_reader(out.buffer.data(), 8);
    interp_serialize(shortened);
    EXPECT_TRUE(shortened.failed);
}
