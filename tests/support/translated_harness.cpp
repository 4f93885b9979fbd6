#include "tests/support/translated_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <sstream>

#include "runtime/machine/interpreter.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/events.h"

static int32_t harness_stop;
static uint32_t sentinel_address;
static std::vector<uint32_t> yield_pcs;

static uint32_t sentinel(uint32_t entry) {
    harness_stop = 1;
    return entry;
}

static RoutineInfo sentinel_info = {"harness_sentinel", 0, sentinel, nullptr, 0, 0, false};

void harness_reset() {
    uint32_t highest = recomp_header.range_start;
    build_dispatch_array();
    for (size_t i = 0; i < entry_table_size(); i++) highest = std::max(highest, uint32_t(entry_table()[i].address));
    sentinel_address = highest + 2;
    sentinel_info.start = sentinel_address;
    install_doubles({});
    guest_memory_init();
    cpu = CpuState{};
    // A fatal report raised as an exception leaves the run loops as they were.
    run_depth = 0;
    interp_depth = 0;
    yield_service = service_events;
    expected_a5 = 0;
    interp_only = 0;
}

uint32_t harness_sentinel() { return sentinel_address; }

void install_doubles(const std::vector<TestDouble>& doubles) {
    static std::deque<RoutineInfo> infos;
    infos.clear();
    std::vector<const RoutineInfo*> routines;
    for (size_t i = 0; i < registered_routine_count(); i++) {
        const RoutineInfo* r = registered_routine(i);
        bool replaced = false;
        for (const TestDouble& d : doubles) {
            replaced = replaced || d.address == r->start;
            for (uint32_t k = 0; k < r->label_count; k++) replaced = replaced || d.address == r->labels[k];
        }
        if (!replaced) routines.push_back(r);
    }
    for (const TestDouble& d : doubles) {
        infos.push_back(RoutineInfo{"test double", d.address, d.function, nullptr, 0, 0, false});
        routines.push_back(&infos.back());
    }
    routines.push_back(&sentinel_info);
    build_dispatch_array_from(routines.data(), routines.size());
}

// ---- snapshots ----------------------------------------------------------------
//
// The harness keeps a shadow of guest memory as it was at the last sync. A
// page whose dirty flag is clear holds the same bytes as its shadow. A sync
// copies each written page that differs into the shadow, after giving its old
// bytes to every live snapshot that has not kept that page yet, and clears the
// flags. So a snapshot's bytes are its kept pages, and the shadow elsewhere.

static constexpr uint32_t spare_page = guest_page_count;   // the 16 bytes past the last page

static size_t page_bytes(uint32_t page) {
    return page == spare_page ? guest_ram_size - guest_memory_size : size_t(guest_page_size);
}

static uint8_t* shadow() {
    static uint8_t* bytes = new uint8_t[guest_ram_size]();   // guest memory starts cleared too
    return bytes;
}

struct SnapshotPages;
static std::vector<SnapshotPages*>& live_snapshots() {
    static auto* live = new std::vector<SnapshotPages*>;
    return *live;
}

struct SnapshotPages {
    std::vector<int32_t> slot = std::vector<int32_t>(guest_page_count + 1, -1);
    std::vector<uint32_t> kept;   // page numbers in the order they were kept
    std::vector<uint8_t> data;    // guest_page_size bytes for each

    SnapshotPages() { live_snapshots().push_back(this); }
    ~SnapshotPages() {
        auto& live = live_snapshots();
        live.erase(std::find(live.begin(), live.end(), this));
    }
    SnapshotPages(const SnapshotPages&) = delete;
    SnapshotPages& operator=(const SnapshotPages&) = delete;

    void keep(uint32_t page, const uint8_t* bytes) {
        if (slot[page] >= 0) return;
        slot[page] = int32_t(kept.size());
        kept.push_back(page);
        data.resize(data.size() + guest_page_size);
        std::memcpy(data.data() + data.size() - guest_page_size, bytes, page_bytes(page));
    }
    const uint8_t* page(uint32_t page) const {
        return slot[page] < 0 ? nullptr : data.data() + size_t(slot[page]) * guest_page_size;
    }
};

static void sync_shadow() {
    uint8_t* s = shadow();
    guest_dirty_pages[spare_page] = 1;   // tests may set the spare bytes directly
    for (uint32_t p = 0; p <= spare_page; p++) {
        if (!guest_dirty_pages[p]) continue;
        const size_t at = size_t(p) << guest_page_shift, n = page_bytes(p);
        if (std::memcmp(guest_ram + at, s + at, n) == 0) continue;
        for (SnapshotPages* live : live_snapshots()) live->keep(p, s + at);
        std::memcpy(s + at, guest_ram + at, n);
    }
    guest_clear_dirty_pages();
}

