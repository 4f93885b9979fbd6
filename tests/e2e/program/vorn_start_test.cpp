// The whole program, headless and native, on a builder disc with the synthetic
// main module: the kernel starts lib_start, which reaches this test build's
// main. main uses the game library the way the game does, against the real
// kernel and drivers: the heap, the strings, the CSD readers, one binding of
// each family, the signal intercept, real-time play, module loading and a
// child process. It then returns, and lib_exit ends the process with status 0.
//
// This test program registers its own routine at the entry of main, and its
// own signal handler, which main installs in place of the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/lib/bindings.h"
#include "game/lib/csd.h"
#include "game/lib/globals.h"
#include "game/lib/heap.h"
#include "game/lib/memory.h"
#include "game/lib/startup.h"
#include "game/lib/streams.h"
#include "game/lib/strings.h"
#include "guest_programs/exerciser_child.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/host/host_test_support.h"
#include "tools/discbuild/discbuild.h"

using namespace host_test;

namespace {

// The builder disc: the synthetic main module, a child program module, a
// plain file and a real-time file of one record of four data sectors.
constexpr const char* disc_text = "qarvex reads a disc file";
constexpr uint32_t rtf_sectors = 4;
constexpr uint32_t rtf_seed = 3;
constexpr uint32_t child_exit_status = 7;   // e2e_child's F$Exit status

constexpr uint32_t errno_mark = 0x5A5A5A5Au;   // errno before calls that must not touch it
constexpr uint32_t sleep_rounds = 100;        // F$Sleep rounds of 5 ticks before a wait gives up

// Strings and small buffers of main, in one heap block (offsets).
enum TextOffset : uint32_t {
    t_ap = 0, t_vid = 8, t_ptr = 16, t_txt = 24, t_rtf = 40, t_child = 56, t_child_path = 72,
    t_number = 96, t_bang = 104, t_work = 128, t_out = 200, text_block_size = 256,
};
const std::pair<uint32_t, const char*> text_strings[] = {
    {t_ap, "/ap"},          {t_vid, "/vid"},   {t_ptr, "/ptr"},
    {t_txt, "vorn.txt"},    {t_rtf, "vorn.rtf"}, {t_child, "vorn_child"},
    {t_child_path, "/cd/vorn_child"}, {t_number, "  -42x"}, {t_bang, "!"},
};

struct Block {
    uint32_t address;
    uint32_t size;
};

// What main and the signal handler see, kept on the host between their calls.
struct MainState {
    int calls;
    bool finished;
    std::vector<std::string> failures;
    uint32_t argv, envp;
    uint32_t text;                   // the strings block
    uint32_t p1, p2, p3;             // heap blocks of 10, 100 and 2,000 bytes
    uint32_t area;                   // the kernel area the heap grew by
    std::vector<Block> live;         // blocks main holds
    std::vector<std::pair<uint32_t, uint32_t>> free_before;
    uint32_t copy, devname, param;   // heap copies
    uint32_t ap, vid, ptr, file, rtf;
    uint32_t fct;
    uint32_t pcb, cil, pcl, buffer;  // real-time play
    uint32_t header;                 // the child module
    uint32_t rounds;
    uint32_t pushed;                 // arguments of the call in progress
    std::vector<uint32_t> signals;   // the handler's arguments, in order
    int handler_faults;
};
MainState m;

void check(bool ok, const std::string& what) {
    if (!ok) m.failures.push_back(what);
}

std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%x", v);
    return s;
}

void check_eq(uint32_t value, uint32_t expected, const std::string& what) {
    check(value == expected, what + ": " + hex(value) + ", expected " + hex(expected));
}

std::string read_guest_string(uint32_t address) {
    std::string s;
    for (uint32_t i = 0; i < 256; i++) {
        uint8_t b = guest_read8(address + i);
        if (b == 0) break;
        s += char(b);
    }
    return s;
}

void write_guest_string(uint32_t address, const char* text) {
    for (uint32_t i = 0;; i++) {
        guest_write8(address + i, uint8_t(text[i]));
        if (text[i] == 0) break;
    }
}

