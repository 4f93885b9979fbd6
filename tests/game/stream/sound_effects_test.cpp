// Sound effects by sound number, the effect queue's order and the list
// routines' registers.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/stream/audio_support.h"
#include "tests/support/fatal_capture.h"

using namespace audio_test;

namespace {

// Exercises the effect queue from both ends: the list routines on hand-built records, then
// play_sound and stopsound on the real effect records. The list is singly linked through
// effect_next, ordered by effect_key and ended by 0, and the routines receive the address of its
// head so that they can replace it. While music streams, play_sound first runs stopsound, which
// empties the queue, and then queues the new effect, all under one signal mask. In help mode it
// bypasses the queue and outputs directly. With neither, it does nothing.
constexpr uint32_t head_at = 0x0C2000;
constexpr uint32_t records_at = 0x0C2100;   // list records of the tests, 32 bytes apart

uint32_t list_record(uint32_t i) { return records_at + 32 * i; }

// The keys of the list from its head, in order.
std::vector<uint32_t> list_keys() {
    std::vector<uint32_t> keys;
    // The limit of 20 ends the walk if a faulty insertion links the list into a ring, so the test
    // fails instead of hanging.
    for (uint32_t r = guest_read32(head_at); r != 0 && keys.size() < 20; r = guest_read32(r + effect_next))
        keys.push_back(guest_read32(r + effect_key));
    return keys;
}

std::vector<uint32_t> list_records() {
    std::vector<uint32_t> out;
    for (uint32_t r = guest_read32(head_at); r != 0 && out.size() < 20; r = guest_read32(r + effect_next))
        out.push_back(r);
    return out;
}

class EffectQueue : public StreamTest {
  protected:
    // A list of records 0 .. n-1 with these keys, in this order.
    static void make_list(std::initializer_list<uint32_t> keys) {
        uint32_t i = 0, previous = 0;
        // The head is cleared first, so an empty set of keys gives a valid empty list.
        guest_write32(head_at, 0);
        for (uint32_t k : keys) {
            uint32_t r = list_record(i++);
            guest_write32(r + effect_key, k);
            guest_write32(r + effect_next, 0);
            // No record has address 0, so a zero previous means that this is the first record and
            // the head must point to it.
            if (previous) guest_write32(previous + effect_next, r);
            else guest_write32(head_at, r);
            previous = r;
        }
    }
};

TEST_F(EffectQueue, InsertKeepsAscendingKeysWithEqualKeysAfterAndZeroInFront) {
    struct Case {
        const char* what;
        std::vector<uint32_t> list;
        uint32_t key;
        std::vector<uint32_t> expected;
    };
    // The new record passes those whose key is not greater and stops at the first greater one. Key
    // 3 against 1, 3, 3, 7 gives the differences 2, 0, 0 and -4, so it lands before the 7.
    const Case cases[] = {
        {"into an empty list", {}, 5, {5}},
        {"after the second 3", {1, 3, 3, 7}, 3, {1, 3, 3, 3, 7}},
        {"last", {1, 3, 3, 7}, 9, {1, 3, 3, 7, 9}},
        {"key 0 first", {1, 3, 3, 7}, 0, {0, 1, 3, 3, 7}},
        {"key 0 before another 0", {0, 2}, 0, {0, 0, 2}},
        {"first when smaller", {4, 6}, 2, {2, 4, 6}},
        // The walk compares 32-bit differences: 0x80000001 - 1 is negative.
        {"a difference that overflows", {1, 0x7FFFFFF0u}, 0x80000001u, {0x80000001u, 1, 0x7FFFFFF0u}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(head_at, 0);
        uint32_t i = 0, previous = 0;
        for (uint32_t key : k.list) {
            uint32_t r = list_record(i++);
            guest_write32(r + effect_key, key);
            guest_write32(r + effect_next, 0);
            if (previous) guest_write32(previous + effect_next, r);
            else guest_write32(head_at, r);
            previous = r;
        }
        std::vector<uint32_t> before = list_records();
        // Record 10 lies beyond the at most four records of a case, so it cannot overlap the list.
        uint32_t inserted = list_record(10);
        guest_write32(inserted + effect_key, k.key);
        // A garbage link shows that the routine writes the new record's next itself, also when the
        // record goes last and needs a 0 there.
        guest_write32(inserted + effect_next, 0xDEADBEEFu);
        LibCall c = call(insert_sorted_at, {head_at, inserted});
        EXPECT_EQ(list_keys(), k.expected);
        // The other records keep their order; the new one is the record inserted.
        std::vector<uint32_t> after = list_records(), others;
        for (uint32_t r : after)
            if (r != inserted) others.push_back(r);
        // Comparing addresses, not keys, shows that records with equal keys were not swapped among
        // themselves.
        EXPECT_EQ(others, before);
        EXPECT_EQ(after.size(), before.size() + 1);
        if (after.back() == inserted) {
            EXPECT_EQ(guest_read32(inserted + effect_next), 0u);
        }
        // D0 and D1 are left out, so a caller must not expect them to survive. A7 has to come back
        // to the caller's value.
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp);
    }
}

TEST_F(EffectQueue, RemoveFirstTakesTheHeadAndLeavesItsNext) {
    make_list({4, 8});
    uint32_t first = list_record(0), second = list_record(1);
    LibCall c = call(remove_first_at, {head_at});
    EXPECT_EQ(D0, first);
    EXPECT_EQ(guest_read32(head_at), second);
    // A caller that keeps the removed record must not follow this link, as it still leads into the
    // live list.
    EXPECT_EQ(guest_read32(first + effect_next), second) << "the removed record's next is left";
    for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
    for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
    EXPECT_EQ(A7, c.caller_sp);

    // An empty list: 0, and the head stays 0.
    guest_write32(head_at, 0);
    c = call(remove_first_at, {head_at});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(guest_read32(head_at), 0u);
    // With no range allowed, this shows that removing from an empty list writes nothing, not even
    // the 0 already in the head.
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(EffectQueue, TheInnerFormsTakeRegistersAndChangeOnlyTheirOwn) {
    make_list({1, 3, 7});
    uint32_t inserted = list_record(10);
    guest_write32(inserted + effect_key, 5);
    // The inner forms take the head's address in A1 and the record in A2 instead of stack
    // arguments.
    A1 = head_at;
    A2 = inserted;
    LibCall c = call(insert_sorted_inner_at, {});
    EXPECT_EQ(list_keys(), (std::vector<uint32_t>{1, 3, 5, 7}));
    // D6, D7, A3 and A4 are not compared, so callers of the inner insertion should treat them as
    // lost.
    for (int r : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
    for (int r : {0, 1, 2, 5, 6}) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
    EXPECT_EQ(A7, c.caller_sp);

    A1 = head_at;
    c = call(remove_first_inner_at, {});
    // The removed record comes back in A2, not D0, which belongs to the registers that must be
    // kept here.
    EXPECT_EQ(A2, list_record(0));
    EXPECT_EQ(list_keys(), (std::vector<uint32_t>{3, 5, 7}));
    for (int r : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
    for (int r : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
    guest_write32(head_at, 0);
    A1 = head_at;
    call(remove_first_inner_at, {});
    // An empty list gives 0 in A2, which callers have to test before using it as a record.
    EXPECT_EQ(A2, 0u);
}

class SoundEffects : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        set_up_audio();
    }
    // Sets just the streaming bit and keeps the other audio flags.
    static void streaming() { audio_flags_low = uint8_t(audio_flags_low | music_streaming); }
};

TEST_F(SoundEffects, InHelpModeAThreeSectorEffectPlaysAtOnceThroughSoundMapZero) {
    help_mode = 1;
    streaming();   // help mode comes first
    uint32_t block = smap_block[0];
    // A nonzero signal number left from before shows that play_sound clears it; otherwise the zero
    // expected below would prove nothing.
    guest_write16(smap_status.address() + 2, 307);
    LibCall c = call(play_sound_at, {2});   // effect 2, 3 sectors
    EXPECT_EQ(D0, 0u);
    // Three sectors of 2,304 bytes make 6,912 bytes, and 18 groups a sector make 54 groups of 128
    // bytes. The sample count grows in the same way, 3 x 4,704.
    EXPECT_EQ(guest_read32(block + smap_block_buffer), buf_a_at + 6912);
    EXPECT_EQ(guest_read32(block + smap_block_size), 6912u);
    EXPECT_EQ(guest_read16(block + smap_block_groups), 54u);
    EXPECT_EQ(guest_read16(block + smap_block_clear), 0u);
    EXPECT_EQ(guest_read16(smap_status.address()), 0u);
    EXPECT_EQ(guest_read16(smap_status.address() + 2), 0u) << "no signal at the end";
    EXPECT_TRUE(audio.current.active);
    EXPECT_EQ(audio.current.id, int32_t(uint32_t(smap_id[0])));
    EXPECT_EQ(audio.current.status_block, smap_status.address());
    EXPECT_EQ(audio.current.sample_count, 3 * 4704);
    // The effect never enters the queue, so its flags stay 0 and no waiting bit is left behind.
    EXPECT_EQ(uint32_t(effect_queue), 0u);
    EXPECT_EQ(flags_of(2), 0u);
    EXPECT_EQ(process_table[0].signal_mask, 0);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{block + 10, block + 30}, {smap_status.address(), smap_status.address() + 4}})
                    .empty());
}