uint8_t GuestSnapshot::byte(uint32_t offset) const {
    if (offset >= guest_ram_size) return 0;
    const uint8_t* kept = pages ? pages->page(offset >> guest_page_shift) : nullptr;
    return kept ? kept[offset & (guest_page_size - 1)] : shadow()[offset];
}

std::vector<uint8_t> GuestSnapshot::bytes(uint32_t offset, size_t count) const {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; i++) out[i] = byte(uint32_t(offset + i));
    return out;
}

GuestSnapshot take_snapshot() {
    sync_shadow();
    return GuestSnapshot{cpu, std::make_shared<SnapshotPages>()};
}

void restore_snapshot(const GuestSnapshot& snapshot) {
    sync_shadow();
    cpu = snapshot.cpu;
    if (!snapshot.pages) return;
    for (uint32_t p : snapshot.pages->kept) {
        std::memcpy(guest_ram + (size_t(p) << guest_page_shift), snapshot.pages->page(p), page_bytes(p));
        guest_dirty_pages[p] = 1;
    }
}

std::vector<uint32_t> changed_since(const GuestSnapshot& before, const std::vector<GuestRange>& allowed) {
    std::vector<uint32_t> out;
    if (!before.pages) {
        ADD_FAILURE() << "changed_since: the snapshot was never taken";
        return out;
    }
    sync_shadow();
    std::vector<uint32_t> kept = before.pages->kept;
    std::sort(kept.begin(), kept.end());
    for (uint32_t p : kept) {
        const uint8_t* old = before.pages->page(p);
        const uint32_t at = p << guest_page_shift;
        const size_t n = page_bytes(p);
        if (std::memcmp(old, guest_ram + at, n) == 0) continue;
        for (uint32_t i = 0; i < n; i++) {
            if (old[i] == guest_ram[at + i]) continue;
            const uint32_t a = at + i;
            bool ok = false;
            for (const GuestRange& r : allowed) ok = ok || (a >= r.start && a < r.end);
            if (!ok) out.push_back(a);
        }
    }
    return out;
}

// One failure naming the count of `changed` and the first bytes of it.
static void report_changes(const std::vector<uint32_t>& changed, const GuestSnapshot& before, const char* was,
                           const char* is, const std::string& what) {
    if (changed.empty()) return;
    std::ostringstream text;
    if (!what.empty()) text << what << ": ";
    text << changed.size() << " guest bytes differ; the first:" << std::hex;
    for (size_t i = 0; i < changed.size() && i < 8; i++)
        text << "\n  byte " << changed[i] << ": " << int(before.byte(changed[i])) << " " << was << ", "
             << int(guest_ram[changed[i]]) << " " << is;
    ADD_FAILURE() << text.str();
}

void expect_changes_only(const GuestSnapshot& before, const std::vector<GuestRange>& allowed,
                         const std::string& what) {
    report_changes(changed_since(before, allowed), before, "before", "after", what);
}

// ---- the twice-run ----------------------------------------------------------------

HostState host_stream(void (*serialize)(StateStream&), bool compared, const char* name) {
    HostState state{[serialize] {
                         StateStream s = state_writer();
                         serialize(s);
                         return std::any(s.buffer);
                     },
                     [serialize](const std::any& saved) {
                         const auto& bytes = std::any_cast<const std::vector<uint8_t>&>(saved);
                         StateStream s = state_reader(bytes.data(), bytes.size());
                         serialize(s);
                     },
                     [](const std::any& a, const std::any& b) {
                         return std::any_cast<const std::vector<uint8_t>&>(a) ==
                                std::any_cast<const std::vector<uint8_t>&>(b);
                     },
                     name};
    if (!compared) state.same = nullptr;
    return state;
}

static void no_service() {}
static void note_yield() { yield_pcs.push_back(cpu.pc); }

static void run_to_sentinel(uint32_t entry) {
    cpu.a[7] -= 4;
    guest_write32(cpu.a[7], sentinel_address);
    cpu.pc = entry;
    harness_stop = 0;
    run_until(&harness_stop);
}

void run_once(uint32_t entry) {
    void (*saved)() = yield_service;
    yield_service = no_service;
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    const bool saved_fast = idle_fast_forward;
    idle_fast_forward = false;
    run_to_sentinel(entry);
    idle_fast_forward = saved_fast;
    yield_service = saved;
}

void run_guest(uint32_t entry) { run_to_sentinel(entry); }

