// Set-up for the tests of pointer input, the death screen and the animation
// player: a scripted pointer (a double of pt_read that answers a list of
// states from guest memory and may raise the flags a signal would), and
// doubles that record their calls in the call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "tests/game/core_support.h"

// The pointer script: +0 count, +4 next entry, then entries of four longs:
// state, device x, device y, events. The last entry repeats.
inline constexpr uint32_t pointer_script_at = 0x0D0000;
inline constexpr uint32_t pointer_script_capacity = 512;
inline constexpr uint32_t pointer_script_end = pointer_script_at + 8 + 16 * pointer_script_capacity;

// Events a read may bring, as the signal handler would set them.
enum PointerEvent : uint32_t { list_filled = 1, record_ended = 2, play_failure = 4 };

struct PointerRead {
    uint32_t state = 0;
    uint32_t x = 384, y = 240;
    uint32_t events = 0;
};

inline void set_pointer_script(const std::vector<PointerRead>& reads) {
    guest_write32(pointer_script_at, uint32_t(reads.size()));
    guest_write32(pointer_script_at + 4, 0);
    for (size_t i = 0; i < reads.size() && i < pointer_script_capacity; i++) {
        uint32_t at = pointer_script_at + 8 + 16 * uint32_t(i);
        guest_write32(at, reads[i].state);
        guest_write32(at + 4, reads[i].x);
        guest_write32(at + 8, reads[i].y);
        guest_write32(at + 12, reads[i].events);
    }
}

inline uint32_t pointer_reads_made() { return guest_read32(pointer_script_at + 4); }

// pt_read(path, &state, &x, &y) as the binding stores a device read: the
// state zero-extended from its low word, x and y sign-extended words.
inline uint32_t pt_read_double(uint32_t entry) {
    log_call(entry);
    uint32_t n = guest_read32(pointer_script_at), i = guest_read32(pointer_script_at + 4);
    uint32_t at = pointer_script_at + 8 + 16 * (i < n ? i : n - 1);
    guest_write32(arg(2), guest_read32(at) & 0xFFFF);
    guest_write32(arg(3), sign_extend16(guest_read32(at + 4)));
    guest_write32(arg(4), sign_extend16(guest_read32(at + 8)));
    uint32_t events = i < n ? guest_read32(at + 12) : 0;
    if (events & list_filled) pcl_event = 1;
    if (events & record_ended) play_done = 1;
    if (events & play_failure) {
        play_failed = 1;
        play_done = 1;
    }
    guest_write32(pointer_script_at + 4, i + 1);
    cpu.d[0] = 0;
    return pop32();
}

// A double answering D0 from a long in guest memory, recording its call.
inline constexpr uint32_t double_results_at = 0x0CF000;   // one long per double, by slot
inline uint32_t answering_double(uint32_t entry, uint32_t slot) {
    log_call(entry);
    cpu.d[0] = guest_read32(double_results_at + 4 * slot);
    return pop32();
}

// The calls of the log with the given entry.
inline std::vector<LoggedCall> calls_to(uint32_t entry) {
    std::vector<LoggedCall> out;
    for (const LoggedCall& c : logged_calls())
        if (c.entry == entry) out.push_back(c);
    return out;
}

inline std::vector<uint32_t> entries_called() {
    std::vector<uint32_t> out;
    for (const LoggedCall& c : logged_calls()) out.push_back(c.entry);
    return out;
}

class InputTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        write32(call_log_at, 0);
        video_path = 7;
        set_pointer_script({PointerRead{}});
    }
    // A test failure for every guest byte the run changed outside the
    // routines' stack scratch, the call log, the pointer script and `allowed`.
    static void expect_writes_only(const LibCall& c, std::vector<GuestRange> allowed, const std::string& what = "") {
        allowed.push_back({c.before.a[7] - stack_scratch, c.before.a[7]});
        allowed.push_back({call_log_at, call_log_end});
        allowed.push_back({pointer_script_at, pointer_script_end});
        expect_changes_only(c.start, allowed, what);
    }
};

template <typename T, int32_t Offset>
GuestRange range_of(const GuestGlobal<T, Offset>&) {
    uint32_t at = GuestGlobal<T, Offset>::address();
    return {at, at + uint32_t(sizeof(T))};
}
template <typename T, int32_t Offset, uint32_t Count>
GuestRange range_of(const GuestArray<T, Offset, Count>&) {
    uint32_t at = GuestArray<T, Offset, Count>::address();
    return {at, at + uint32_t(sizeof(T)) * Count};
}
template <typename T, int32_t Offset, uint32_t Count>
GuestRange range_of(const GuestArray<T, Offset, Count>& table, uint32_t index) {
    uint32_t at = table[index].address;
    return {at, at + uint32_t(sizeof(T))};
}
inline GuestRange range_of(uint32_t address, uint32_t bytes) { return {address, address + bytes}; }
