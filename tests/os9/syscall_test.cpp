// The system-call dispatcher: carry and error rules, unknown calls, the calls
// answered by the dispatcher itself, trace lines and the run-ahead guard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/machine/translated.h"
#include "runtime/os9/calls.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

class Dispatcher : public KernelTest {};

static int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST_F(Dispatcher, AFailureKeepsTheUpperHalfOfD1AndOtherFlags) {
    D1 = 0xABCD1234;
    cpu.flag_x = 1;
    cpu.flag_n = 1;
    cpu.flag_z = 0;
    cpu.flag_v = 1;
    D0 = 7;   // a free path
    EXPECT_EQ(call(I_Close), return_pc);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0xABCD00C9u);
    EXPECT_EQ(cpu.flag_x, 1);
    EXPECT_EQ(cpu.flag_n, 1);
    EXPECT_EQ(cpu.flag_z, 0);
    EXPECT_EQ(cpu.flag_v, 1);
}

TEST_F(Dispatcher, UnknownCallsFailEveryTimeAndAreLoggedOncePerCode) {
    LogCapture log;
    for (uint32_t code : {0x10u, 0x10u, 0x110u, 0x4Bu}) {
        D1 = 0x55550000;
        EXPECT_EQ(os9_syscall(code, 0x0E2006), 0x0E2006u);
        EXPECT_EQ(cpu.flag_c, 1);
        EXPECT_EQ(D1, 0x555500D0u);
    }
    EXPECT_EQ(count_of(log.text(), "unimplemented OS-9 call"), 2) << log.text();
    EXPECT_NE(log.text().find("unimplemented OS-9 call $10 at 0e2002 (?): returning E$UnkSvc"), std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("unimplemented OS-9 call $4b at 0e2002 (?)"), std::string::npos) << log.text();
}

// The host drops log lines of hidden run-ahead fields, so a message first met
// in one must still be written when the real field meets it.
TEST_F(Dispatcher, AnUnknownCallMetFirstInARunAheadFieldIsLoggedByTheRealField) {
    LogCapture log;
    runahead_active = 1;
    os9_syscall(0x4B, 0x0E2006);
    os9_syscall(0x4B, 0x0E2006);
    runahead_active = 0;
    int during = count_of(log.text(), "unimplemented OS-9 call");
    os9_syscall(0x4B, 0x0E2006);
    os9_syscall(0x4B, 0x0E2006);
    EXPECT_EQ(during, 2);   // offered each time; the host drops them
    EXPECT_EQ(count_of(log.text(), "unimplemented OS-9 call") - during, 1) << log.text();
}

TEST_F(Dispatcher, CallsThatOnlyClearTheCarry) {
    for (uint32_t code : {0x02u, 0x0Du, 0x1Du, 0x21u}) {
        for (int i = 0; i < 8; i++) cpu.d[i] = cpu.a[i] = 0x100 * code + uint32_t(i);
        cpu.flag_c = 1;
        CpuState before = cpu;
        EXPECT_EQ(call(code), return_pc);
        before.flag_c = 0;
        EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0) << std::hex << code;
    }
}

TEST_F(Dispatcher, IdMemAndChain) {
    D0 = D1 = 0xFFFFFFFF;
    A1 = 0x1234;
    call(F_ID);
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(D1, 0u);
    call(F_Mem);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(A1, 0u);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(fatal_message_of([] { call(F_Chain); }), "F$Chain not supported");
}

