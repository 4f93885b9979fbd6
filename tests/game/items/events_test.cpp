// Event animations and the items that enemies leave: start_anim's gate and
// case table, the boss openings, and leave_item's blocks through the
// synthetic module's table with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "game/items/drops.h"
#include "game/items/event_animations.h"
#include "game/items/perm_tools.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

constexpr uint32_t info_at = 0x0C0000;         // sprite_info records, 64 bytes per slot
constexpr uint32_t definitions_at = 0x0C1000;  // sprite_definition records

class Events : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        sprite_defs = definitions_at;
        for (uint32_t s = 0; s < 21; s++) {
            slot_info[s] = info_at + 64 * s;
            guest_write16(info_at + 64 * s + 4, 7);
            slot_alive[s] = 0;
            slot_asleep[s] = 0;
        }
        for (uint32_t s = 1; s < 21; s++) guest_write8(definitions_at + 176 * (s - 1) + 80, 3);
        for (uint32_t i = 0; i < 27; i++) item_quantity[i] = 0;
        clear_flags();
        pending_animation = -1;
        animation_delay = 0;
        heart_gained = 0;
        anim_flag = 0;
    }
};

struct AnimCase {
    const char* what;
    uint32_t pf, slot;
    bool alive;
    uint32_t cause;
    std::function<void()> set;
    int32_t animation;
    std::vector<std::pair<uint32_t, uint16_t>> items;   // item (26 the shield) and its value after
    std::vector<uint32_t> flags;                        // set after
    std::vector<uint32_t> calls;                        // entries of the doubles, in order
    uint8_t heart, flag;
    uint32_t delay;
};

void nothing() {}
void hold(uint32_t item) { item_quantity[item] = 3; }