static void expect_same_registers(const CpuState& first, const CpuState& second, const char* how) {
    for (int i = 0; i < 8; i++) EXPECT_EQ(first.d[i], second.d[i]) << "D" << i << " " << how;
    for (int i = 0; i < 8; i++) EXPECT_EQ(first.a[i], second.a[i]) << "A" << i << " " << how;
    EXPECT_EQ(first.pc, second.pc) << "pc " << how;
    EXPECT_EQ(first.flag_x, second.flag_x) << "X " << how;
    EXPECT_EQ(first.flag_n, second.flag_n) << "N " << how;
    EXPECT_EQ(first.flag_z, second.flag_z) << "Z " << how;
    EXPECT_EQ(first.flag_v, second.flag_v) << "V " << how;
    EXPECT_EQ(first.flag_c, second.flag_c) << "C " << how;
    EXPECT_EQ(first.sr_system, second.sr_system) << "sr_system " << how;
    EXPECT_EQ(first.instruction_count, second.instruction_count) << "instruction counts " << how;
    EXPECT_EQ(first.yield_requested, second.yield_requested) << "yield_requested " << how;
}

void expect_idle_passes_unseen(const GuestSnapshot& start, uint32_t entry, const std::function<void()>& prepare,
                               std::vector<int64_t>& yields_at) {
    void (*saved_service)() = yield_service;
    const bool saved_fast = idle_fast_forward;
    GuestSnapshot one_by_one;
    std::vector<int64_t> one_by_one_yields;
    for (int fast = 0; fast < 2; fast++) {
        restore_snapshot(start);
        yields_at.clear();
        prepare();
        idle_fast_forward = fast == 1;
        run_guest(entry);
        if (fast == 0) {
            one_by_one = take_snapshot();
            one_by_one_yields = yields_at;
        }
    }
    yield_service = saved_service;
    idle_fast_forward = saved_fast;
    expect_same_machine(one_by_one, "with the idle passes made at once");
    EXPECT_EQ(yields_at, one_by_one_yields) << "the counts at the yields";
}

void expect_same_machine(const GuestSnapshot& first, const char* how) {
    expect_same_registers(first.cpu, cpu, how);
    EXPECT_EQ(first.cpu.event_deadline, cpu.event_deadline) << "event deadline " << how;
    report_changes(changed_since(first), first, "first", how, "");
}

static TwiceResult twice(const std::function<void()>& run, const RunOptions& options) {
    const uint32_t pushed = uint32_t(options.args.size());
    for (size_t i = pushed; i-- > 0;) {
        cpu.a[7] -= 4;
        guest_write32(cpu.a[7], options.args[i]);
    }
    TwiceResult result{cpu, take_snapshot(), cpu.a[7] + 4 * pushed, 0, 0, {}};
    std::vector<std::any> at_start;
    for (const HostState& h : options.host) at_start.push_back(h.save());
    void (*saved_service)() = yield_service;

    yield_service = no_service;
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    const bool saved_fast = idle_fast_forward;
    idle_fast_forward = false;
    run();
    idle_fast_forward = saved_fast;
    result.counts = cpu.instruction_count - result.before.instruction_count;

    if (options.twice) {
        GuestSnapshot without_yields = take_snapshot();
        std::vector<std::any> first;
        for (const HostState& h : options.host) first.push_back(h.save());

        restore_snapshot(result.start);
        for (size_t i = 0; i < options.host.size(); i++) options.host[i].restore(at_start[i]);
        yield_pcs.clear();
        yield_service = note_yield;
        cpu.event_deadline = std::numeric_limits<int64_t>::min();
        run();
        result.yields = int64_t(yield_pcs.size());
        result.yield_pcs = yield_pcs;

        expect_same_registers(without_yields.cpu, cpu, "with yields");
        report_changes(changed_since(without_yields), without_yields, "without yields", "with yields", "");
        for (size_t i = 0; i < options.host.size(); i++) {
            if (!options.host[i].same) continue;
            EXPECT_TRUE(options.host[i].same(first[i], options.host[i].save()))
                << options.host[i].name << " differs with yields";
        }

        restore_snapshot(without_yields);
        for (size_t i = 0; i < options.host.size(); i++) options.host[i].restore(first[i]);
    }
    yield_service = saved_service;
    cpu.event_deadline = result.before.event_deadline;
    cpu.a[7] += 4 * pushed;
    return result;
}

TwiceResult run_twice(uint32_t entry, const RunOptions& options) {
    return twice([entry] { run_to_sentinel(entry); }, options);
}

TwiceResult run_twice(const std::function<void()>& run, const RunOptions& options) { return twice(run, options); }
