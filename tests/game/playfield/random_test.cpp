// The random generator: the seed from the headless clock's time of day and
// the sequence that follows it.
#include <gtest/gtest.h>

#include <vector>

#include "game/playfield/random.h"
#include "runtime/os9/kernel.h"
#include "tests/game/core_support.h"

namespace {

// Runs the generator's seeding and drawing routines and reads the results back from D0 and
// random_seed. The seed is all that a draw may change in memory, and it links one draw to the
// next, so each test sets it, directly or through the seeding routine, before it draws.
class Random : public CoreTest {
  protected:
    std::vector<uint32_t> draws(int n, std::vector<uint32_t>* states = nullptr) {
        std::vector<uint32_t> out;
        for (int i = 0; i < n; i++) {
            LibCall c = call(randomize_at, {});
            out.push_back(D0);
            if (states) states->push_back(random_seed);
            expect_kept(c);
            EXPECT_TRUE(changed_outside(c, {{random_seed.address(), random_seed.address() + 4}}).empty());
        }
        return out;
    }
};

TEST_F(Random, TheSeedDropsTheLastThreeDecimalDigitsOfThePackedTimeAndTheSequenceFollows) {
    struct Case {
        int64_t seconds;   // since midnight on the headless clock
        uint32_t seed;
        std::vector<uint32_t> values, states;
    };
    // The seed is the packed time cut to whole thousands plus 421: 12:34:56 packs to 0x0C2238 =
    // 795,192 and gives 795,421. Each value is a quarter of the new state, rounded down: 13986
    // gives 3496.
    const Case cases[] = {
        {0, 421, {3496, 1966, 8592, 6224, 9763}, {13986, 7867, 34368, 24897, 39054}},
        {12 * 3600 + 34 * 60 + 56, 795421, {8686, 12476, 2758}, {}},
        {3 * 60 + 59, 421, {3496}, {}},   // 00:03:59: the time long 0x33B = 827
        {4 * 60 + 10, 1421, {}, {}},      // 00:04:10: 0x40A = 1,034
    };
    kernel_headless = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        cpu.instruction_count = k.seconds * counts_per_second;
        random_seed = 0xDEADBEEFu;   // the module's initial value
        LibCall c = call(init_random_at, {});
        EXPECT_EQ(uint32_t(random_seed), k.seed);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{random_seed.address(), random_seed.address() + 4}}).empty());
        std::vector<uint32_t> states;
        EXPECT_EQ(draws(int(k.values.size()), &states), k.values);
        // A case without states still has its seed and values checked above.
        if (!k.states.empty()) {
            EXPECT_EQ(states, k.states);
        }
    }
}

TEST_F(Random, OnlyTheLowSixteenBitsOfTheSeedMatterAndValuesStayBelow16384) {
    // All three share the low half 0x231D = 8989, so they repeat the 12:34:56 sequence.
    for (uint32_t seed : {8989u, 795421u, 0xABCD231Du}) {
        SCOPED_TRACE(seed);
        random_seed = seed;
        EXPECT_EQ(draws(3), (std::vector<uint32_t>{8686, 12476, 2758}));
    }
    // One draw brings even a full 32-bit seed down to a sixteen-bit state.
    for (uint32_t seed : {0u, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        random_seed = seed;
        std::vector<uint32_t> states;
        for (uint32_t v : draws(3, &states)) EXPECT_LE(v, 16383u);
        for (uint32_t s : states) EXPECT_LE(s, 65535u);
    }
}

}  // namespace