TEST_F(Events, EachCaseSetsItsAnimationItemsFlagsAndKills) {
    const uint32_t kill = kill_sprite_noflash_at, water = get_water_of_life_at;
    const AnimCase cases[] = {
        {"49, slot 2 dead", 49, 2, false, 99, nothing, 13, {}, {}, {}, 0, 0, 0},
        {"49, slot 2 dead, a bomb", 49, 2, false, 25, nothing, 13, {}, {}, {}, 0, 0, 10},
        {"50, slot 2 dead", 50, 2, false, 99, nothing, -1, {}, {}, {}, 0, 0, 0},
        {"17, slot 2, first heart", 17, 2, true, 99, nothing, 19, {}, {151}, {}, 1, 1, 0},
        {"17, slot 2, water", 17, 2, true, 99, [] { set_flag(151); }, 20, {}, {151}, {water}, 0, 1, 0},
        {"43, slot 2", 43, 2, true, 99, [] { hold(17); }, 38, {{23, 1}, {17, 0}}, {}, {kill}, 0, 1, 0},
        {"7, slot 1 dead", 7, 1, false, 99, nothing, 13, {}, {33, 153}, {}, 1, 1, 0},
        {"7, slot 1 dead again", 7, 1, false, 99, [] { set_flag(153); }, 13, {}, {33, 153}, {}, 0, 0, 0},
        {"28 dead", 28, 1, false, 99, nothing, 26, {}, {34}, {}, 0, 0, 0},
        {"60 dead", 60, 1, false, 99, nothing, 26, {}, {}, {}, 0, 0, 0},
        {"40 dead", 40, 1, false, 99, nothing, 34, {}, {38}, {}, 0, 0, 0},
        {"66 dead", 66, 1, false, 99, nothing, 34, {}, {}, {}, 0, 0, 0},
        {"54 dead", 54, 1, false, 99, nothing, 44, {}, {42, 48}, {}, 0, 0, 0},
        {"56 dead", 56, 1, false, 99, nothing, 44, {}, {}, {}, 0, 0, 0},
        {"61 dead", 61, 1, false, 99, nothing, 48, {}, {43}, {}, 0, 0, 0},
        {"69 dead", 69, 1, false, 99, nothing, 39, {}, {36}, {}, 0, 0, 0},
        {"13 dead", 13, 1, false, 99, nothing, -1, {}, {}, {}, 0, 0, 0},
        {"17 alive, heart", 17, 1, true, 99, nothing, 19, {}, {151}, {}, 1, 1, 0},
        {"17 alive, water", 17, 1, true, 3, [] { set_flag(151); }, 20, {}, {151}, {water}, 0, 1, 0},
        {"11, cause 6 with canteen", 11, 1, true, 6, [] { hold(12); }, 3, {{11, 1}, {12, 3}}, {}, {}, 0, 1, 2},
        {"11, cause 6 without", 11, 1, true, 6, nothing, 3, {{11, 0}}, {}, {}, 0, 1, 2},
        {"11, cause 6 with a delay", 11, 1, true, 0x106, [] { animation_delay = 5; }, 3, {}, {}, {}, 0, 1, 5},
        {"11, the sword", 11, 1, true, 99, [] { hold(12); }, 2, {{11, 0}}, {}, {}, 0, 0, 0},
        {"13 without item 10", 13, 1, true, 99, nothing, 4, {}, {}, {}, 0, 0, 0},
        {"13 with item 10", 13, 1, true, 99, [] { hold(10); }, 5, {{10, 3}}, {}, {}, 0, 0, 0},
        {"1 with item 24", 1, 1, true, 99, [] { hold(24); }, 7, {{24, 3}}, {}, {}, 0, 0, 0},
        {"1 with neither", 1, 1, true, 99, nothing, 6, {{24, 1}}, {}, {}, 0, 1, 0},
        {"1 with item 23", 1, 1, true, 99, [] { hold(23); }, 7, {{24, 0}}, {}, {}, 0, 0, 0},
        {"3", 3, 1, true, 99, nothing, 8, {}, {}, {}, 0, 0, 0},
        {"22 with 13 and 12", 22, 1, true, 99, [] { hold(13); hold(12); }, 16, {{13, 0}, {12, 1}}, {}, {}, 0, 0, 0},
        {"22 with 12", 22, 1, true, 99, [] { hold(12); }, 1, {{12, 3}}, {}, {}, 0, 0, 0},
        {"22 with neither", 22, 1, true, 99, nothing, 15, {}, {}, {}, 0, 0, 0},
        {"24 with item 0", 24, 1, true, 99, [] { hold(0); }, 18, {{0, 3}}, {}, {}, 0, 0, 0},
        {"24 without", 24, 1, true, 99, nothing, 17, {{0, 1}}, {}, {}, 0, 0, 0},
        {"20 with 14", 20, 1, true, 99, [] { hold(14); }, 22, {{14, 0}, {9, 1}}, {}, {}, 0, 0, 0},
        {"20 with 9", 20, 1, true, 99, [] { hold(9); }, 14, {{9, 3}}, {}, {}, 0, 0, 0},
        {"20 with neither", 20, 1, true, 99, nothing, 21, {}, {}, {}, 0, 0, 0},
        {"36 with 16", 36, 1, true, 99, [] { hold(16); }, 31, {{16, 0}, {26, 1}}, {}, {kill}, 0, 0, 0},
        {"36 without", 36, 1, true, 99, nothing, 30, {}, {}, {}, 0, 0, 0},
        {"42, first", 42, 1, true, 99, nothing, 35, {}, {152}, {}, 1, 1, 0},
        {"42 with 45 and the heart", 42, 1, true, 99, [] { set_flag(45); set_flag(152); }, 36, {}, {45, 152}, {}, 0,
         0, 0},
        {"43 slot 1", 43, 1, true, 99, nothing, 37, {}, {}, {}, 0, 0, 0},
        {"52", 52, 1, true, 99, nothing, 42, {}, {}, {}, 0, 0, 0},
        {"30 with 18", 30, 1, true, 99, [] { hold(18); }, 28, {{18, 0}, {1, 1}}, {}, {kill}, 0, 0, 0},
        {"30 without", 30, 1, true, 99, nothing, 27, {}, {}, {}, 0, 0, 0},
        {"63", 63, 1, true, 99, [] { hold(15); }, 49, {{15, 0}, {2, 1}}, {}, {kill}, 0, 0, 0},
        {"4", 4, 1, true, 99, nothing, 9, {}, {}, {}, 0, 0, 0},
        {"6", 6, 1, true, 99, nothing, 11, {}, {}, {}, 0, 0, 0},
        {"25", 25, 1, true, 99, nothing, 23, {}, {}, {}, 0, 0, 0},
        {"32", 32, 1, true, 99, nothing, 29, {}, {}, {}, 0, 0, 0},
        {"37", 37, 1, true, 99, nothing, 32, {}, {}, {}, 0, 0, 0},
        {"53", 53, 1, true, 99, nothing, 41, {}, {}, {}, 0, 0, 0},
        {"49 alive", 49, 1, true, 99, nothing, 40, {}, {}, {kill}, 0, 0, 0},
        {"57", 57, 1, true, 99, nothing, 45, {}, {}, {}, 0, 0, 0},
        {"70, a bomb", 70, 1, true, 25, nothing, 57, {}, {}, {}, 0, 0, 10},
        {"71", 71, 1, true, 99, nothing, -1, {}, {}, {}, 0, 0, 0},
        {"slot 3", 13, 3, true, 99, nothing, -1, {}, {}, {}, 0, 0, 0},
        {"pending before, a bomb, no case", 71, 1, true, 25, [] { pending_animation = 5; }, 5, {}, {}, {}, 0, 0, 10},
        {"pending before, the sword", 71, 1, true, 99, [] { pending_animation = 5; }, 5, {}, {}, {}, 0, 0, 0},
        {"kind 1, a shot", 13, 1, true, 6, [] { guest_write8(definitions_at + 80, 1); }, -1, {}, {}, {}, 0, 0, 0},
        {"kind 0, a bomb, pending", 13, 1, true, 25,
         [] { guest_write8(definitions_at + 80, 0); pending_animation = 5; }, 5, {}, {}, {}, 0, 0, 0},
        {"kind 0, the sword", 13, 1, true, 99, [] { guest_write8(definitions_at + 80, 0); }, 4, {}, {}, {}, 0, 0, 0},
        {"kind 0, key 1", 13, 1, true, 6,
         [] { guest_write8(definitions_at + 80, 0); guest_write16(info_at + 64 + 4, 1); }, 4, {}, {}, {}, 0, 0, 0},
        {"kind 2, a shot", 13, 1, true, 6, [] { guest_write8(definitions_at + 80, 2); }, 4, {}, {}, {}, 0, 0, 0},
        {"cause 0x163", 13, 1, true, 0x163, [] { guest_write8(definitions_at + 80, 0); }, 4, {}, {}, {}, 0, 0, 0},
    };
    for (const AnimCase& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        slot_alive[k.slot] = k.alive ? 1 : 0;
        k.set();
        std::array<uint16_t, 27> before{};
        for (uint32_t i = 0; i < 27; i++) before[i] = item_quantity[i];
        LibCall c = call(start_anim_at, {k.pf, k.slot, k.cause});
        expect_kept(c);
        EXPECT_EQ(int32_t(pending_animation), k.animation);
        for (uint32_t i = 0; i < 27; i++) {
            uint16_t want = before[i];
            for (auto [item, value] : k.items)
                if (item == i) want = value;
            EXPECT_EQ(item_quantity[i], want) << "item " << i;
        }
        for (uint32_t n = 0; n < 256; n++)
            EXPECT_EQ(flag(n), std::find(k.flags.begin(), k.flags.end(), n) != k.flags.end()) << n;
        std::vector<uint32_t> entries;
        for (const WideCall& w : wide_calls(1)) {
            entries.push_back(w.entry);
            if (w.entry == kill_sprite_noflash_at) {
                EXPECT_EQ(w.args[0], 1u);
            }
        }
        EXPECT_EQ(entries, k.calls);
        EXPECT_EQ(heart_gained, k.heart);
        EXPECT_EQ(anim_flag, k.flag);
        EXPECT_EQ(animation_delay, k.delay);
        EXPECT_TRUE(changed_outside_data(c, {bytes_of(item_quantity, 54), bytes_of(experiences, 32),
                                             bytes_of(pending_animation, 4), bytes_of(animation_delay, 4),
                                             bytes_of(heart_gained, 1), bytes_of(anim_flag, 1)})
                        .empty());
    }
}

