// OS-9 bindings and the signal intercept against the real kernel.
#include <gtest/gtest.h>

#include "game/lib/bindings.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/game/lib_support.h"

// The game's signal handler as the tests see it: records its argument, A5
// and its caller's return address, then returns.
ROUTINE_DECL(t_signal_handler, 0x0E2000);
// Four 32-bit words written by the handler: its argument, A5, the return address and a count of
// runs. The count is added to, not set, so a test has to zero it first.
inline constexpr uint32_t handler_record = 0x0C0000;
ROUTINE(t_signal_handler)
    COUNT(3);
    write32(handler_record, arg(1));
    write32(handler_record + 4, A5);
    write32(handler_record + 8, read32(A7));
    write32(handler_record + 12, read32(handler_record + 12) + 1);
    D3 = 0x0BADBAD0;   // dropped by F$RTE
    RTS();
END_ROUTINE(t_signal_handler)

namespace {

// Fixture for calls that go through the bindings into the real kernel. Besides results, the tests
// pin the instruction count of each path, so a success and a failure of the same binding have
// different numbers.
class Bindings : public LibTest {
  protected:
    // Stores a terminated string and returns its address. Calls without `at` share text_area, so a
    // second name there overwrites the first.
    uint32_t name(const std::string& s, uint32_t at = text_area) {
        put(at, s);
        guest_write8(at + uint32_t(s.size()), 0);
        return at;
    }
    // The binding's result, errno and registers by the common shape.
    // `error` with its high word, or under the caller's D1 high word when it has none.
    void expect_failure(const LibCall& c, uint32_t error, bool d1_loaded = false) {
        EXPECT_EQ(D0, 0xFFFFFFFFu);
        // The kernel sets only the low word of D1 to the error, and the binding stores the whole
        // register in errno. The caller's high word therefore shows up there unless the binding
        // loaded D1 itself, in which case `error` must be the full value.
        if (!d1_loaded) error |= c.before.d[1] & 0xFFFF0000u;
        EXPECT_EQ(uint32_t(lib_errno), error);
        expect_kept(c);
    }
};

TEST_F(Bindings, FailureKeepsTheCallersHighWordOfD1InErrno) {
    D1 = 0x00120000;
    LibCall c = call(lib_close_at, {9});
    // 18 is the 0x12 of the caller's D1, so the full errno is spelled out here and the flag keeps
    // the helper from adding the high word again.
    expect_failure(c, (18u << 16) | E_BPNum, true);
    EXPECT_EQ(D1, 0x00120000u);
    EXPECT_EQ(c.counts, 12);
    EXPECT_TRUE(changed_outside(c, {{lib_errno.address(), lib_errno.address() + 4}}).empty());
}

TEST_F(Bindings, FilesOpenWriteSeekReadAndClose) {
    uint32_t file = name("/nvr/vorn1.nvr");
    LibCall c = call(lib_create_at, {file, 3, 3, 0}, false);
    ASSERT_NE(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 14);
    expect_kept(c);
    EXPECT_EQ(D1, c.before.d[1]);
    EXPECT_EQ(A0, c.before.a[0]);
    uint32_t path = D0;

    // Placed away from text_area, because the file name there is needed again for the later open
    // and delete.
    uint32_t data = name("hello", text_area + 0x100);
    c = call(lib_write_at, {path, data, 5}, false);
    EXPECT_EQ(D0, 5u);
    EXPECT_EQ(c.counts, 14);
    expect_kept(c);

    // The last argument picks the origin: 0 is the start, 1 the current position and 2 the end.
    // 0x2000 + 0x100 gives 0x2100, and 5 - 3 gives 2. The later origins take longer routes, hence
    // the rising counts.
    c = call(lib_lseek_at, {path, 0x2000, 0}, false);
    EXPECT_EQ(D0, 0x2000u);
    EXPECT_EQ(c.counts, 16);
    c = call(lib_lseek_at, {path, 0x100, 1}, false);
    EXPECT_EQ(D0, 0x2100u);
    EXPECT_EQ(c.counts, 20);
    c = call(lib_lseek_at, {path, uint32_t(-3), 2}, false);
    EXPECT_EQ(D0, 2u);
    EXPECT_EQ(c.counts, 22);
    expect_kept(c);

    uint32_t size_out = text_area + 0x200;
    c = call(lib_getstat_at, {2, path, size_out}, false);
    EXPECT_EQ(D0, 0u);
    // Still 5: seeking to 0x2100 moved the position without growing the file. Code 2 delivers the
    // size and code 5 the position, both through the pointer, with D0 as the status.
    EXPECT_EQ(read32(size_out), 5u);
    EXPECT_EQ(c.counts, 23);
    c = call(lib_getstat_at, {5, path, size_out}, false);
    EXPECT_EQ(read32(size_out), 2u);
    EXPECT_EQ(c.counts, 25);

    uint32_t buffer = text_area + 0x300;
    c = call(lib_read_at, {path, buffer, 16}, false);
    // Sixteen bytes are asked for at position 2 of "hello", so the three that remain come back as
    // a short read and not as an error.
    EXPECT_EQ(D0, 3u);
    EXPECT_EQ(get(buffer, 3), "llo");
    EXPECT_EQ(c.counts, 14);
    // A marker value, so the end of file can be seen to leave errno alone. Reading at the end
    // answers 0 and is no failure, for whole reads and for lines.
    lib_errno = 0x5555;
    c = call(lib_read_at, {path, buffer, 16}, false);   // at the end: 0, errno kept
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(uint32_t(lib_errno), 0x5555u);
    EXPECT_EQ(c.counts, 16);
    c = call(lib_readln_at, {path, buffer, 16}, false);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(uint32_t(lib_errno), 0x5555u);

    // Origin 3 does not exist. The binding rejects it itself and sets errno as a full value.
    c = call(lib_lseek_at, {path, 0, 3}, false);
    expect_failure(c, E_BMode, true);   // set without a call
    EXPECT_EQ(c.counts, 17);
    c = call(lib_getstat_at, {3, path, size_out}, false);
    expect_failure(c, E_UnkSvc, true);
    EXPECT_EQ(c.counts, 24);

    c = call(lib_close_at, {path}, false);
    EXPECT_EQ(D0, path);
    EXPECT_EQ(c.counts, 9);
    c = call(lib_open_at, {file, 1}, false);
    ASSERT_NE(D0, 0xFFFFFFFFu);
    // The successful open takes 13 instructions and the failing one below 16; close shows the same
    // step of three, 9 against 12.
    EXPECT_EQ(c.counts, 13);
    call(lib_close_at, {D0}, false);
    c = call(lib_delete_at, {file}, false);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 12);
    // The guest's /nvr files live on the host, so the deletion must be visible there too.
    EXPECT_EQ(read_host_file("vorn1.nvr"), "<missing>");
    c = call(lib_open_at, {file, 1}, false);
    expect_failure(c, E_PNNF, true);
    EXPECT_EQ(c.counts, 16);
}

