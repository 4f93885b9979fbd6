// Processes and signals: creation, delivery, F$RTE, masks, sleep, fork, wait and exit.
#include <gtest/gtest.h>

#include <string>

#include "runtime/machine/translated.h"
#include "runtime/os9/events.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

// ---- guest programs ------------------------------------------------------------

// Guest memory the programs report into.
inline constexpr uint32_t seen_count = 0x6000;   // handler entries so far
inline constexpr uint32_t seen_base = 0x6010;    // 16 bytes per entry: signal, mask, depth, A6
inline constexpr uint32_t report = 0x6400;       // longs the programs store

ROUTINE_DECL(k_signals, 0x0E8000);
ROUTINE_DECL(k_handler, 0x0E8100);
ROUTINE_DECL(k_nesting_handler, 0x0E8200);
ROUTINE_DECL(k_parent, 0x0E8300);
ROUTINE_DECL(k_child, 0x0E8900);   // the entry of the child module at 0x0E8800
ROUTINE_DECL(k_sleeper, 0x0E8400);
ROUTINE_DECL(k_nest_main, 0x0E8500);

static void note_handler_entry() {
    uint32_t n = guest_read32(seen_count);
    uint32_t at = seen_base + 16 * n;
    guest_write32(at, cpu.d[1]);
    guest_write32(at + 4, uint32_t(current_process->signal_mask));
    guest_write32(at + 8, uint32_t(current_process->context_depth));
    guest_write32(at + 12, cpu.a[6]);
    guest_write32(seen_count, n + 1);
}

// Installs k_handler, queues 300 and 301 while masked, unmasks (300 is
// delivered at once) and waits in a loop until the handler has seen both (301
// comes at a yield).
ROUTINE(k_signals)
    COUNT(3);
    A0 = k_handler_at;
    A6 = 0x6600;
    TRAP0(F_Icpt);
    COUNT(2);
    D1 = 1;
    TRAP0(F_SigMask);
    COUNT(3);
    D0 = 0;
    D1 = 300;
    TRAP0(F_Send);
    COUNT(3);
    D0 = 0;
    D1 = 301;
    TRAP0(F_Send);
    COUNT(3);
    write32(report, read32(seen_count));   // nothing delivered while masked
    D2 = 0xD2D2D2D2;
    D1 = 0;
    TRAP0(F_SigMask);
    COUNT(3);
    write32(report + 4, D2);   // the interrupted registers came back
    write32(report + 8, D1);
    write32(report + 12, cpu.flag_c);
  LOOP(wait);
    COUNT(2);
    if (read32(seen_count) < 2) AGAIN(wait);
    COUNT(1);
    RTS();
END_ROUTINE(k_signals)

ROUTINE(k_handler)
    COUNT(3);
    note_handler_entry();
    write32(report + 16, A7);
    D2 = 0;
    D1 = 0xFFFF;
    TRAP0(F_RTE);
    RTS();   // not reached: F$RTE continues at the interrupted address
END_ROUTINE(k_handler)

// Signal 400: queues 401 and unmasks inside the handler, which nests a second
// delivery; 401 only records itself.
ROUTINE(k_nesting_handler)
    COUNT(2);
    note_handler_entry();
    if (D1 != 400) {
        COUNT(1);
        TRAP0(F_RTE);
    }
    COUNT(3);
    D0 = 0;
    D1 = 401;
    TRAP0(F_Send);
    COUNT(2);
    D1 = 0;
    TRAP0(F_SigMask);
    COUNT(2);
    write32(report + 20, uint32_t(current_process->context_depth));   // back in the outer handler
    TRAP0(F_RTE);
    RTS();
END_ROUTINE(k_nesting_handler)

inline constexpr uint32_t child_module = 0x0E8800;
inline constexpr uint32_t child_name = 0x6800;
inline constexpr uint32_t child_parameters = 0x6880;