TEST_F(Events, Playfield49WakesTheSecondFigure) {
    slot_alive[1] = 1;
    slot_asleep[2] = 1;
    call(start_anim_at, {49, 1, 99});
    EXPECT_EQ(int32_t(pending_animation), 40);
    EXPECT_EQ(slot_asleep[2], 0u);
    EXPECT_EQ(slot_alive[2], 1u);
    EXPECT_EQ(wide_calls(1), std::vector<WideCall>({logged(kill_sprite_noflash_at, {1})}));
}

TEST_F(Events, BossPlayfieldsOpenWithTheirAnimationWhileSlot1Lives) {
    const std::pair<uint32_t, int32_t> bosses[] = {{7, 12},  {28, 25}, {40, 33}, {54, 43},
                                                   {60, 46}, {61, 47}, {66, 50}, {69, 24}};
    for (uint32_t pf = 0; pf < 72; pf++) {
        SCOPED_TRACE(pf);
        int32_t want = -1;
        for (auto [p, a] : bosses)
            if (p == pf) want = a;
        for (uint32_t alive : {0u, 1u}) {
            pending_animation = -1;
            slot_alive[1] = alive;
            LibCall c = call(start_boss_first_anim_at, {pf});
            expect_kept(c);
            EXPECT_EQ(int32_t(pending_animation), alive ? want : -1);
            EXPECT_TRUE(changed_outside_data(c, {bytes_of(pending_animation, 4)}).empty());
        }
    }
}