TEST_F(Bindings, ReadErrorsOtherThanEndOfFileTakeTheFailureRule) {
    // A console path refuses SS_Ready with E$NotRdy; a path that is not open fails the read.
    D1 = 0x00070000;
    // The binding loads the count 4 into D1 before the call, which wipes the caller's 0x0007 from
    // the high word. That is why errno is the bare error code.
    LibCall c = call(lib_read_at, {12, text_area, 4});
    expect_failure(c, E_BPNum, true);   // the high word of the count loaded into D1: 0
    EXPECT_EQ(c.counts, 16);
    c = call(lib_getstat_at, {1, 0, 0});
    expect_failure(c, E_NotRdy, true);
    EXPECT_EQ(c.counts, 17);
    c = call(lib_getstat_at, {0, 0, text_area});
    EXPECT_EQ(D0, 0u);   // the path number
    EXPECT_EQ(c.counts, 14);
    // Code 0 fills a buffer of up to 128 bytes, and nothing beyond it may change.
    EXPECT_TRUE(changed_outside(c, {{text_area, text_area + 128}}).empty());
}

TEST_F(Bindings, MemoryProcessAndTime) {
    uint32_t granted_out = text_area;
    LibCall c = call(lib_srqmem_size_at, {0x1000, granted_out});
    uint32_t block = D0;
    EXPECT_GE(block, 0x140000u);
    // The granted size is delivered through the pointer, separately from the block's address in
    // D0.
    EXPECT_EQ(read32(granted_out), 0x1000u);
    EXPECT_EQ(D1, granted_out);
    EXPECT_EQ(c.counts, 10);
    c = call(lib_srtmem_quiet_at, {0x1000, block});
    EXPECT_EQ(c.counts, 7);

    c = call(lib_srqmem_at, {100});
    // The request is rounded up to a multiple of 16, so 100 becomes 112. The block has to be given
    // back with that rounded size, which is what the next call passes.
    EXPECT_EQ(uint32_t(last_srqmem_size), 112u);
    EXPECT_EQ(c.counts, 10);
    c = call(lib_srtmem_at, {112, D0});
    EXPECT_EQ(D0, 112u);
    EXPECT_EQ(c.counts, 10);
    c = call(lib_srqmem_at, {0x2000000});
    expect_failure(c, E_MemFul);
    EXPECT_EQ(c.counts, 11);

    c = call(lib_srqcmem_at, {64, 0});
    // The binding also remembers the block in last_srqcmem, so the global and the result must
    // agree.
    EXPECT_EQ(uint32_t(last_srqcmem), D0);
    EXPECT_NE(D0, 0u);
    EXPECT_EQ(c.counts, 11);

    c = call(lib_getpid_at, {});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(c.counts, 8);
    expect_kept(c);

    // The filling shows how wide each store is. Of the four results the third is a 16-bit word, so
    // bytes 10 and 11 keep 0xEE while the others are written as full 32-bit values.
    guest_fill(text_area, 0xEE, 32);
    c = call(lib_time_at, {0, text_area, text_area + 4, text_area + 8, text_area + 12});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 20);
    EXPECT_EQ(guest_read8(text_area + 10), 0xEE);   // a word store
    EXPECT_TRUE(changed_outside(c, {{text_area, text_area + 10}, {text_area + 12, text_area + 16}}).empty());
    expect_kept(c);

    c = call(lib_wait_at, {0});
    expect_failure(c, E_NoChld);
    EXPECT_EQ(c.counts, 13);

    // None of these can find the module, but the errors differ: attaching searches memory and
    // reports a missing module, while loading looks for a file and reports a missing path.
    uint32_t missing = name("nomodule");
    c = call(lib_load_at, {missing, 1, 0});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 16);
    c = call(lib_attach_at, {missing, 0});
    expect_failure(c, E_MNF, true);
    EXPECT_EQ(c.counts, 18);
    c = call(lib_load_module_at, {missing, 1});
    expect_failure(c, E_PNNF, true);
    EXPECT_EQ(c.counts, 19);
    // A marker for A2, which the binding has to hand back unchanged.
    A2 = 0x2A2A2A2A;
    c = call(lib_detach_at, {0x123456});   // F$UnLink leaves D0: the header comes back
    EXPECT_EQ(D0, 0x123456u);
    EXPECT_EQ(A2, 0x2A2A2A2Au);
    EXPECT_EQ(c.counts, 12);
    c = call(lib_fork_at, {missing, 0, 0, 0x0101, 0, 0, 128, 3});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 32);
    expect_kept(c);
}