// Forks the module "kchild" with 5 parameter bytes and 0x100 bytes extra, then waits for it.
ROUTINE(k_parent)
    COUNT(6);
    A0 = child_name;
    A1 = child_parameters;
    D1 = 0x100;
    D2 = 5;
    D3 = 2;
    TRAP0(F_Fork);
    COUNT(4);
    write32(report, D0);
    write32(report + 4, A0);
    D7 = 0x7777;
    TRAP0(F_Wait);
    COUNT(5);
    write32(report + 8, D0);
    write32(report + 12, D1);
    write32(report + 16, D7);
    write32(report + 20, A7);
    RTS();
END_ROUTINE(k_parent)

// The child: reports its start registers and parameters, asks its id, sets a
// cyclic alarm, signals process 1 and exits with status 7.
ROUTINE(k_child)
    COUNT(8);
    write32(report + 0x40, D0);
    write32(report + 0x44, D3);
    write32(report + 0x48, D5);
    write32(report + 0x4C, D6);
    write32(report + 0x50, A1);
    write32(report + 0x54, A3);
    write32(report + 0x58, A5);
    write32(report + 0x5C, A6);
    write32(report + 0x60, read32(A5));
    write32(report + 0x64, uint32_t(current_pid()));
    TRAP0(F_ID);
    COUNT(5);
    write32(report + 0x68, D0);
    D1 = 2;
    D2 = 505;
    D3 = 3;
    TRAP0(F_Alarm);
    COUNT(3);
    D0 = 1;
    D1 = 42;
    TRAP0(F_Send);
    COUNT(2);
    D1 = 7;
    TRAP0(F_Exit);
    RTS();   // not reached
END_ROUTINE(k_child)

// Sleeps until a one-shot alarm of 5 ticks delivers signal 505.
ROUTINE(k_sleeper)
    COUNT(3);
    A0 = k_handler_at;
    A6 = 0x6600;
    TRAP0(F_Icpt);
    COUNT(4);
    D1 = 1;
    D2 = 505;
    D3 = 5;
    TRAP0(F_Alarm);
    COUNT(2);
    D0 = 0;
    TRAP0(F_Sleep);
    COUNT(3);
    write32(report + 24, D0);
    write32(report + 28, uint32_t(cpu.instruction_count));
    RTS();
END_ROUTINE(k_sleeper)

// Sends itself 400 with the nesting handler installed: delivered at once.
ROUTINE(k_nest_main)
    COUNT(3);
    A0 = k_nesting_handler_at;
    A6 = 0x6700;
    TRAP0(F_Icpt);
    COUNT(4);
    D3 = 0x3333;
    D0 = 0;
    D1 = 400;
    TRAP0(F_Send);
    COUNT(2);
    write32(report + 24, D3);
    RTS();
END_ROUTINE(k_nest_main)

// ---- tests -------------------------------------------------------------------------

class Processes : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        A7 = 0x8000;
    }
    ProcessRecord& main_process() { return process_table[0]; }
};

TEST_F(Processes, SignalsWaitWhileMaskedAndComeOneAtATimeThroughTheHandler) {
    run_guest(k_signals_at);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(guest_read32(report), 0u);
    ASSERT_EQ(guest_read32(seen_count), 2u);
    // 300 at the unmasking, 301 at the first yield after the handler's F$RTE.
    EXPECT_EQ(guest_read32(seen_base), 300u);
    EXPECT_EQ(guest_read32(seen_base + 16), 301u);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(guest_read32(seen_base + 16 * i + 4), 1u) << i;        // mask raised by the delivery
        EXPECT_EQ(guest_read32(seen_base + 16 * i + 8), 1u) << i;        // one context
        EXPECT_EQ(guest_read32(seen_base + 16 * i + 12), 0x6600u) << i;  // the handler's A6
    }
    EXPECT_EQ(guest_read32(report + 4), 0xD2D2D2D2u);
    EXPECT_EQ(guest_read32(report + 8), 0u);
    EXPECT_EQ(guest_read32(report + 12), 0u);
    EXPECT_EQ(guest_read32(report + 16), 0x8000u - 4 - 80);   // A7 lowered by 80 below the program's
    EXPECT_EQ(main_process().signal_mask, 0);
    EXPECT_EQ(main_process().context_depth, 0);
    EXPECT_EQ(main_process().signal_count, 0);
    EXPECT_EQ(A7, 0x8000u);
}