class Drops : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        const std::array<int16_t, 22> table = vorn_default_drop_table();
        for (uint32_t k = 0; k < 22; k++) guest_write16(drop_table_at + 2 * k, uint16_t(table[k]));
        for (uint32_t i = 0; i < 324; i++) perm_tools[i] = 0xEE;
        clear_flags();
        pf_number = 41;
        random_seed = 1234;
    }
    static WideCall pickup(uint32_t n, uint32_t x, uint32_t y) {
        return logged(add_to_playfield_tools_at, {1, n, x, y, n, 80});
    }
    static WideCall tool(uint32_t t, uint32_t x, uint32_t y, uint32_t image) {
        return logged(add_to_playfield_tools_at, {0, t, x, y, image, 0});
    }
};

// The pickups of the random blocks as the generator gives them from a seed.
uint32_t draw(uint32_t& seed) {
    seed = (seed * 415821u + 1) & 0xFFFF;
    return seed >> 2;
}

TEST_F(Drops, EachKindLeavesItsPickupOrTool) {
    struct Case {
        int32_t kind;
        WideCall call;
        int flag;   // marked, or -1
        uint32_t record;
    };
    uint32_t seed = 1234;
    const uint32_t a = draw(seed) % 2 ? 2 : 3;
    seed = 1234;
    const uint32_t b = draw(seed) % 2 ? 3 : 4;
    seed = 1234;
    uint32_t c5 = 4;
    if (draw(seed) % 5 != 1) c5 = draw(seed) % 2 ? 2 : 3;
    const Case cases[] = {
        {1, pickup(2, 17, 27), -1, 0},      {2, pickup(3, 17, 27), -1, 0},     {3, pickup(4, 17, 27), -1, 0},
        {4, pickup(a, 17, 27), -1, 0},      {5, pickup(b, 17, 27), -1, 0},     {6, pickup(c5, 17, 27), -1, 0},
        {7, pickup(11, 17, 27), -1, 0},     {8, pickup(12, 17, 27), -1, 0},
        {9, tool(48, 17, 27, 14), 154, 48}, {10, tool(49, 17, 27, 13), 155, 49}, {11, tool(50, 17, 27, 16), 156, 50},
        {12, tool(51, 17, 27, 19), 157, 51}, {13, tool(52, 17, 27, 20), 158, 52}, {14, tool(53, 17, 27, 21), 159, 53},
        {15, tool(45, 17, 27, 15), 160, 45}, {16, tool(5, 17, 27, 5), 161, 5},   {17, tool(6, 17, 27, 5), 162, 6},
        {18, tool(7, 17, 27, 5), 163, 7},   {19, tool(8, 17, 27, 5), 164, 8},  {20, tool(9, 17, 27, 5), 165, 9},
        {21, tool(10, 119, 28, 5), 166, 10}, {22, pickup(4, 17, 27), -1, 0},
        {0, pickup(4, 17, 27), -1, 0},      {-3, pickup(4, 17, 27), -1, 0},    {23, pickup(4, 17, 27), -1, 0},
        {0x10001, pickup(4, 17, 27), -1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        SetUp();
        LibCall c = call(leave_item_at, {uint32_t(k.kind), 10, 20});
        expect_kept(c);
        EXPECT_EQ(wide_calls(6), std::vector<WideCall>({k.call}));
        for (uint32_t n = 0; n < 256; n++) EXPECT_EQ(flag(n), int(n) == k.flag) << n;
        std::vector<std::pair<uint32_t, uint32_t>> allowed = {bytes_of(experiences, 32), bytes_of(random_seed, 4)};
        if (k.flag >= 0) {
            EXPECT_EQ(perm_tools[6 * k.record + 1], 41);
            allowed.push_back({perm_tools.address() + 6 * k.record + 1, perm_tools.address() + 6 * k.record + 2});
        }
        EXPECT_TRUE(changed_outside_data(c, allowed).empty());
    }
}

TEST_F(Drops, TheRandomBlocksFollowTheSeed) {
    // Kind 6 over many seeds: pickup 4 exactly when the first draw is 1 mod 5.
    uint32_t fours = 0;
    for (uint32_t s = 0; s < 200; s++) {
        SetUp();
        random_seed = s * 331;
        uint32_t seed = s * 331;
        uint32_t want = 4;
        if (draw(seed) % 5 != 1) want = draw(seed) % 2 ? 2 : 3;
        call(leave_item_at, {6, uint32_t(-7), 0});
        ASSERT_EQ(wide_calls(6), std::vector<WideCall>({pickup(want, 0, 7)})) << s;
        EXPECT_EQ(uint32_t(random_seed), seed);
        fours += want == 4;
    }
    EXPECT_GT(fours, 0u);
    EXPECT_LT(fours, 200u);
}

TEST_F(Drops, TheSyntheticModuleCarriesTheTable) {
    const VornManifestRow* row = vorn_manifest_row("drop_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(drop_table_at));
    EXPECT_EQ(row->width, 44u);
    const std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    const std::array<int16_t, 22> table = vorn_default_drop_table();
    const uint32_t base = drop_table_at - vorn_module_address;
    for (uint32_t k = 0; k < 22; k++) {
        EXPECT_EQ(int16_t(uint16_t(m[base + 2 * k] << 8 | m[base + 2 * k + 1])), table[k]) << k;
        EXPECT_TRUE(label_declared(leave_item_labels, drop_block_base + uint32_t(int32_t(table[k])))) << k;
    }
}

}  // namespace