// A binding's success: its result, and errno as it was.
void check_ok(uint32_t expected, const std::string& what) {
    check_eq(D0, expected, what);
    check_eq(uint32_t(lib_errno), errno_mark, what + " leaves errno");
}

// A binding's failure: -1 and the error in errno; errno is marked again after.
void check_failed(uint32_t error, const std::string& what) {
    check_eq(D0, 0xFFFFFFFFu, what);
    check_eq(uint32_t(lib_errno), error, what + " errno");
    lib_errno = errno_mark;
}

uint32_t area_entry(int k) { return heap_areas.address() + 248u - 8u * uint32_t(k); }

// The free list from heap_base: a closed ring, ascending but for one wrap,
// no block of 0 units but the anchor, no two blocks touching or overlapping,
// and none overlapping a block main holds. Empty when sound.
std::string heap_fault() {
    uint32_t base = heap_base.address();
    uint32_t p = base;
    int wraps = 0;
    for (int steps = 0; steps < 512; steps++) {
        uint32_t next = read32(p), units = read32(p + 4);
        if (p != base && units == 0) return "free block " + hex(p) + " of 0 units";
        for (const Block& b : m.live)
            if (p != base && p < b.address + b.size && b.address - 8 < p + 8 * units)
                return "free block " + hex(p) + " overlaps the live block " + hex(b.address);
        if (next <= p) wraps++;
        else if (p + 8 * units > next) return "free blocks " + hex(p) + " and " + hex(next) + " overlap";
        else if (p != base && p + 8 * units == next) return "free blocks " + hex(p) + " and " + hex(next) + " touch";
        if (next == base) return wraps == 1 ? "" : "the free list wraps " + std::to_string(wraps) + " times";
        p = next;
    }
    return "the free list does not close";
}

std::vector<std::pair<uint32_t, uint32_t>> free_blocks() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t p = heap_base.address();
    for (int steps = 0; steps < 512; steps++) {
        out.push_back({p, read32(p + 4)});
        p = read32(p);
        if (p == heap_base.address()) break;
    }
    return out;
}

// A block main got from lib_malloc: its tag, and no overlap with the others.
void hold(uint32_t address, uint32_t size, const std::string& what) {
    check(address != 0, what + " allocated");
    check_eq(read32(address - 8), heap_tag, what + " tag");
    for (const Block& b : m.live)
        check(address + size <= b.address - 8 || b.address + b.size <= address - 8,
              what + " overlaps the block at " + hex(b.address));
    m.live.push_back({address, size});
}

void drop(uint32_t address) {
    m.live.erase(std::remove_if(m.live.begin(), m.live.end(), [&](const Block& b) { return b.address == address; }),
                 m.live.end());
}

int signal_count(uint32_t signal) { return int(std::count(m.signals.begin(), m.signals.end(), signal)); }

}  // namespace

// A library call from main: the arguments pushed last first, the call through
// the entry table, the arguments removed.
#define LIB_CALL(routine, ...)              \
    m.pushed = push_args({__VA_ARGS__});    \
    CALL(routine);                    \
    A7 += 4 * m.pushed

// The registers main keeps for its caller.
constexpr uint16_t main_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;

// Past main's own return points and clear of every other routine.
constexpr uint32_t test_handler_at = game_main_at + 0x400;
ROUTINE_DECL(test_signal_handler, test_handler_at);
ROUTINE_DECL(test_main, game_main_at);

// The handler(signal): records the signal; A5 and the return into the
// trampoline must be the library's.
ROUTINE(test_signal_handler)
    COUNT(2);
    m.signals.push_back(arg(1));
    if (A5 != expected_a5 || read32(A7) != intercept_return_at) m.handler_faults++;
    RTS();
END_DOUBLE(test_signal_handler)