TEST_F(Processes, UnmaskingInsideAHandlerNestsASecondContext) {
    run_guest(k_nest_main_at);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    ASSERT_EQ(guest_read32(seen_count), 2u);
    EXPECT_EQ(guest_read32(seen_base), 400u);
    EXPECT_EQ(guest_read32(seen_base + 8), 1u);
    EXPECT_EQ(guest_read32(seen_base + 16), 401u);
    EXPECT_EQ(guest_read32(seen_base + 16 + 4), 1u);   // F$SigMask 0, then raised by the nested delivery
    EXPECT_EQ(guest_read32(seen_base + 16 + 8), 2u);   // two contexts
    EXPECT_EQ(guest_read32(report + 20), 1u);          // the nested F$RTE popped one
    EXPECT_EQ(guest_read32(report + 24), 0x3333u);
    EXPECT_EQ(main_process().signal_mask, 0);
    EXPECT_EQ(main_process().context_depth, 0);
    EXPECT_EQ(A7, 0x8000u);
}

TEST_F(Processes, DeliveryPushesTheInterruptedStateAndRteRestoresIt) {
    ProcessRecord& p = main_process();
    p.intercept_pc = 0x0E8100;
    p.intercept_a6 = 0x00ABCDEF;
    for (int i = 0; i < 8; i++) {
        cpu.d[i] = 0x1000 + uint32_t(i);
        cpu.a[i] = 0x2000 + uint32_t(i);
    }
    cpu.pc = 0x0E1234;
    set_ccr_byte(0x15);   // X, Z, C
    cpu.sr_system = 0x20;
    queue_signal(1, 77);
    queue_signal(1, 78);
    ASSERT_EQ(deliver_signal(), 1);
    EXPECT_EQ(cpu.pc, 0x0E8100u);
    EXPECT_EQ(D1, 77u);
    EXPECT_EQ(A6, 0x00ABCDEFu);
    EXPECT_EQ(A7, 0x2007u - 80);
    EXPECT_EQ(p.signal_mask, 1);
    ASSERT_EQ(p.signal_count, 1);
    EXPECT_EQ(p.signal_queue[0], 78u);
    EXPECT_EQ(deliver_signal(), 0);   // masked now

    const SignalContext& c = p.contexts[0];
    EXPECT_EQ(c.pc, 0x0E1234u);
    EXPECT_EQ(c.ccr, 0x15);
    EXPECT_EQ(c.sr_system, 0x20);
    EXPECT_EQ(c.d[1], 0x1001u);
    EXPECT_EQ(c.a[7], 0x2007u);

    // The handler changes everything; F$RTE brings the interrupted state back.
    for (int i = 0; i < 8; i++) cpu.d[i] = cpu.a[i] = 0xEEEE;
    set_ccr_byte(0x0A);
    cpu.sr_system = 0;
    EXPECT_EQ(call(F_RTE), 0x0E1234u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(cpu.d[i], 0x1000u + uint32_t(i)) << i;
        EXPECT_EQ(cpu.a[i], 0x2000u + uint32_t(i)) << i;
    }
    EXPECT_EQ(ccr_byte(), 0x15);
    EXPECT_EQ(cpu.sr_system, 0x20);
    EXPECT_EQ(p.signal_mask, 0);
    EXPECT_EQ(p.context_depth, 0);
}

TEST_F(Processes, SignalsWaitWithoutAHandler) {
    queue_signal(1, 5);
    EXPECT_EQ(deliver_signal(), 0);
    A0 = 0x0E8100;
    A6 = 0x1234;
    {
        LogCapture log;
        EXPECT_EQ(call(F_Icpt), return_pc);
        EXPECT_NE(log.text().find("F$Icpt handler 0e8100 a6=001234"), std::string::npos) << log.text();
    }
    EXPECT_EQ(main_process().intercept_pc, 0x0E8100u);
    EXPECT_EQ(deliver_signal(), 1);
    A0 = 0;   // F$Icpt 0 removes the handler
    call(F_Icpt);
    queue_signal(1, 6);
    main_process().signal_mask = 0;
    EXPECT_EQ(deliver_signal(), 0);
}