// A program module on a builder disc: F$Load, F$Link, F$Fork and F$Wait of
// it succeed. Its code (after empty initialised data and relocation tables)
// is moveq #7,d1; trap #0; dc.w F$Exit.
TEST_F(Bindings, ModuleOnTheDiscIsLoadedLinkedForkedAndWaitedFor) {
    // The fork block keeps the forking run's registers, event deadline included,
    // and the two runs have deadlines of their own.
    compare_kernel_state = false;
    // The sixteen zero bytes hold the two empty tables, one at offset 0 and one at 8, so the code
    // begins at 16, the exec offset given to the disc builder.
    write_text_file(disc_test_path("kid.bin"), std::string(16, '\0') + std::string("\x72\x07\x4E\x40\x00\x06", 6));
    static const std::string bin = build_disc(
        "lib_modules", "file kid\n  module kid kid.bin exec 16 idata 0 irefs 8 mem 0x100 stack 0x400\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    // No call in this test fails, so errno must still hold this marker at the end.
    lib_errno = 0x5A5A5A5A;
    uint32_t kid = name("kid");

    LibCall c = call(lib_load_at, {kid, 1, 0});
    uint32_t header = D0;
    ASSERT_NE(header, 0xFFFFFFFFu);
    // 0x4AFC is the sync word that opens an OS-9 module header. The word at 0x0C is the offset of
    // the name from the header, not an address.
    EXPECT_EQ(guest_read16(header), 0x4AFCu);
    EXPECT_EQ(cstr(header + guest_read32(header + 0x0C)), "kid");
    EXPECT_EQ(c.counts, 14);
    expect_kept(c);
    EXPECT_EQ(D1, c.before.d[1]);   // restored over the module's attributes
    EXPECT_EQ(A0, c.before.a[0]);
    EXPECT_EQ(A1, c.before.a[1]);   // restored over the module's entry
    ASSERT_NE(find_module("kid"), nullptr);
    EXPECT_EQ(find_module("kid")->address, header);

    uint32_t path = name("/cd/kid", text_area + 0x40);
    c = call(lib_load_module_at, {path, 0});
    EXPECT_EQ(D0, header);   // loaded already: the same module
    EXPECT_EQ(c.counts, 17);
    expect_kept(c);
    EXPECT_EQ(D1, c.before.d[1]);
    c = call(lib_attach_at, {kid, 0});
    EXPECT_EQ(D0, header);
    EXPECT_EQ(c.counts, 16);
    expect_kept(c);
    // Load, load by path and attach each add one link to the same module, which makes three.
    EXPECT_EQ(find_module("kid")->link_count, 3u);

    c = call(lib_fork_at, {kid, 0, 0, 0x0101, 0, 0, 128, 3});
    // The forking process is 1, so its first child gets number 2.
    EXPECT_EQ(D0, 2u);
    EXPECT_EQ(c.counts, 29);
    expect_kept(c);
    // The fork only prepares the child. The state stays 1 until the wait below collects it and
    // puts it back to 0.
    EXPECT_EQ(fork_block.state, 1);
    EXPECT_EQ(fork_block.module, header);
    // A marker, so the 7 read afterwards can only come from the stored exit status.
    guest_write32(text_area + 0x100, 0xEEEEEEEE);
    c = call(lib_wait_at, {text_area + 0x100});
    EXPECT_EQ(D0, 2u);
    EXPECT_EQ(guest_read32(text_area + 0x100), 7u);   // the child's F$Exit status
    // The child runs inside the wait, so its moveq and trap are counted there and not in the fork.
    EXPECT_EQ(c.counts, 16 + 2);                        // the binding's and the child's two instructions
    expect_kept(c);
    EXPECT_EQ(fork_block.state, 0);
    EXPECT_EQ(uint32_t(lib_errno), 0x5A5A5A5Au);
    // Closes the disc again, so the tests that follow do not run with this one mounted.
    disc_open(nullptr);
}

TEST_F(Bindings, AlarmsAndMask) {
    LibCall c = call(lib_alarm_cycle_at, {505, 0x80000010u});
    uint32_t id = D0;
    EXPECT_NE(id, 0xFFFFFFFFu);
    EXPECT_EQ(c.counts, 14);
    expect_kept(c);
    // Takes the alarm down by the id that its creation returned; a successful deletion answers 0.
    c = call(lib_alarm_delete_at, {id});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 10);
    c = call(lib_sigmask_at, {1});
    EXPECT_EQ(D0, 0u);
    // The answer 0 only reports success, so the mask has to be read from the process entry itself.
    EXPECT_EQ(process_table[0].signal_mask, 1);
    EXPECT_EQ(c.counts, 11);

    c = call(lib_null_at, {});
    EXPECT_EQ(c.counts, 1);
    // This binding is a bare return, one instruction. All registers are compared here, the scratch
    // ones included.
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]);
    for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]);
}