// main(argc, argv, envp).
ROUTINE(test_main)
    COUNT(1);
    m.calls++;
    check(arg(1) == 1, "argc");
    m.argv = read32(arg(2));
    m.envp = arg(3);
    check(read_guest_string(m.argv) == "cdi_vorn", "argv[0]");
    check(read32(arg(2) + 4) == 0, "argv ends after the name");
    check(m.envp == uint32_t(lib_environ), "envp is environ");
    check(A5 == expected_a5 && A5 != 0, "A5");
    check(A6 == 0, "A6");
    {
        // The standard streams are set up before main: path 0 for reading, 1 and 2 for writing.
        uint32_t table = stream_table.address();
        check(read16(table + sr_flags) == (sf_read | sf_not_rbf) && read16(table + sr_path) == 0, "stdin");
        check(read16(table + stream_record_size + sr_flags) == sf_write &&
                  read16(table + stream_record_size + sr_path) == 1,
              "stdout");
        check(read16(table + 2 * stream_record_size + sr_flags) == sf_write &&
                  read16(table + 2 * stream_record_size + sr_path) == 2,
              "stderr");
    }
    check(read_guest_string(exec_path_variable.address()) == "PATH", "unpacked exec_path_variable");
    check(read16(jt_fork.address()) == 0x4EF9 && read32(jt_fork.address() + 2) == 0x11f5d0, "jt_fork thunk");
    check(read16(jt_signal_handler.address()) == 0x4EF9 && read32(jt_signal_handler.address() + 2) == 0x101cd6,
          "jt_signal_handler thunk");
    check(uint32_t(module_base) == main_module_address, "module_base");
    check(uint32_t(stack_low_water) >= uint32_t(stack_limit), "stack bookkeeping");
    // The heap's and the CSD readers' initial data.
    check_eq(read32(heap_base.address()), heap_arena.address(), "heap_base.next");
    check_eq(read32(heap_base.address() + 4), 0, "heap_base.units");
    check_eq(uint32_t(heap_freep), 0, "heap_freep before the first allocation");
    check_eq(uint32_t(heap_release_min), 512, "heap_release_min");
    check_eq(uint32_t(heap_release_cursor), area_entry(0), "heap_release_cursor");
    check(read_guest_string(read32(csd_path_name.address())) == "/nvr/csd", "csd_path_name");
    check(char_class[int('7')] == 0x08 && char_class[int('q')] == 0x04 && char_class[int('Q')] == 0, "char_class");

    // Everything below keeps main's registers but D0, D1, A0 and A1: the
    // callee-saved ones carry marks that every library routine must keep.
    save_registers(main_saved);
    for (int r = 2; r < 8; r++) cpu.d[r] = 0xD0000000u + uint32_t(r);
    for (int r = 2; r < 5; r++) cpu.a[r] = 0xA0000000u + uint32_t(r);
    lib_errno = errno_mark;

    // ---- a signal handler, installed as the game's main installs its own --------
    LIB_CALL(lib_intercept, test_handler_at);
    check_ok(test_handler_at, "lib_intercept");
    check_eq(uint32_t(intercept_handler), test_handler_at, "intercept_handler");
    check_eq(process_table[0].intercept_pc, intercept_trampoline_at, "the kernel's intercept routine");
    LIB_CALL(lib_send, 1, 500);
    check_ok(1, "lib_send to itself");
    check(m.signals == std::vector<uint32_t>{500}, "F$Send delivers signal 500 to the handler once, at once");

    // ---- the heap ---------------------------------------------------------------
    LIB_CALL(lib_malloc, text_block_size);
    m.text = D0;
    hold(m.text, text_block_size, "the strings block");
    for (const auto& [offset, text] : text_strings) write_guest_string(m.text + offset, text);
    LIB_CALL(lib_malloc, 10);
    m.p1 = D0;
    hold(m.p1, 10, "10 bytes");
    LIB_CALL(lib_malloc, 100);
    m.p2 = D0;
    hold(m.p2, 100, "100 bytes");
    check(m.p1 >= heap_arena.address() && m.p2 >= heap_arena.address() && m.p1 < heap_areas.address() &&
              m.p2 < heap_areas.address(),
          "small blocks come from the arena");
    // Larger than the arena: the heap grows by 4 KB from the kernel.
    LIB_CALL(lib_malloc, 2000);
    m.p3 = D0;
    hold(m.p3, 2000, "2000 bytes");
    m.area = read32(area_entry(0));
    check_eq(uint32_t(last_srqmem_size), 4096, "F$SRqMem granted");
    check_eq(read32(area_entry(0) + 4), 512, "the area's units");
    check(m.area != 0 && m.p3 > m.area && m.p3 + 2000 <= m.area + 4096, "the large block lies in the new area");
    check(heap_fault().empty(), "free list after the allocations: " + heap_fault());
    LIB_CALL(lib_memset, m.p1, 0x11, 10);
    check_eq(D0, 0, "lib_memset");
    LIB_CALL(lib_memset, m.p2, 0x122, 100);
    LIB_CALL(lib_memset, m.p3, 0x33, 2000);
    {
        bool intact = true;
        for (uint32_t i = 0; i < 10; i++) intact = intact && read8(m.p1 + i) == 0x11;
        for (uint32_t i = 0; i < 100; i++) intact = intact && read8(m.p2 + i) == 0x22;
        for (uint32_t i = 0; i < 2000; i++) intact = intact && read8(m.p3 + i) == 0x33;
        check(intact, "each block holds what was written to it");
        for (uint32_t b : {m.p1, m.p2, m.p3}) check_eq(read32(b - 8), heap_tag, "tag after the writes");
    }
    check(heap_fault().empty(), "free list after the writes: " + heap_fault());
    LIB_CALL(lib_free, m.p2);
    drop(m.p2);
    LIB_CALL(lib_free, m.p1);
    drop(m.p1);
    check(heap_fault().empty(), "free list after freeing the small blocks: " + heap_fault());
    m.free_before = free_blocks();
    LIB_CALL(lib_free, m.p1);   // freed already: nothing happens
    check(free_blocks() == m.free_before, "a second lib_free of a block changes nothing");
    LIB_CALL(lib_free, m.p3);
    drop(m.p3);
    check_eq(read32(area_entry(0)), 0, "the area is given back once one free block covers it");
    check_eq(read32(area_entry(0) + 4), 0, "the area's entry is cleared");
    check(heap_fault().empty(), "free list after freeing the large block: " + heap_fault());
    // Memory comes back: the same blocks again.
    LIB_CALL(lib_malloc, 10);
    check_eq(D0, m.p1, "lib_malloc(10) again");
    hold(D0, 10, "10 bytes again");
    LIB_CALL(lib_malloc, 2000);
    check_eq(D0, m.p3, "lib_malloc(2000) again, from the area the kernel got back");
    hold(D0, 2000, "2000 bytes again");
    LIB_CALL(lib_free, m.p3);
    drop(m.p3);
    LIB_CALL(lib_free, m.p1);
    drop(m.p1);
    check(heap_fault().empty(), "free list after the second round: " + heap_fault());

    // ---- strings ------------------------------------------------------------------
    LIB_CALL(lib_strlen, m.argv);
    check_eq(D0, 8, "lib_strlen(argv[0])");
    LIB_CALL(lib_strcpy, m.text + t_work, m.argv);
    check_eq(D0, m.text + t_work, "lib_strcpy");
    LIB_CALL(lib_strcmp, m.text + t_work, m.argv);
    check_eq(D0, 0, "lib_strcmp of the copy");
    LIB_CALL(lib_strcat, m.text + t_work, m.text + t_bang);
    check_eq(D0, m.text + t_work, "lib_strcat");
    check(read_guest_string(m.text + t_work) == "cdi_vorn!", "lib_strcat appends");
    LIB_CALL(lib_strcmp, m.text + t_work, m.argv);
    check_eq(D0, '!', "lib_strcmp of a longer string");
    LIB_CALL(lib_strchr, m.argv, '_');
    check_eq(D0, m.argv + 3, "lib_strchr");
    LIB_CALL(lib_atoi, m.text + t_number);
    check_eq(D0, uint32_t(-42), "lib_atoi");
    LIB_CALL(lib_strdup, m.argv);
    m.copy = D0;
    hold(m.copy, 9, "lib_strdup's copy");
    check(read_guest_string(m.copy) == "cdi_vorn", "lib_strdup copies");
    LIB_CALL(lib_free, m.copy);
    drop(m.copy);

    // ---- the CSD file the kernel wrote at start --------------------------------------
    LIB_CALL(csd_devname, 3, 1);
    m.devname = D0;
    check(m.devname != 0 && m.devname != 0xFFFFFFFFu && read_guest_string(m.devname) == "/vid",
          "csd_devname(3, 1) is /vid");
    hold(m.devname, 5, "csd_devname's copy");
    LIB_CALL(csd_devparam, m.devname);
    m.param = D0;
    check(m.param != 0 && m.param != 0xFFFFFFFFu && read_guest_string(m.param) == "PL#2:LI=\"525\":TV:",
          "csd_devparam(/vid)");
    hold(m.param, 18, "csd_devparam's copy");
    LIB_CALL(lib_free, m.param);
    drop(m.param);
    LIB_CALL(lib_free, m.devname);
    drop(m.devname);
    LIB_CALL(csd_devname, 2, 1);
    m.devname = D0;
    check(m.devname != 0 && m.devname != 0xFFFFFFFFu && read_guest_string(m.devname) == "/ap",
          "csd_devname(2, 1) is /ap");
    LIB_CALL(lib_free, m.devname);
    LIB_CALL(csd_devname, 7, 1);
    check_eq(D0, 0, "csd_devname(7, 1): no such device");
    check(heap_fault().empty(), "free list after the CSD readers: " + heap_fault());
    check_eq(uint32_t(lib_errno), errno_mark, "the CSD readers leave errno");

    // ---- OS-9 ---------------------------------------------------------------------------
    LIB_CALL(lib_getpid);
    check_ok(1, "lib_getpid");
    D1 = 0;
    LIB_CALL(lib_close, 31);
    check_failed(E_BPNum, "lib_close of a path not open");

    // ---- audio --------------------------------------------------------------------------
    LIB_CALL(lib_open, m.text + t_ap, 3);
    m.ap = D0;
    check(m.ap != 0xFFFFFFFFu && m.ap > 2, "lib_open(/ap)");
    LIB_CALL(sc_atten, m.ap, 0x01020304);
    check_ok(0, "sc_atten");
    check(audio.audio_attenuation[0] == 2 && audio.audio_attenuation[1] == 1 && audio.audio_attenuation[2] == 4 &&
              audio.audio_attenuation[3] == 3,
          "sc_atten sets the four attenuations");
    check_eq(D1, 0x01020304, "sc_atten returns its second argument in D1");

    // ---- display control and the graphics cursor --------------------------------------
    LIB_CALL(lib_open, m.text + t_vid, 3);
    m.vid = D0;
    check(m.vid != 0xFFFFFFFFu && m.vid != m.ap, "lib_open(/vid)");
    LIB_CALL(dc_crfct, m.vid, 0, 150, 0x12);
    m.fct = D0;
    check_eq(uint32_t(lib_errno), errno_mark, "dc_crfct leaves errno");
    check(m.fct < uint32_t(fct_capacity) && fct_table[m.fct].active && fct_table[m.fct].plane == 0 &&
              fct_table[m.fct].length == 150 && fct_table[m.fct].creation_byte == 0x12,
          "dc_crfct creates a plane A FCT of 150 entries: id " + hex(m.fct));
    LIB_CALL(dc_flnk, m.vid, 0x00070063, 0, 0);   // FCT 99 does not exist
    check_failed((7u << 16) | E_BadTable, "dc_flnk of an FCT that does not exist");
    LIB_CALL(gc_position, m.vid, 100, 50);
    check_ok(0, "gc_position");
    LIB_CALL(gc_show, m.vid);
    check_ok(0, "gc_show");
    check(graphics_cursor.shown == 1 && graphics_cursor.x == 100 && graphics_cursor.y == 50,
          "the cursor is shown at 100, 50");

    // ---- the pointer --------------------------------------------------------------------
    LIB_CALL(lib_open, m.text + t_ptr, 1);
    m.ptr = D0;
    check(m.ptr != 0xFFFFFFFFu, "lib_open(/ptr)");
    guest_fill(m.text + t_out, 0xEE, 12);
    LIB_CALL(pt_read, m.ptr, m.text + t_out, m.text + t_out + 4, m.text + t_out + 8);
    check_ok(0, "pt_read");
    check_eq(read32(m.text + t_out), 0x8000, "pt_read state");
    check_eq(read32(m.text + t_out + 4), 384, "pt_read x");
    check_eq(read32(m.text + t_out + 8), 240, "pt_read y");

    // ---- a disc file --------------------------------------------------------------------
    LIB_CALL(lib_open, m.text + t_txt, 1);
    m.file = D0;
    check(m.file != 0xFFFFFFFFu, "lib_open(vorn.txt)");
    LIB_CALL(lib_getstat, 2, m.file, m.text + t_out);
    check_ok(0, "lib_getstat SS_Size");
    check_eq(read32(m.text + t_out), uint32_t(std::string(disc_text).size()), "the disc file's size");
    guest_fill(m.text + t_work, 0, 64);
    LIB_CALL(lib_read, m.file, m.text + t_work, 64);
    check_ok(uint32_t(std::string(disc_text).size()), "lib_read of the disc file");
    check(read_guest_string(m.text + t_work) == disc_text, "lib_read reads the disc file's bytes");
    LIB_CALL(lib_read, m.file, m.text + t_work, 64);
    check_ok(0, "lib_read at the end of the file");
    LIB_CALL(lib_close, m.file);
    check_ok(m.file, "lib_close of the disc file");

    // ---- real-time play of the four data sectors, then a play stopped at once -----------
    LIB_CALL(lib_open, m.text + t_rtf, 1);
    m.rtf = D0;
    check(m.rtf != 0xFFFFFFFFu, "lib_open(vorn.rtf)");
    LIB_CALL(lib_malloc, 32);
    m.pcb = D0;
    hold(m.pcb, 32, "the PCB");
    LIB_CALL(lib_malloc, 128);
    m.cil = D0;
    hold(m.cil, 128, "the data CIL");
    LIB_CALL(lib_malloc, 32);
    m.pcl = D0;
    hold(m.pcl, 32, "the PCL");
    LIB_CALL(lib_malloc, rtf_sectors * 2048);
    m.buffer = D0;
    hold(m.buffer, rtf_sectors * 2048, "the play buffer");
    LIB_CALL(lib_memset, m.pcb, 0, 32);
    LIB_CALL(lib_memset, m.cil, 0, 128);
    LIB_CALL(lib_memset, m.pcl, 0, 32);
    LIB_CALL(lib_memset, m.buffer, 0, rtf_sectors * 2048);
    write16(m.pcb + 2, 800);             // signal at the end of the play
    write32(m.pcb + 4, 1);               // one record
    write32(m.pcb + 8, 1);               // channel 0
    write32(m.pcb + 22, m.cil);          // data CIL
    write32(m.cil, m.pcl);               // channel 0 -> the PCL
    write16(m.pcl + 4, 801);             // signal when the PCL is full
    write32(m.pcl + 10, m.buffer);
    write32(m.pcl + 14, rtf_sectors);
    LIB_CALL(ss_play, m.rtf, m.pcb);
    check_ok(0, "ss_play");
    check(play_state.playing == 1 && play_state.pcb == m.pcb, "the play runs");
    m.rounds = 0;
  LOOP(wait_play);
    COUNT(3);
    D0 = 5;
    TRAP0(F_Sleep);   // 5 ticks or until a signal
    m.rounds++;
    if (signal_count(800) == 0 && m.rounds < sleep_rounds) AGAIN(wait_play);
    check(signal_count(801) == 1 && signal_count(800) == 1, "the play's PCL and PCB signals, once each");
    check_eq(read16(m.pcb) & 0x8100, 0x0100, "PCB status: done without error");
    check_eq(read32(m.pcb + 4), 0, "PCB record count run down");
    check_eq(read8(m.pcl) & 1, 1, "the PCL is full");
    check_eq(read32(m.pcl + 24), rtf_sectors * 2048, "bytes delivered to the PCL");
    {
        bool same = true;
        for (uint32_t k = 0; k < rtf_sectors; k++)
            for (uint32_t i = 0; i < 2048; i++)
                same = same && read8(m.buffer + 2048 * k + i) == discbuild_pattern_byte(rtf_seed + k, i);
        check(same, "the play buffer holds the file's sectors");
    }
    // From the start again, and stopped before a sector is read.
    LIB_CALL(lib_lseek, m.rtf, 0, 0);
    check_ok(0, "lib_lseek to the start of the real-time file");
    write16(m.pcb, 0);
    write32(m.pcb + 4, 1);
    write8(m.pcl, 0);
    write32(m.pcl + 24, 0);
    write32(m.cil, m.pcl);
    LIB_CALL(ss_play, m.rtf, m.pcb);
    check_ok(0, "ss_play again");
    D1 = 0x00310000;
    LIB_CALL(ss_abort, m.rtf);
    check_ok(0, "ss_abort");
    check_eq(D1, 0x00310000, "ss_abort returns the caller's D1");
    check(play_state.playing == 0, "ss_abort stops the play");
    D0 = 20;
    TRAP0(F_Sleep);   // 20 ticks: time for 15 sectors
    check_eq(read32(m.pcl + 24), 0, "no sector is delivered after ss_abort");
    check(signal_count(800) == 1 && signal_count(801) == 1, "no signal of the stopped play");
    LIB_CALL(lib_close, m.rtf);
    check_ok(m.rtf, "lib_close of the real-time file");

    // ---- a module on the disc and a child process ------------------------------------
    LIB_CALL(lib_load, m.text + t_child, 1, 0);
    m.header = D0;
    check_eq(uint32_t(lib_errno), errno_mark, "lib_load leaves errno");
    check(m.header != 0xFFFFFFFFu && read16(m.header) == 0x4AFC &&
              read_guest_string(m.header + read32(m.header + 0x0C)) == "vorn_child",
          "lib_load gives the module's header");
    LIB_CALL(lib_attach, m.text + t_child, 0);
    check_ok(m.header, "lib_attach");
    LIB_CALL(lib_load_module, m.text + t_child_path, 0);
    check_ok(m.header, "lib_load_module of the loaded module");
    LIB_CALL(lib_detach, m.header);
    check_ok(m.header, "lib_detach");
    LIB_CALL(lib_fork, m.text + t_child, 0, 0, 0x0101, 0, 0, 128, 3);
    check_ok(2, "lib_fork: the child is process 2");
    write32(m.text + t_out, 0xEEEEEEEE);
    LIB_CALL(lib_wait, m.text + t_out);
    check_ok(2, "lib_wait: the child's process id");
    check_eq(read32(m.text + t_out), child_exit_status, "lib_wait: the child's exit status");
    D1 = 0;
    LIB_CALL(lib_wait, 0);
    check_failed(E_NoChld, "lib_wait without a child");

    // ---- the paths closed, every block freed ---------------------------------------------
    LIB_CALL(lib_close, m.ap);
    check_ok(m.ap, "lib_close(/ap)");
    LIB_CALL(lib_close, m.vid);
    check_ok(m.vid, "lib_close(/vid)");
    LIB_CALL(lib_close, m.ptr);
    check_ok(m.ptr, "lib_close(/ptr)");
    LIB_CALL(lib_free, m.buffer);
    drop(m.buffer);
    LIB_CALL(lib_free, m.pcl);
    drop(m.pcl);
    LIB_CALL(lib_free, m.cil);
    drop(m.cil);
    LIB_CALL(lib_free, m.pcb);
    drop(m.pcb);
    LIB_CALL(lib_free, m.text);
    drop(m.text);
    check(heap_fault().empty(), "free list at the end: " + heap_fault());
    {
        bool none = true;
        for (int k = 0; k < 32; k++) none = none && read32(area_entry(k)) == 0;
        check(none, "every kernel area is given back");
        auto blocks = free_blocks();
        check(blocks.size() == 2 && blocks[1].first == heap_arena.address() && blocks[1].second == 128,
              "the arena is one free block again");
    }
    check(m.handler_faults == 0, "the handler ran with the game's A5 and returned into the trampoline");
    for (int r = 2; r < 8; r++) check_eq(cpu.d[r], 0xD0000000u + uint32_t(r), "D" + std::to_string(r) + " kept");
    for (int r = 2; r < 5; r++) check_eq(cpu.a[r], 0xA0000000u + uint32_t(r), "A" + std::to_string(r) + " kept");
    check_eq(A6, 0, "A6 kept");
    restore_registers(main_saved);
    m.finished = true;
    D0 = 99;
    RTS();