TEST_F(Processes, SixteenNestedContextsAndNoMoreAndRteNeedsOne) {
    main_process().intercept_pc = 0x0E8100;
    for (int i = 0; i < 16; i++) {
        queue_signal(1, 1);
        main_process().signal_mask = 0;
        ASSERT_EQ(deliver_signal(), 1) << i;
    }
    queue_signal(1, 1);
    main_process().signal_mask = 0;
    EXPECT_EQ(fatal_message_of([] { deliver_signal(); }), "signal context overflow");
    main_process().context_depth = 0;
    EXPECT_EQ(fatal_message_of([] { call(F_RTE); }), "F$RTE without signal context");
}

TEST_F(Processes, SigMaskOperations) {
    struct Case {
        int32_t before;
        uint32_t d1;
        int32_t after;
    };
    const Case cases[] = {
        {0, 0, 0}, {3, 0, 0}, {0, 1, 1}, {3, 1, 4}, {2, 0xFFFF, 1}, {0, 0xFFFF, 0},
        {0, 5, 5}, {9, 0x1234, 0x1234}, {4, 0xABCD0001, 5},   // only D1.w counts
    };
    for (const Case& c : cases) {
        main_process().signal_mask = c.before;
        D1 = c.d1;
        cpu.flag_c = 1;
        EXPECT_EQ(call(F_SigMask), return_pc);
        EXPECT_EQ(main_process().signal_mask, c.after) << c.before << " " << c.d1;
        EXPECT_EQ(cpu.flag_c, 0);
    }
}

TEST_F(Processes, SigMaskAndSendDeliverAtOnce) {
    ProcessRecord& p = main_process();
    p.intercept_pc = 0x0E8100;
    p.signal_mask = 1;
    queue_signal(1, 9);
    D1 = 0;
    EXPECT_EQ(call(F_SigMask), 0x0E8100u);
    EXPECT_EQ(p.contexts[0].pc, return_pc);
    EXPECT_EQ(p.contexts[0].ccr & 1, 0);   // the call's carry clear is what F$RTE brings back
    EXPECT_EQ(D1, 9u);

    // F$Send to itself (pid 0) while masked: queued, returns normally.
    D0 = 0;
    D1 = 0xFFFF0010;
    EXPECT_EQ(call(F_Send), return_pc);
    ASSERT_EQ(p.signal_count, 1);
    EXPECT_EQ(p.signal_queue[0], 0x10u);
    // Unmasked: the one just sent goes at once.
    p.signal_mask = 0;
    D0 = 1;
    D1 = 0x11;
    EXPECT_EQ(call(F_Send), 0x0E8100u);
    EXPECT_EQ(D1, 0x10u);   // the older one first
    EXPECT_EQ(p.signal_count, 1);

    D0 = 9;
    D1 = 0x55550001;
    EXPECT_EQ(call(F_Send), return_pc);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0x555500E0u);   // E$IPrcID
}

TEST_F(Processes, SleepEndsAtTheFirstEventAtOrAfterTheWakeTime) {
    D0 = 10;
    main_process().signal_mask = 3;
    EXPECT_EQ(call(F_Sleep), return_pc);
    // Events at 53,333 k (CD) and 66,666 k (video): the first at or after 400,000 is 426,664.
    EXPECT_EQ(cpu.instruction_count, 426664);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(main_process().signal_mask, 0);
    EXPECT_EQ(sleep_depth, 0);
}

TEST_F(Processes, ASignalCutsASleepShort) {
    main_process().intercept_pc = 0x0E8100;
    D1 = 1;
    D2 = 600;
    D3 = 1;   // one tick: 40,000 counts
    call(F_Alarm);
    D0 = 10;
    EXPECT_EQ(call(F_Sleep), 0x0E8100u);
    EXPECT_EQ(cpu.instruction_count, 40000);
    EXPECT_EQ(D1, 600u);
    EXPECT_EQ(main_process().contexts[0].d[0], 0u);   // the sleep's D0 = 0 comes back with F$RTE
    EXPECT_EQ(main_process().contexts[0].pc, return_pc);
}