TEST_F(Bindings, InterceptRunsTheHandlerAndReturnsToTheInterruptedBinding) {
    // jt_signal_handler: JMP t_signal_handler.
    write16(jt_signal_handler.address(), 0x4EF9);
    // The jump is six bytes: the opcode word 0x4EF9, then the 32-bit target, which therefore
    // starts at offset 2.
    write32(jt_signal_handler.address() + 2, t_signal_handler_at);
    // The binding needs A6 for its kernel call, so a marker shows that the caller's value is
    // restored.
    A6 = 0x12345678;
    LibCall c = call(lib_intercept_at, {jt_signal_handler.address()});
    EXPECT_EQ(D0, jt_signal_handler.address());
    EXPECT_EQ(uint32_t(intercept_handler), jt_signal_handler.address());
    // The kernel is given the trampoline, not the handler; the handler's address stays in
    // intercept_handler. A5 is registered as the A6 value, so the trampoline can set up A5 again
    // before it calls the handler.
    EXPECT_EQ(process_table[0].intercept_pc, intercept_trampoline_at);
    EXPECT_EQ(process_table[0].intercept_a6, test_a5);
    EXPECT_EQ(A6, 0x12345678u);
    EXPECT_EQ(c.counts, 15);
    expect_kept(c);

    // F$Send to itself delivers at once: handler, F$RTE, then the binding's tail.
    write32(handler_record + 12, 0);
    c = call(lib_send_at, {1, 500});
    EXPECT_EQ(read32(handler_record), 500u);
    EXPECT_EQ(read32(handler_record + 4), test_a5);
    // The handler was called from the trampoline and returns into it, where F$RTE then ends the
    // signal. The interrupted binding is not its direct caller.
    EXPECT_EQ(read32(handler_record + 8), intercept_return_at);
    EXPECT_EQ(read32(handler_record + 12), 1u);
    EXPECT_EQ(D0, 1u);
    // Depth 0 shows that the saved context was taken back. With it came the registers, so the
    // value the handler left in D3 is gone.
    EXPECT_EQ(process_table[0].context_depth, 0);
    EXPECT_EQ(process_table[0].signal_mask, 0);
    expect_kept(c);
    EXPECT_EQ(c.counts, 10 + 4 + 1 + 3 + 2);   // the binding, the trampoline, the thunk's JMP, the handler

    // A zero handler removes the intercept. The kernel's entry must become 0 as well, not the
    // trampoline, which would otherwise call address 0.
    c = call(lib_intercept_at, {0});
    EXPECT_EQ(uint32_t(intercept_handler), 0u);
    EXPECT_EQ(process_table[0].intercept_pc, 0u);
    EXPECT_EQ(c.counts, 16);
}

}  // namespace