TEST_F(SoundEffects, WithoutMusicOutsideHelpModeNothingHappens) {
    LibCall c = call(play_sound_at, {3});
    EXPECT_EQ(D0, 0u);
    EXPECT_FALSE(audio.current.active);
    // Neither help mode nor streaming is set, so the call must leave memory untouched.
    EXPECT_TRUE(changed_outside(c).empty());
    EXPECT_EQ(process_table[0].signal_mask, 0);
}

TEST_F(SoundEffects, WhileMusicStreamsTheEffectWaitsInTheQueue) {
    streaming();
    struct Case {
        const char* what;
        int32_t current;                  // effect current before, -1 none
        std::vector<uint32_t> sounds;     // play_sound calls
        int32_t current_after;
        uint32_t waiting;                 // the effect in the queue after
        uint8_t flags_current, flags_waiting;
    };
    // Sounds 1 and 13 are effects 1 and 4; sound 4 is effect 4.
    const Case cases[] = {
        {"nothing current", -1, {1}, -1, 1, 0, 0x20},
        {"another effect current plays on", 4, {1}, 4, 1, 0x10, 0x20},
        {"the same effect is cut and waits again", 4, {13}, -1, 4, 0, 0x30},
        {"only the second of two waits", -1, {1, 4}, -1, 4, 0, 0x20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share the six records, so flags and links of the previous case are wiped
        // first.
        for (uint32_t e = 0; e < 6; e++) {
            guest_write8(record(e) + effect_flags, 0);
            guest_write32(record(e) + effect_next, 0);
        }
        effect_queue = 0;
        current_effect = k.current < 0 ? 0 : record(uint32_t(k.current));
        // A current effect is given the mixed bit, which tells its flags apart from those of an
        // effect that only waits.
        if (k.current >= 0) guest_write8(record(uint32_t(k.current)) + effect_flags, effect_mixed);
        for (uint32_t s : k.sounds) {
            LibCall c = call(play_sound_at, {s});
            EXPECT_EQ(D0, 0u);
            expect_kept(c);
        }
        EXPECT_EQ(uint32_t(current_effect), k.current_after < 0 ? 0 : record(uint32_t(k.current_after)));
        EXPECT_EQ(uint32_t(effect_queue), record(k.waiting));
        // A zero link shows that the queue holds this effect alone, since each play_sound drops
        // what was waiting before.
        EXPECT_EQ(guest_read32(record(k.waiting) + effect_next), 0u);
        EXPECT_EQ(flags_of(k.waiting), k.flags_waiting);
        if (k.current_after >= 0) {
            EXPECT_EQ(flags_of(uint32_t(k.current_after)), k.flags_current);
        }
        for (uint32_t e = 0; e < 6; e++)
            if (record(e) != uint32_t(effect_queue) && record(e) != uint32_t(current_effect)) {
                // An effect dropped from the queue must lose its waiting bit as well: in the last
                // case effect 1 is replaced by effect 4 and may not still look queued.
                EXPECT_EQ(flags_of(e) & 0x20, 0) << e;
            }
        EXPECT_EQ(process_table[0].signal_mask, 0);
        EXPECT_FALSE(audio.current.active) << "nothing is output";
    }
}

TEST_F(SoundEffects, TheQueueChangesOnlyWhileSignalsAreMasked) {
    streaming();
    // The double records each mask call together with the queue head and the current effect at
    // that moment, so the order of the steps can be read from the log.
    install_doubles({{lib_sigmask_at, sigmask_double}});
    // The current effect differs from the one requested, so only the queue is expected to change.
    current_effect = record(2);
    effect_queue = record(3);
    guest_write32(record(3) + effect_next, 0);
    call(play_sound_at, {1});
    std::vector<LoggedCall> masks = calls_of(lib_sigmask_at);
    ASSERT_EQ(masks.size(), 4u);   // play_sound's pair around stopsound's
    // The masks nest, taking the depth through 1, 2, 1 and 0. Signals stay masked between
    // stopsound's emptying and the insertion, so a signal handler cannot see the queue halfway.
    const int32_t levels[4] = {1, 1, -1, -1};
    int depth = 0;
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(int32_t(masks[i].args[0]), levels[i]) << i;
        depth += levels[i];
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(masks[0].args[1], record(3)) << "the queue as it was when masked";
    EXPECT_EQ(masks[0].args[2], record(2));
    // Had the insertion come after the last unmask, the queue seen here would not yet be effect 1.
    EXPECT_EQ(masks[3].args[1], record(1)) << "the new queue before the mask is lifted";
    EXPECT_EQ(masks[3].args[2], record(2));
    EXPECT_EQ(uint32_t(effect_queue), record(1));
}

TEST_F(SoundEffects, StopsoundEmptiesTheQueueAndCutsOnlyTheEffectNamed) {
    struct Case {
        uint32_t e;
        bool cut;
        uint8_t current_flags_after;
    };
    // Effect 5 is neither current nor queued, yet the queue is emptied all the same: the argument
    // decides only about the current effect.
    const Case cases[] = {
        {2, true, 0x10},          // the current effect: cut, its flags left
        {5, false, 0x10},         // another: the current one goes on
        {0xFFFFFFFFu, true, 0},   // any: cut, its flags cleared
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int32_t(k.e));
        // The two top bits are set everywhere to show that stopsound clears single bits and does
        // not overwrite the whole byte.
        for (uint32_t e = 0; e < 6; e++) guest_write8(record(e) + effect_flags, 0xC0);
        current_effect = record(2);
        guest_write8(record(2) + effect_flags, 0xC0 | effect_mixed);
        // Two queued records make sure that the whole chain is emptied, not just its head. The
        // second also has the mixed bit: 0xF0 without 0x30 leaves 0xC0.
        effect_queue = record(0);
        guest_write32(record(0) + effect_next, record(4));
        guest_write32(record(4) + effect_next, 0);
        guest_write8(record(0) + effect_flags, 0xC0 | effect_waiting);
        guest_write8(record(4) + effect_flags, 0xC0 | effect_waiting | effect_mixed);
        LibCall c = call(stopsound_at, {k.e});
        expect_kept(c);
        EXPECT_EQ(uint32_t(effect_queue), 0u);
        EXPECT_EQ(uint32_t(current_effect), k.cut ? 0u : record(2));
        EXPECT_EQ(flags_of(2), 0xC0 | k.current_flags_after);
        EXPECT_EQ(flags_of(0), 0xC0) << "removed from the queue: 0x30 cleared, other bits kept";
        EXPECT_EQ(flags_of(4), 0xC0);
        EXPECT_EQ(process_table[0].signal_mask, 0);
    }
}

TEST_F(SoundEffects, SoundNumbersBeyondTheTablesAreIgnored) {
    // Music streams here, so a call that does nothing is due to the number and not to missing
    // music.
    streaming();
    // Sound 7 is a valid number mapped to effect 6, one past effects 0 to 5, so the effect number
    // needs its own check after the table lookup.
    sound_to_effect[7] = 6;
    // 0xFFFFFFFF is -1 when read as signed, so a signed test against the upper limit alone would
    // let it through.
    for (uint32_t n : {16u, 0xFFFFFFFFu, 7u}) {
        SCOPED_TRACE(n);
        LogCapture log;
        LibCall c = call(play_sound_at, {n});
        EXPECT_EQ(D0, 0u);
        EXPECT_TRUE(changed_outside(c).empty());
        // Leaving early must not leave signals masked.
        EXPECT_EQ(process_table[0].signal_mask, 0);
        expect_kept(c);
    }
}

}  // namespace