TEST_F(Processes, SleepOfTheOs9FractionFormWakesOnlyOnASignal) {
    // Bit 31 is not decoded: 0x80000100 ticks lie far beyond the alarm.
    main_process().intercept_pc = 0x0E8100;
    D1 = 1;
    D2 = 601;
    D3 = 500;
    call(F_Alarm);
    D0 = 0x80000100;
    EXPECT_EQ(call(F_Sleep), 0x0E8100u);
    EXPECT_EQ(cpu.instruction_count, 500 * 40000);
}

TEST_F(Processes, SleepingProgramWokenByAnAlarm) {
    run_guest(k_sleeper_at);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    ASSERT_EQ(guest_read32(seen_count), 1u);
    EXPECT_EQ(guest_read32(seen_base), 505u);
    EXPECT_EQ(guest_read32(report + 24), 0u);
    // The clock jumped from event to event to the alarm at 5 ticks after the F$Alarm.
    EXPECT_EQ(guest_read32(report + 28), uint32_t(3 + 4 + 200000 + 3 + 3));
}

class ProcessCreation : public Processes {};

TEST_F(ProcessCreation, StartRegistersDataAreaRelocationAndParameters) {
    ModulePlan m;
    m.exec = 0x120;
    m.mem = 0x400;
    m.stack = 0x100;
    m.idata_offset = 0x20;
    m.idata = {0, 0, 0, 0x10, 0, 0, 0, 0x40, 0xAB, 0xCD};
    m.code_refs = {0x20};
    m.data_refs = {0x24};
    write_module(0x0E8800, m);
    const uint8_t parameters[3] = {'p', 'q', 'r'};
    guest_copy_in(0x7000, parameters, 3);
    cpu.instruction_count = 12345;
    cpu.event_deadline = 999;
    cpu.flag_c = 1;
    D4 = 0x44;

    uint32_t data = create_process(0x0E8800, 5, 0x7000, 3, 0x30, 4);
    // (0x30 + 0x400 + 0x100 + 16 + 256 + 15) & ~15 bytes, first fit from the free list.
    const uint32_t size = 0x640;
    EXPECT_EQ(data, 0x140000u);
    EXPECT_EQ(free_list.front().start, 0x140000u + size);
    EXPECT_EQ(cpu.pc, 0x0E8920u);
    EXPECT_EQ(D0, 5u);
    EXPECT_EQ(D1, 0u);
    EXPECT_EQ(D2, 128u);
    EXPECT_EQ(D3, 4u);
    EXPECT_EQ(D4, 0u);
    EXPECT_EQ(D5, 3u);
    EXPECT_EQ(D6, size);
    EXPECT_EQ(A1, data + size);
    EXPECT_EQ(A3, 0x0E8800u);
    EXPECT_EQ(A5, data + size - 16 - 16);
    EXPECT_EQ(A7, A5);
    EXPECT_EQ(A6, data + 0x8000);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(cpu.instruction_count, 12345);
    EXPECT_EQ(cpu.event_deadline, 999);
    // Initialised data at +0x20, the code reference relocated by the module, the data one by the area.
    EXPECT_EQ(guest_read32(data + 0x20), 0x0E8800u + 0x10);
    EXPECT_EQ(guest_read32(data + 0x24), data + 0x40);
    EXPECT_EQ(guest_read16(data + 0x28), 0xABCD);
    EXPECT_EQ(guest_read8(A5), 'p');
    EXPECT_EQ(guest_read8(A5 + 2), 'r');
    EXPECT_EQ(guest_read8(A5 + 3), 0);
}