namespace {

// Every binding's entry and resume addresses lead to the routine that serves it.
TEST_F(Bindings, EntriesAndResumeAddressesAreServed) {
    // Pairs a routine with one address that must lead to it. A routine has several rows when it
    // can also be entered again at a resume address inside its body.
    struct Served {
        NativeFunction function;
        uint32_t address;
    };
    // A row has to be added when a binding gains a resume address and changed when one moves.
    // lib_lseek and dc_flnk, for example, are listed with each address at which they can be
    // entered.
    const Served table[] = {
        {lib_srqmem_size, 0x11ee3e}, {lib_srtmem_quiet, 0x11ee64}, {lib_open, 0x11ef60}, {lib_close, 0x11ef74},
        {lib_create, 0x11efd8},      {lib_delete, 0x11f06a},       {lib_alarm_delete, 0x11f092},
        {lib_alarm_cycle, 0x11f0c0}, {lib_srqcmem, 0x11f158},      {lib_load, 0x11f190}, {lib_getpid, 0x11f1ec},
        {lib_intercept, 0x11f2c0},   {intercept_trampoline, 0x11f2c6}, {intercept_trampoline, 0x11f2d0},
        {lib_read, 0x11f2d6},        {lib_read, 0x11f2f0},         {lib_readln, 0x11f318}, {lib_write, 0x11f33a},
        {lib_writeln, 0x11f35a},     {lib_lseek, 0x11f398},        {lib_lseek, 0x11f38e}, {lib_lseek, 0x11f3a8},
        {lib_srqmem, 0x11f4a0},      {lib_srtmem, 0x11f4c4},       {lib_attach, 0x11f4ea},
        {lib_load_module, 0x11f512}, {lib_detach, 0x11f528},       {lib_send, 0x11f55e}, {lib_wait, 0x11f576},
        {lib_fork, 0x11f62e},        {lib_null, 0x11f63c},         {lib_sigmask, 0x11f650},
        {lib_getstat, 0x11f6c6},     {lib_getstat, 0x11f6b4},      {lib_getstat, 0x11f6a2}, {lib_time, 0x11f7b6},
        {ss_play, 0x11fa28},         {ss_play, 0x11fa3e},          {ss_play, 0x11faa2}, {ss_play, 0x11face},
        {sm_creat, 0x11fc1e},        {sm_out, 0x11fc30},           {sm_out, 0x11fc5e}, {sm_out, 0x11fc4c},
        {sm_stat, 0x11fca6},         {sc_atten, 0x11fcfa},         {dc_crfct, 0x11fd3c}, {dc_crfct, 0x11fd2c},
        {dc_setstat_15, 0x11fd84},   {dc_setstat_19, 0x11fdda},    {dc_flnk, 0x11fe14}, {dc_flnk, 0x11fe28},
        {dc_flnk, 0x11fe3c},         {dc_flnk, 0x11fe4c},          {dc_flnk, 0x11fe5c}, {dc_flnk, 0x11fe02},
        {dc_read_lct, 0x11feca},     {dc_read_lct, 0x11feee},      {dc_read_lct, 0x11fe98},
        {pt_read, 0x11ff2a},         {pt_set_position, 0x11ff88},  {pt_set_position, 0x11ff76},
        {gc_flash, 0x11ffa8},        {gc_flash, 0x11ffc0},         {gc_flash, 0x11ffcc}, {gc_flash, 0x11ffd8},
        {gc_flash, 0x120044},        {gc_flash, 0x11fff0},         {gc_pattern, 0x120002}, {gc_pattern, 0x120032},
    };
    // EXPECT rather than ASSERT lets one run list all the addresses that are not served, printed
    // in hex to match the table.
    for (const Served& s : table) EXPECT_TRUE(native_serves(s.function, s.address)) << std::hex << s.address;
}

}  // namespace