END_DOUBLE(test_main)

namespace {

TEST(VornEndToEnd, HeadlessNativeRunFromLibStartThroughTheLibraryToMainsExitWithZero) {
    fs::path dir = fresh_folder("vorn");
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "child.bin",
               std::string(reinterpret_cast<const char*>(guest_exerciser_child), guest_exerciser_child_size));
    std::string bin = native(dir / "vorn.bin");
    std::string description = std::string("file cdi_vorn\n  vorn\nend\n") +
                              "file vorn_child\n"
                              "  module vorn_child child.bin exec 16 idata 0 irefs 8 mem 0x100 stack 0x400\n"
                              "end\n"
                              "file vorn.txt\n  text \"" + disc_text + "\"\nend\n" +
                              "rtfile vorn.rtf fnum 1\n  record " + std::to_string(rtf_sectors) +
                              " ch 0 sm data seed " + std::to_string(rtf_seed) + "\nend\n";
    std::string error;
    ASSERT_TRUE(discbuild_write(description, native(dir), bin, native(dir / "vorn.cue"), &error)) << error;

    m = MainState{};
    presented_count = 0;   // the field limit counts from this run's first field

    // The field limit ends a run whose main never returns (status 0, but
    // main unfinished and the limit's line in the log).
    withdraw_routine(game_main);   // this program serves main itself
    ProgramRun run = run_installed_program(program, {"--headless", "--frames", "3000", bin});
    const int status = run.status;
    const std::string& log = run.log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(m.calls, 1) << log;
    EXPECT_TRUE(m.finished) << "main did not return\n" << log;
    EXPECT_TRUE(m.failures.empty()) << ::testing::PrintToString(m.failures);
    EXPECT_EQ(m.signals, (std::vector<uint32_t>{500, 801, 800}));
    EXPECT_LE(m.rounds, 3u) << "F$Sleep rounds until the play ended";
    EXPECT_NE(log.find("main module 'cdi_vorn' at 100000"), std::string::npos) << log;
    EXPECT_NE(log.find("F$Icpt handler 11f2c6"), std::string::npos) << log;
    EXPECT_NE(log.find("F$Load 'vorn_child' -> "), std::string::npos) << log;
    EXPECT_NE(log.find("F$Fork 'vorn_child' -> pid 2"), std::string::npos) << log;
    EXPECT_NE(log.find("[console] PASS child process running"), std::string::npos) << log;
    EXPECT_NE(log.find("child pid 2 exited (7)"), std::string::npos) << log;
    EXPECT_EQ(log.find("reached 3000 fields"), std::string::npos) << log;
    EXPECT_EQ(log.find("SS_Play while busy"), std::string::npos) << log;
    EXPECT_NE(log.find("F$Exit(0)"), std::string::npos) << log;
    EXPECT_EQ(interp_only, 0);

    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