TEST_F(ProcessCreation, WithoutMemoryIsFatal) {
    ModulePlan m;
    m.mem = 0xFFFFFF00;   // with the rest the sum passes 4 GiB: no wrap to a small area
    write_module(0x0E8800, m);
    EXPECT_EQ(fatal_message_of([] { create_process(0x0E8800, 2, 0, 0, 0x200, 0); }),
              "out of memory creating process");
    m.mem = 0xDC0000;
    write_module(0x0E8800, m);
    EXPECT_EQ(fatal_message_of([] { create_process(0x0E8800, 2, 0, 0, 0, 0); }), "out of memory creating process");
}

class Fork : public Processes {
  protected:
    void SetUp() override {
        Processes::SetUp();
        ModulePlan m;
        m.name = "kchild";
        m.exec = 0x100;   // k_child
        write_module(child_module, m);
        ASSERT_NE(register_modules(child_module, m.size), nullptr);
        put_string(child_name, "kchild more");
        put_string(child_parameters, "hello");
    }
};

TEST_F(Fork, ChildRunsToItsExitWhileTheParentWaits) {
    LogCapture log;
    run_guest(k_parent_at);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(guest_read32(report), 2u);                    // the child's pid
    EXPECT_EQ(guest_read32(report + 4), child_name + 6);    // A0 at the blank after the name
    EXPECT_EQ(guest_read32(report + 8), 2u);
    EXPECT_EQ(guest_read32(report + 12), 7u);               // the exit status
    EXPECT_EQ(guest_read32(report + 16), 0x7777u);          // the parent's registers came back
    EXPECT_EQ(guest_read32(report + 20), 0x8000u - 4);
    EXPECT_EQ(A7, 0x8000u);

    // What the child saw at its start.
    const uint32_t size = (0x100 + 0x1000 + 0x800 + 16 + 256 + 15) & ~15u;
    EXPECT_EQ(guest_read32(report + 0x40), 2u);
    EXPECT_EQ(guest_read32(report + 0x44), 2u);
    EXPECT_EQ(guest_read32(report + 0x48), 5u);
    EXPECT_EQ(guest_read32(report + 0x4C), size);
    EXPECT_EQ(guest_read32(report + 0x50), 0x140000u + size);
    EXPECT_EQ(guest_read32(report + 0x54), child_module);
    EXPECT_EQ(guest_read32(report + 0x58), 0x140000u + size - 32);
    EXPECT_EQ(guest_read32(report + 0x5C), 0x148000u);
    EXPECT_EQ(guest_read32(report + 0x60), 0x68656C6Cu);    // "hell"
    EXPECT_EQ(guest_read32(report + 0x64), 2u);
    EXPECT_EQ(guest_read32(report + 0x68), 1u);             // F$ID answers 1 in the child too

    EXPECT_EQ(fork_block.state, 0);
    EXPECT_EQ(fork_block.child_exited, 0);
    EXPECT_EQ(process_table[1].active, 0);
    EXPECT_EQ(current_process, &process_table[0]);
    EXPECT_EQ(next_pid, 3);
    // The child's signal to process 1 waited in its queue.
    ASSERT_EQ(process_table[0].signal_count, 1);
    EXPECT_EQ(process_table[0].signal_queue[0], 42u);
    // The data area stays allocated.
    EXPECT_EQ(free_list.front().start, 0x140000u + size);
    for (const char* line : {"F$Fork 'kchild' -> pid 2", "running child pid 2", "child pid 2 exited (7)"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();
}

TEST_F(Fork, TheChildsCyclicAlarmFiresOnAndIsDropped) {
    run_guest(k_parent_at);
    const Alarm& alarm = alarm_table[0];
    ASSERT_EQ(alarm.active, 1);
    EXPECT_EQ(alarm.pid, 2);
    EXPECT_EQ(alarm.period, 3 * 40000);
    int64_t due = alarm.due;
    int32_t queued = process_table[0].signal_count;
    cpu.instruction_count = due;
    run_event_pump();
    EXPECT_EQ(alarm_table[0].due, due + 3 * 40000);
    EXPECT_EQ(process_table[0].signal_count, queued);
}

TEST_F(Fork, OneChildAtATimeAndWaitNeedsOne) {
    D0 = 0xAAAA0000;
    D1 = 0xBBBB0000;
    EXPECT_EQ(call(F_Wait), return_pc);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0xBBBB0000u | 226);

    A0 = child_name;
    D1 = 0;
    D2 = 0;
    call(F_Fork);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(fork_block.state, 1);
    EXPECT_EQ(save_blocker(), std::string("NOT NOW"));
    A0 = child_name;
    call(F_Fork);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1 & 0xFFFF, 229u);
    EXPECT_EQ(next_pid, 3);

    put_string(0x6900, "nosuch");
    A0 = 0x6900;
    LogCapture log;
    call(F_Fork);
    EXPECT_EQ(D1 & 0xFFFF, 221u);
    EXPECT_NE(log.text().find("F$Fork 'nosuch': module not found"), std::string::npos) << log.text();
}