TEST_F(Dispatcher, SetSysReadsTheTickRateAndCountAndIgnoresWrites) {
    cpu.instruction_count = 40000 * 77 + 5;
    log_level = 2;
    LogCapture log;
    D0 = 0x0E;
    D1 = 0x80000000;
    call(F_SetSys);
    EXPECT_EQ(D2, 100u);
    D0 = 0x7C;
    call(F_SetSys);
    EXPECT_EQ(D2, 77u);
    D1 = 0;
    D2 = 0x99;
    call(F_SetSys);
    EXPECT_EQ(D2, 0x99u);
    EXPECT_EQ(cpu.flag_c, 0);
    for (const char* line : {"F$SetSys read e -> 100", "F$SetSys read 7c -> 77", "F$SetSys write 7c = 99 (ignored)"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();
}

TEST_F(Dispatcher, TraceLinesNameTheCallerAndTheBackTrace) {
    static const RecompName names[] = {{0x0E1000, "lib_open"}, {0x0E3000, "main"}};
    set_name_table(names, 2);
    A7 = 0x9000;
    guest_write32(0x9000, 0x0E1001);   // odd: not a return address
    guest_write32(0x9004, 0x0E3010);
    guest_write32(0x9008, 0x11E000);   // at the bound: outside
    guest_write32(0x900C, 0x0E1100);
    D0 = 0x11;
    D1 = 0x22;
    D2 = 0x33;
    A0 = 0x44;
    log_level = 2;
    {
        LogCapture log;
        call(F_ID);
        EXPECT_NE(log.text().find("os9 0c d0=00000011 d1=00000022 d2=00000033 a0=000044 from 0e7f00 caller 0e3010 "
                                  "(main)"),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(log.text().find("bt:"), std::string::npos);
    }
    log_level = 3;
    {
        LogCapture log;
        call(F_ID);
        // The longs at the offsets between the values written straddle two of them and do not qualify.
        EXPECT_NE(log.text().find("   bt: 0e3010 0e1100"), std::string::npos) << log.text();
    }
    // Nothing on the stack looks like a return address.
    guest_fill(0x9000, 0, 0x100);
    log_level = 2;
    LogCapture log;
    call(F_ID);
    EXPECT_NE(log.text().find("caller 000000 (?)"), std::string::npos) << log.text();
    set_name_table(nullptr, 0);
}

TEST_F(Dispatcher, BackTraceTakesEveryQualifyingLongAtEveryEvenOffset) {
    // Words of 0x0010 make the long at every even offset 0x100010.
    A7 = 0x9000;
    for (uint32_t k = 0; k < 80; k++) guest_write16(0x9000 + 2 * k, 0x0010);
    log_level = 3;
    LogCapture log;
    call(F_ID);
    std::string expected = "   bt:";
    for (int k = 0; k < 64; k++) expected += " 100010";
    EXPECT_NE(log.text().find(expected + "\n"), std::string::npos) << log.text();
}

TEST_F(Dispatcher, ReadGuestString) {
    struct Case {
        std::string bytes;
        int32_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"cdi_bumper", 64, "cdi_bumper"},  {"name\rrest", 64, "name"}, {"name\nrest", 64, "name"},
        {"two words", 64, "two"},          {"abcdef", 4, "abc"},       {"abc", 1, ""},
        {"tab\there", 64, "tab\there"},    {"", 64, ""},
    };
    for (const Case& c : cases) {
        put_string(0x5000, c.bytes);
        char out[64];
        std::memset(out, 'X', sizeof out);
        read_guest_string(0x5000, out, c.size);
        EXPECT_EQ(std::string(out), c.expected) << c.bytes;
    }
    char untouched = 'X';
    read_guest_string(0x5000, &untouched, 0);
    EXPECT_EQ(untouched, 'X');
}

TEST_F(Dispatcher, RunAheadIsAbandonedBeforeConsoleAndNvrPathIo) {
    path_table[4].type = path_nvr;
    path_table[5].type = path_cd_file;
    struct Case {
        int32_t active;
        uint32_t code, path;
        bool abandoned;
    };
    const Case cases[] = {
        {1, 0x8A, 1, true},   {1, 0x8C, 2, true},  {1, 0x82, 4, true},  {1, 0x8F, 4, true},
        {1, 0x88, 5, false},  {1, 0x8A, 40, false}, {1, 0x0C, 1, false}, {0, 0x8A, 1, false},
        {1, 0x8D, 0x10001, true},   // D0.w counts
    };
    for (const Case& c : cases) {
        runahead_abort_reasons().clear();
        runahead_active = c.active;
        D0 = c.path;
        D1 = 0;
        call(c.code);
        runahead_active = 0;
        bool abandoned = !runahead_abort_reasons().empty() && runahead_abort_reasons()[0] == "path i/o";
        EXPECT_EQ(abandoned, c.abandoned) << std::hex << c.code << " " << c.path;
    }
}

// TRAP #0 from translated code: the call's result decides where execution goes on.
ROUTINE_DECL(k_trap_id, 0x0EA000);
ROUTINE(k_trap_id)
    COUNT(2);
    D0 = 0;
    TRAP0(F_ID);
    COUNT(2);
    D4 = D0;
    RTS();
END_ROUTINE(k_trap_id)

TEST_F(Dispatcher, TranslatedTrapContinuesAfterTheCall) {
    A7 = 0x8000;
    run_guest(k_trap_id_at);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(D4, 1u);
    EXPECT_EQ(cpu.instruction_count, 4);
}