TEST_F(Fork, AModuleOutsideTheTranslatedRangeIsForkedAllTheSame) {
    ModulePlan m;
    m.name = "slow";
    write_module(0x0C0000, m);
    ASSERT_NE(register_modules(0x0C0000, m.size), nullptr);
    put_string(0x6900, "slow");
    A0 = 0x6900;
    LogCapture log;
    call(F_Fork);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(fork_block.child_cpu.pc, 0x0C0100u);
    EXPECT_NE(log.text().find("F$Fork 'slow': module at 0c0000 is not recompiled, it will be interpreted"),
              std::string::npos)
        << log.text();
}

TEST_F(Fork, ExitOfProcessOneEndsTheProgramWithItsStatus) {
    D1 = 0x12340005;
    LogCapture log;
    int32_t status = -1;
    try {
        call(F_Exit);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 5);
    EXPECT_NE(log.text().find("F$Exit(5)"), std::string::npos) << log.text();
    ASSERT_EQ(runahead_abort_reasons().size(), 1u);
    EXPECT_EQ(runahead_abort_reasons()[0], "exit");
}

TEST_F(Processes, SaveBlocker) {
    EXPECT_EQ(save_blocker(), nullptr);
    fork_block.state = 2;
    EXPECT_EQ(save_blocker(), std::string("NOT NOW"));
    path_table[5].type = path_nvr;
    EXPECT_EQ(save_blocker(), std::string("NOT NOW"));   // the bare device has no host file
    path_table[5].nvr_file = 1;
    EXPECT_EQ(save_blocker(), std::string("SAVE FILE IN USE"));
    path_table[5] = PathRecord{};
}

// A signal queued while the handler runs comes at the first back-edge after
// F$RTE, before a device event that is due later: F$RTE brings the deadline
// forward, and the yield's pump then has nothing to run but the delivery.
TEST_F(Processes, ASignalQueuedInTheHandlerComesBeforeTheNextDeviceEvent) {
    ProcessRecord& p = main_process();
    p.intercept_pc = 0x0E8100;
    cpu.pc = 0x0E1234;
    cpu.instruction_count = 1000;
    service_events();                          // the pump sets the deadline to the next device event
    const int64_t next_event = cpu.event_deadline;
    ASSERT_GT(next_event, cpu.instruction_count);
    queue_signal(1, 500);
    ASSERT_EQ(deliver_signal(), 1);            // the handler of 500 runs, masked
    queue_signal(1, 501);                      // queued meanwhile
    cpu.instruction_count += 200;
    EXPECT_EQ(call(F_RTE), 0x0E1234u);
    EXPECT_LE(cpu.event_deadline, cpu.instruction_count);   // the next back-edge yields
    service_events();
    EXPECT_EQ(cpu.pc, 0x0E8100u);
    EXPECT_EQ(D1, 501u);
    EXPECT_EQ(cpu.event_deadline, next_event);               // no device event ran early

    // Without a queued signal F$RTE leaves the deadline alone.
    cpu.instruction_count += 100;
    EXPECT_EQ(call(F_RTE), 0x0E1234u);
    EXPECT_EQ(cpu.event_deadline, next_event);
}
