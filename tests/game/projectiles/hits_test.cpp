// The collision pass over small maps and collision records: walls, slopes
// reflected once per call, floors and the bomb's landing; the hotspot run
// against guard and body rows with clipping and the hero's mirroring, the
// shield's reflection, vulnerability, event animations and the bomb.
#include <gtest/gtest.h>

#include "game/enemies/sprite_records.h"
#include "tests/game/projectiles/projectile_support.h"

namespace {

// Runs three guest routines on hand-made guest memory: check_map takes one projectile against map
// cells, check_collisions takes one against a sprite's bit rows, and check_projectiles decides
// which of these calls a projectile gets. SetUp lays out the collision records and replaces
// effects, sounds and animations with doubles that log their arguments. A test sets a hotspot,
// places a projectile so that its run covers chosen cells, and compares the record, the log and
// the memory ranges written. The log is shared, so loops whose cases add calls reset it at
// shot_log_at first.
constexpr int32_t hit_view_x = 10, hit_view_y = 5;
constexpr uint32_t shot_records_at = 0x290000;     // the projectile images' collision records
constexpr uint32_t target_records_at = 0x292000;   // graphics 2's block of 24
constexpr uint32_t hero_records_at = 0x294000;     // graphics 0's block
constexpr uint32_t defs_at = 0x2A0000;
constexpr uint32_t image_answer = 0x2B0000;        // get_image_number's answer
constexpr uint32_t anim_answer = 0x2B0004;         // pending_animation after start_anim
constexpr uint32_t answers_end = 0x2B0008;
constexpr uint8_t shot_image = 39;                 // the fixture's +4 list of type 0
constexpr uint32_t target_slot = 3;
constexpr int32_t target_x = 120, target_y = 30;   // map cells: screen 110, 25

// The answer goes out in D0, and the popped long is the address at which the caller goes on.
// SetUp's answer of 5 makes check_collisions read image 5 of a graphics block, the one target_rows
// fills.
uint32_t image_double(uint32_t) {
    D0 = read32(image_answer);
    return pop32();
}
// Logs the call before setting pending_animation; on a body contact the three arguments are 0, the
// slot and the projectile's type. An answer of -1 is an event without an animation, while a value
// such as 4 leaves one pending for check_collisions to find after the call.
uint32_t anim_double(uint32_t entry) {
    log_weapon_call(entry, 3);
    pending_animation = int32_t(read32(anim_answer));
    return pop32();
}

class Hits : public ProjectileTest {
  protected:
    void SetUp() override {
        ProjectileTest::SetUp();
        pf_x = hit_view_x;
        pf_y = hit_view_y;
        install_doubles({{init_miss_at, logging_only<2>},
                         {init_hit_at, logging_only<2>},
                         {play_sound_at, logging_only<1>},
                         {init_bomb_at, logging_only<2>},
                         {init_bomb_hit_at, logging_only<3>},
                         {hero_hit_at, logging_only<1>},
                         {start_anim_at, anim_double},
                         {get_image_number_at, image_double}});
        // One 58-byte record per image: 14 body words in bytes 0 to 27, 14 guard words in bytes 28
        // to 55, then the hotspot's start and width. hotspot and target_rows repeat this layout
        // and must change with it.
        for (uint32_t i = 0; i < projectile_image_count; i++) projectile_cmaps[i] = shot_records_at + 58 * i;
        hotspot(shot_image, 0, 1);
        // Masks indexed by bit number: the left one keeps bits s to 0, the right one bits 15 to s,
        // and their AND is a run. Left 12 with right 11 is 0x1FFF & 0xF800 = 0x1800, which is
        // columns 4 and 5.
        for (uint32_t s = 0; s < 16; s++) {
            cmap_left_masks[s] = uint16_t((2u << s) - 1);
            cmap_right_masks[s] = uint16_t(0xFFFFu << s);
        }
        cmap_table[0] = hero_records_at;
        cmap_table[2] = target_records_at;
        write32(image_answer, 5);
        write32(anim_answer, uint32_t(-1));
        pending_animation = -1;
        sprite_defs = defs_at;
        slot_x[target_slot] = uint32_t(target_x);
        slot_y[target_slot] = uint32_t(target_y);
        slot_alive[target_slot] = 1;
        vulnerable(true);
        // Unlike the enemy's, the hero's position is already in screen cells: a shot at 43, 22
        // meets his column 3, row 2 without taking off the view origin.
        slot_x[0] = 40;
        slot_y[0] = 20;
        hero_facing = facing_right;
    }
    // The start packs the first cell as row * 18 + column, so 1 * 18 + 2 is row 1, column 2. A
    // width of 0 marks an image without a hotspot.
    static void hotspot(uint32_t image, uint8_t start, uint8_t width) {
        write8(shot_records_at + 58 * image + 56, start);
        write8(shot_records_at + 58 * image + 57, width);
    }
    // Row r of image 5 of graphics 2 (or the hero's block): body and guard bits.
    static void target_rows(uint32_t block, int32_t row, uint16_t body, uint16_t guard) {
        // The 5 must match the value in image_answer. Rows run from 0 to 13; a row of 14 would
        // spill from the body words into the guard words.
        write16(block + 58 * 5 + 2 * uint32_t(row), body);
        write16(block + 58 * 5 + 28 + 2 * uint32_t(row), guard);
    }
    // The first image of the type's +4 list.
    static int32_t image_type(uint32_t type) { return read8(read32(type_rec(type) + projectile_type::frames)); }
    // Column 1 is the highest bit, 0x8000, column 5 is 0x0800 and column 16 is 0x0001. Column 0
    // would be cut to 0 by the cast, and column 17 would shift by a negative count, which is
    // undefined.
    static uint16_t column_bit(int32_t c) { return uint16_t(1u << (16 - c)); }
    // The target's key 4 with bit 1 (projectile type 0) set or clear.
    static void vulnerable(bool yes) {
        // Definitions are 176 bytes each and begin with slot 1, hence the slot number less one.
        write8(defs_at + 176 * (target_slot - 1) + sprite_definition::combat_kind, 1);
        write16(slot_info[target_slot] + sprite_info::graphics_key, 4);
        // Keys count from 1, so key 4 reads entry 3. Bit 0x02, which answers for type 25, stays
        // set in both values, so a lookup that took the wrong bit would find the target vulnerable
        // in the clear case.
        vulnerability_bits[3] = yes ? 0x03 : 0x02;
    }
    // Slot 0 with graphics 0 is the hero; target_slot goes with graphics 2, whose records SetUp
    // puts in cmap_table[2].
    LibCall collide(uint32_t slot, uint32_t graphics, uint32_t index, uint32_t image) {
        return call(check_collisions_at, {slot, graphics, index, image});
    }
    // A shot of type `type` in record `index` at screen cell (x, y).
    static void shot(uint32_t index, uint32_t type, int32_t x, int32_t y, uint8_t power = 2) {
        lay(index, {.type = type, .x = int16_t(x), .y = int16_t(y), .dx = 8, .power = power});
    }
    // Adds the call log, which the doubles write, to the ranges a test allows. A test that passes
    // expect_only a list without it also claims that no logging double ran.
    static std::vector<std::pair<uint32_t, uint32_t>> writes(std::vector<std::pair<uint32_t, uint32_t>> more = {}) {
        more.push_back({shot_log_at, shot_log_end});
        return more;
    }
};

// ---- check_map ------------------------------------------------------------------------

TEST_F(Hits, AWallEndsAShotWithTheMissEffectAndTheSoundOfItsClass) {
    struct WallCase {
        uint32_t type, index;
        std::vector<WeaponCall> sound;
    };
    write8(type_rec(9) + projectile_type::walls, 1);   // a class-2 type that walls end
    const WallCase cases[] = {{0, 0, {weapon_call(play_sound_at, {7})}},
                              {2, 10, {weapon_call(play_sound_at, {14})}},
                              {9, 20, {}}};
    for (const WallCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        guest_write32(shot_log_at, 0);
        fill_map(0);
        // Hotspot: row 1, columns 2 to 4 of the image; the wall under its second cell.
        const uint8_t image = read8(read32(type_rec(k.type) + projectile_type::frames));
        hotspot(image, 1 * 18 + 2, 3);
        shot(k.index, k.type, 30, 20);
        // The run covers screen cells 32 to 34 of row 21, and the wall is at 33, also the run's
        // middle. The miss effect is expected there in screen cells, not map cells.
        set_cell(30 + 2 + 1 + hit_view_x, 21 + hit_view_y, 57);
        LibCall c = call(check_map_at, {k.index, image});
        // Cancelled is not yet free: update_projectiles still gives the record a last move and an
        // ended state before it can be freed.
        EXPECT_EQ(state(k.index), projectile_cancelled);
        std::vector<WeaponCall> expected = {weapon_call(init_miss_at, {33, 21})};
        expected.insert(expected.end(), k.sound.begin(), k.sound.end());
        EXPECT_EQ(weapon_calls(), expected);
        expect_only(c, writes({record_bytes(k.index)}));
        expect_kept(c);
    }
}

// Type 0 is ended by walls and here has lands set as well. The unchanged dx of 8 shows that the
// slope did not reflect the shot first, as 37 does for type 25, where 8 becomes -8.
TEST_F(Hits, ASlopeCellCountsAsAWallBeforeItCanReflect) {
    write8(type_rec(0) + projectile_type::lands, 1);
    hotspot(shot_image, 0, 2);
    shot(0, 0, 30, 20);
    set_cell(31 + hit_view_x, 20 + hit_view_y, 37);
    call(check_map_at, {0, shot_image});
    EXPECT_EQ(state(0), projectile_cancelled);
    EXPECT_EQ(word(0, projectile::dx), 8);
}

// 37 turns only a positive dx and 86 only a negative one, so after a reflection the motion no
// longer goes against that slope. The slope fills all three hotspot cells, yet 8 becomes -8 just
// once. A dy of -4 keeps floors out of the test, because a rising projectile passes them.
TEST_F(Hits, ARollingProjectileIsReflectedOncePerCallByASlopeAgainstItsMotion) {
    struct SlopeCase {
        const char* what;
        uint8_t cell;
        int16_t dx, after;
    };
    const SlopeCase cases[] = {{"37 moving right", 37, 8, -8}, {"37 moving left", 37, -8, -8},
                               {"86 moving left", 86, -8, 8},  {"86 moving right", 86, 8, 8},
                               {"37 standing", 37, 0, 0}};
    for (const SlopeCase& k : cases) {
        SCOPED_TRACE(k.what);
        fill_map(0);
        const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
        hotspot(image, 0, 3);
        lay(0, {.type = 25, .x = 30, .y = 20, .dx = k.dx, .dy = -4});
        for (int32_t c = 0; c < 3; c++) set_cell(30 + c + hit_view_x, 20 + hit_view_y, k.cell);
        LibCall c = call(check_map_at, {0, image});
        EXPECT_EQ(word(0, projectile::dx), k.after);
        EXPECT_EQ(state(0), projectile_flying);
        EXPECT_EQ(weapon_calls(), std::vector<WeaponCall>{});
        expect_only(c, {record_bytes(0)});
    }
}

// Two slopes of opposite kinds under one probe: the first reflects, the
// second would turn the projectile back again and is ignored in that call;
// the next call reflects anew.
TEST_F(Hits, OppositeSlopesInOneCallReflectOnlyOnce) {
    struct Case {
        const char* what;
        uint8_t first, second;
        int16_t dx, after_one, after_two;
    };
    const Case cases[] = {{"37 then 86, moving right", 37, 86, 8, -8, 8},
                          {"86 then 37, moving left", 86, 37, -8, 8, -8}};
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    hotspot(image, 0, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fill_map(0);
        lay(0, {.type = 25, .x = 30, .y = 20, .dx = k.dx, .dy = -4});
        set_cell(30 + hit_view_x, 20 + hit_view_y, k.first);
        set_cell(31 + hit_view_x, 20 + hit_view_y, k.second);
        LibCall c = call(check_map_at, {0, image});
        EXPECT_EQ(word(0, projectile::dx), k.after_one);
        EXPECT_EQ(state(0), projectile_flying);
        expect_only(c, {record_bytes(0)});
        // The position has not changed, so both cells are probed again: in the first case 37 lets
        // -8 pass and 86 turns it to 8. The limit of one reflection therefore must not carry over
        // from one call to the next.
        call(check_map_at, {0, image});
        EXPECT_EQ(word(0, projectile::dx), k.after_two) << "the second slope, in the next call";
    }
}

// The probe begins at the hotspot's row, screen row 22, and ends at row 25. The landing place
// comes from the bomb's own cell: x is 30 + 10 + 1 = 41 and y is 24 plus the probe row. A floor in
// probe row 2 is map row 29 and gives y 26, so with this hotspot the landing row is three above
// the floor.
TEST_F(Hits, TheBombProbesFourRowsAndLiesWhereItsOwnCellSaysOnTheFirstFloor) {
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    hotspot(image, 2 * 18 + 4, 2);
    for (int32_t floor_row = 0; floor_row < 5; floor_row++) {
        SCOPED_TRACE(testing::Message() << "floor in probe row " << floor_row);
        guest_write32(shot_log_at, 0);
        fill_map(0);
        lay(0, {.type = 25, .x = 30, .y = 20, .dx = 8, .dy = 0});
        // The floor is under the second of the hotspot's two columns, so a probe of the first
        // column alone would miss it.
        set_cell(30 + 4 + 1 + hit_view_x, 20 + 2 + floor_row + hit_view_y, 1);
        call(check_map_at, {0, image});
        if (floor_row < 4) {
            EXPECT_EQ(state(0), projectile_cancelled);
            EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(
                                          init_bomb_at, {30 + hit_view_x + 1, 20 + hit_view_y + floor_row - 1})}));
        } else {
            EXPECT_EQ(state(0), projectile_flying) << "beyond the fourth row";
            EXPECT_EQ(weapon_calls(), std::vector<WeaponCall>{});
        }
    }
    // Rising, it passes the floor.
    guest_write32(shot_log_at, 0);
    // Every cell is a floor, so only the sign of dy can let the bomb through; the loop above shows
    // that a dy of 0 still lands.
    fill_map(1);
    lay(0, {.type = 25, .x = 30, .y = 20, .dx = 8, .dy = -1});
    call(check_map_at, {0, image});
    EXPECT_EQ(state(0), projectile_flying);
    EXPECT_EQ(weapon_calls(), std::vector<WeaponCall>{});
}

// Where type 25 is cancelled and handed to init_bomb, type 9 with lands set has both speeds
// cleared and keeps its flying state. The allowed range leaves out the call log, so no effect or
// sound may start either.
TEST_F(Hits, AnotherRollingTypeStopsOnAFloorAndFliesOn) {
    write8(type_rec(9) + projectile_type::lands, 1);
    const uint8_t image = read8(read32(type_rec(9) + projectile_type::frames));
    hotspot(image, 0, 1);
    lay(20, {.type = 9, .x = 30, .y = 20, .dx = 8, .dy = 4});
    set_cell(30 + hit_view_x, 20 + hit_view_y, 14);
    LibCall c = call(check_map_at, {20, image});
    EXPECT_EQ(state(20), projectile_flying);
    EXPECT_EQ(word(20, projectile::dx), 0);
    EXPECT_EQ(word(20, projectile::dy), 0);
    expect_only(c, {record_bytes(20)});
}

TEST_F(Hits, AnImageWithoutAHotspotNeverTouchesTheMap) {
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    hotspot(image, 0, 0);
    fill_map(57);
    lay(0, {.type = 25, .x = 30, .y = 20, .dy = 4});
    LibCall c = call(check_map_at, {0, image});
    expect_only(c, {});
}

// ---- check_collisions --------------------------------------------------------------------

TEST_F(Hits, TheGuardMapIsTestedBeforeTheBodyMap) {
    // The same bit is set in both rows, so the order alone decides the result. With the body read
    // first, the vulnerable target would take 2 damage, and init_hit with sound 5 would replace
    // init_miss with sound 6.
    target_rows(target_records_at, 3, column_bit(5), column_bit(5));
    shot(0, 0, 110 + 5, 25 + 3);
    LibCall c = collide(target_slot, 2, 0, shot_image);
    EXPECT_EQ(state(0), projectile_cancelled);
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(init_miss_at, {115, 28}),
                                                       weapon_call(play_sound_at, {6})}));
    EXPECT_EQ(slot_damage[target_slot], 0);
    expect_only(c, writes({record_bytes(0)}));
    expect_kept(c);
}

// The shot is cancelled in each case. A vulnerable target takes the shot's power, 2, as damage and
// start_anim is called; init_hit and sound 5 follow only if pending_animation is still -1
// afterwards. A target that is not vulnerable gets neither damage nor start_anim, but the miss
// effect and sound 6, as on a guard contact.
TEST_F(Hits, ABodyContactHurtsAVulnerableEnemyOnlyAndShowsTheEffectWithoutAPendingAnimation) {
    struct BodyCase {
        const char* what;
        bool vulnerable;
        int32_t pending;   // after start_anim
        int32_t damage;
        std::vector<WeaponCall> calls;
    };
    const BodyCase cases[] = {
        {"vulnerable", true, -1, 2,
         {weapon_call(start_anim_at, {0, int32_t(target_slot), 0}), weapon_call(init_hit_at, {115, 28}),
          weapon_call(play_sound_at, {5})}},
        {"vulnerable, an animation pending", true, 4, 2, {weapon_call(start_anim_at, {0, int32_t(target_slot), 0})}},
        {"not vulnerable", false, -1, 0, {weapon_call(init_miss_at, {115, 28}), weapon_call(play_sound_at, {6})}},
    };
    for (const BodyCase& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(shot_log_at, 0);
        slot_damage[target_slot] = 0;
        // The second case leaves 4 here, and the third makes no start_anim call that would
        // overwrite it, so each case has to begin from -1.
        pending_animation = -1;
        write32(anim_answer, uint32_t(k.pending));
        vulnerable(k.vulnerable);
        target_rows(target_records_at, 3, column_bit(5), 0);
        shot(0, 0, 115, 28);
        pf_number = 0;
        LibCall c = collide(target_slot, 2, 0, shot_image);
        EXPECT_EQ(state(0), projectile_cancelled);
        EXPECT_EQ(slot_damage[target_slot], k.damage);
        EXPECT_EQ(weapon_calls(), k.calls);
        expect_only(c, writes({record_bytes(0), entry_of(slot_damage, target_slot), bytes_of(pending_animation)}));
    }
}

// Each part takes away one condition: power 0 over full rows, then power 2 with a hotspot of width
// 0, then a run whose single column has a clear bit. The empty lists rule out a log entry as well
// as a change of state.
TEST_F(Hits, NoPowerOrNoHotspotOrNoBitMeansNoContact) {
    target_rows(target_records_at, 3, 0xFFFF, 0);
    shot(0, 0, 115, 28, 0);
    LibCall none = collide(target_slot, 2, 0, shot_image);
    expect_only(none, {}, "power 0");
    shot(0, 0, 115, 28);
    hotspot(shot_image, 0, 0);
    LibCall no_hotspot = collide(target_slot, 2, 0, shot_image);
    expect_only(no_hotspot, {}, "no hotspot");
    hotspot(shot_image, 0, 1);
    // This is 0xF7FF: the other fifteen columns are set, so a run read one column too far to
    // either side would make contact.
    target_rows(target_records_at, 3, uint16_t(~column_bit(5)), 0);
    LibCall miss = collide(target_slot, 2, 0, shot_image);
    expect_only(miss, {}, "the column's bit clear");
}

// The hit is at start + (width - 1) / 2 after the left end is cut. Columns -2 to 2 become start 1,
// width 2, so the hit is 1 + 0 = 1. A cut on the right does not move it: from column 16 with width
// 3 it is 16 + 1 = 17, outside the row, although only column 16 can touch.
TEST_F(Hits, TheRunIsClippedToColumnsOneToSixteenAndTheRowsZeroToThirteen) {
    struct ClipCase {
        const char* what;
        int32_t column, row;
        uint8_t width;
        bool contact;
        int32_t hit_column;
    };
    const ClipCase cases[] = {
        {"a run from -2 of width 5 is columns 1 and 2", -2, 0, 5, true, 1},
        {"a run ending at column 0", -4, 0, 5, false, 0},
        {"a run starting at column 17", 17, 0, 2, false, 0},
        {"a run from column 16", 16, 0, 3, true, 16 + 1},
        {"width 2: the hit at its first cell", 7, 0, 2, true, 7},
        {"width 3: the hit at its second cell", 7, 0, 3, true, 8},
        {"row 13", 7, 13, 1, true, 7},
        {"row 14", 7, 14, 1, false, 0},
        {"row -1", 7, -1, 1, false, 0},
    };
    for (const ClipCase& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(shot_log_at, 0);
        // Refilled for each case, since the first one cuts row 0 down to a single bit. The guard
        // words are cleared so that a contact can only come from the body row.
        for (int32_t r = 0; r < 14; r++) target_rows(target_records_at, r, 0xFFFF, 0);
        // Only the columns of the clipped run: 1 and 2 for the first case.
        if (k.column == -2) target_rows(target_records_at, 0, column_bit(2), 0);
        hotspot(shot_image, 0, k.width);
        shot(0, 0, 110 + k.column, 25 + k.row);
        collide(target_slot, 2, 0, shot_image);
        EXPECT_EQ(state(0), k.contact ? projectile_cancelled : projectile_flying);
        if (k.contact) {
            // The target is vulnerable, so call 0 is start_anim and the effect is call 1.
            // ASSERT_GE ends the test before that index is read from a shorter list.
            ASSERT_GE(weapon_calls().size(), 2u);
            EXPECT_EQ(weapon_calls()[1], weapon_call(init_hit_at, {110 + k.hit_column, 25 + k.row}));
        }
    }
}

// Screen column c is stored column 17 - c, so columns 3 and 4 read 14 and 13, and the run's stored
// start comes from its last cell. The effect is not mirrored: it stays at 40 + 3 = 43. hero_hit
// gets the shot's power, 3, after the effect and before sound 12.
TEST_F(Hits, TheHerosMapsAreReadMirroredWhenHeFacesLeftAndTheHitShownWhereItWas) {
    hero_facing = facing_left;
    // Stored column 17 - (3 + 1) = 13 for a run at screen columns 3 and 4 of his image.
    target_rows(hero_records_at, 2, uint16_t(column_bit(13) | column_bit(14)), 0);
    hotspot(shot_image, 0, 2);
    shot(10, 2, 40 + 3, 20 + 2, 3);
    const uint8_t image = read8(read32(type_rec(2) + projectile_type::frames));
    hotspot(image, 0, 2);
    LibCall c = collide(0, 0, 10, image);
    EXPECT_EQ(state(10), projectile_cancelled);
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(init_hit_at, {43, 22}), weapon_call(hero_hit_at, {3}),
                                                       weapon_call(play_sound_at, {12})}));
    expect_kept(c);
    // Facing right the same run reads stored columns 3 and 4: no contact.
    hero_facing = facing_right;
    shot(10, 2, 43, 22, 3);
    guest_write32(shot_log_at, 0);
    collide(0, 0, 10, image);
    EXPECT_EQ(state(10), projectile_flying);
}

// The shot is cancelled with the miss effect and sound 13 in all three cases. Reflection makes a
// second projectile of type 1 at the same cell: dx -12 and dy 3 become 12 and -3, gravity and
// power carry over, and life 0 means that age does not end it.
TEST_F(Hits, TheHerosGuardSendsAShotBackOnlyOnPlayfield61WithAShield) {
    struct ShieldCase {
        uint32_t playfield;
        uint16_t has_shield;
        bool reflected;
    };
    const uint8_t image = read8(read32(type_rec(2) + projectile_type::frames));
    install_doubles({{init_miss_at, logging_only<2>}, {play_sound_at, logging_only<1>},
                     {get_image_number_at, image_double}});
    for (const ShieldCase& k : {ShieldCase{61, 1, true}, ShieldCase{61, 0, false}, ShieldCase{60, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "playfield " << k.playfield << " shield " << k.has_shield);
        guest_write32(shot_log_at, 0);
        // The reflected projectile goes into the hero's records. Freeing 0 to 9 makes record 0 the
        // one it takes, and removes what the first case left there before the later cases expect
        // projectile_free.
        for (uint32_t i = 0; i < 10; i++) write8(rec(i) + projectile::state, projectile_free);
        // Cleared so that the copy can be seen: the reflection must fill the first two longs of
        // type 1 from the shot's type, the second of them being the +4 image list.
        write32(type_rec(1) + 0, 0);
        write32(type_rec(1) + 4, 0);
        pf_number = k.playfield;
        shield = k.has_shield;
        target_rows(hero_records_at, 2, 0, column_bit(3));
        hotspot(image, 0, 1);
        lay(10, {.type = 2, .x = 43, .y = 22, .dx = -12, .dy = 3, .gravity = 2, .power = 5});
        collide(0, 0, 10, image);
        EXPECT_EQ(state(10), projectile_cancelled);
        EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(init_miss_at, {43, 22}),
                                                           weapon_call(play_sound_at, {13})}));
        if (k.reflected) {
            EXPECT_EQ(read32(type_rec(1) + 0), read32(type_rec(2) + 0));
            EXPECT_EQ(read32(type_rec(1) + 4), read32(type_rec(2) + 4));
            EXPECT_EQ(byte(0, projectile::type), 1);
            EXPECT_EQ(state(0), projectile_flying);
            EXPECT_EQ(word(0, projectile::x), 43);
            EXPECT_EQ(word(0, projectile::dx), 12);
            EXPECT_EQ(word(0, projectile::dy), -3);
            EXPECT_EQ(byte(0, projectile::gravity), 2);
            EXPECT_EQ(byte(0, projectile::power), 5);
            EXPECT_EQ(byte(0, projectile::life), 0);
        } else {
            EXPECT_EQ(state(0), projectile_free);
        }
    }
}

// bomb_hit is the latch. At 0, the guard turns dx from 20 to -20 and sets it to 1; while it is 1,
// a guard contact writes nothing, so a bomb that still overlaps the guard is not turned back into
// it. It is kept outside the projectile's record and has to be cleared separately.
TEST_F(Hits, ABombBouncesOffAGuardOncePerThrow) {
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    hotspot(image, 0, 1);
    target_rows(target_records_at, 3, 0, column_bit(5));
    bomb_hit = 0;
    lay(0, {.type = 25, .x = 115, .y = 28, .dx = 20, .power = 1});
    collide(target_slot, 2, 0, image);
    EXPECT_EQ(word(0, projectile::dx), -20);
    EXPECT_EQ(bomb_hit, 1);
    EXPECT_EQ(state(0), projectile_flying);
    LibCall again = collide(target_slot, 2, 0, image);
    expect_only(again, {}, "the second guard contact");
}

// init_bomb_hit gets map cells, 115 + 10 = 125 and 28 + 5 = 33, where init_hit gets screen cells.
// The explosion and sound 8 need pending_animation at -1 for both kinds of target. Otherwise the
// bomb is cancelled silently and check_collisions itself sets bomb_state to 0.
TEST_F(Hits, ABombOnABodyExplodesUnlessAnEventAnimationIsPending) {
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    hotspot(image, 0, 1);
    target_rows(target_records_at, 3, column_bit(5), 0);
    struct BombCase {
        const char* what;
        uint8_t bits;       // the key's vulnerability byte
        int32_t pending;    // after start_anim, or before for an invulnerable enemy
        std::vector<WeaponCall> calls;
        uint8_t bomb_state_after;
    };
    const int32_t bx = 115 + hit_view_x, by = 28 + hit_view_y;
    const BombCase cases[] = {
        {"vulnerable", 0x02, -1,
         {weapon_call(start_anim_at, {0, int32_t(target_slot), 25}), weapon_call(init_bomb_hit_at, {bx, by, 1}),
          weapon_call(play_sound_at, {8})},
         1},
        {"vulnerable, start_anim sets one", 0x02, 7, {weapon_call(start_anim_at, {0, int32_t(target_slot), 25})}, 0},
        {"not vulnerable", 0x01, -1, {weapon_call(init_bomb_hit_at, {bx, by, 1}), weapon_call(play_sound_at, {8})}, 1},
        {"not vulnerable, one pending already", 0x01, 3, {}, 0},
    };
    for (const BombCase& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(shot_log_at, 0);
        vulnerability_bits[3] = k.bits;
        pf_number = 0;
        // An enemy that is not vulnerable gets no start_anim call, so its pending value must be in
        // place beforehand. For a vulnerable one the double supplies it during the call.
        pending_animation = k.bits == 0x01 ? k.pending : -1;
        write32(anim_answer, uint32_t(k.pending));
        bomb_state = 1;
        lay(0, {.type = 25, .x = 115, .y = 28, .dx = 20, .power = 1});
        collide(target_slot, 2, 0, image);
        EXPECT_EQ(state(0), projectile_cancelled);
        EXPECT_EQ(weapon_calls(), k.calls);
        EXPECT_EQ(bomb_state, k.bomb_state_after) << "the double of init_bomb_hit leaves it";
        EXPECT_EQ(slot_damage[target_slot], 0) << "the contact itself does no damage";
    }
}

// ---- check_projectiles ----------------------------------------------------------------------

TEST_F(Hits, ThePassTestsTheHerosShotsAgainstLiveEnemiesAndTheOthersAgainstTheHero) {
    // With both checks logged instead of run, the log shows the order of the pass: records in
    // rising order, and within a record the enemy slots in rising order before the map.
    install_doubles({{check_collisions_at, logging_only<4>}, {check_map_at, logging_only<2>}});
    // This also clears the target slot that SetUp made alive, leaving 4 and 9 as the only enemies
    // that may appear.
    for (uint32_t s = 0; s < 21; s++) slot_alive[s] = 0;
    slot_alive[0] = 1;
    slot_alive[4] = 1;
    slot_alive[9] = 1;
    slot_graphics[4] = 2;
    slot_graphics[9] = 3;
    lay(1, {.type = 0});                                   // hero side, walls: both enemies, then the map
    lay(2, {.type = 0, .on_screen = 0});                   // off screen: only the map
    lay(11, {.type = 2});                                  // enemy shot: the hero, the map
    lay(21, {.type = 9});                                  // class 2: the hero, no map
    lay(22, {.type = 26});                                 // class 3: nothing
    lay(23, {.type = 9, .state = projectile_waiting});     // not flying: nothing
    lay(3, {.type = 25, .frame = 1});                      // the bomb: its image wrapped to the first
    LibCall c = call(check_projectiles_at, {});
    const int32_t i0 = image_type(0), i2 = image_type(2), i9 = image_type(9), i25 = image_type(25);
    EXPECT_EQ(weapon_calls(),
              (std::vector<WeaponCall>{
                  weapon_call(check_collisions_at, {4, 2, 1, i0}), weapon_call(check_collisions_at, {9, 3, 1, i0}),
                  weapon_call(check_map_at, {1, i0}), weapon_call(check_map_at, {2, i0}),
                  weapon_call(check_collisions_at, {4, 2, 3, i25}), weapon_call(check_collisions_at, {9, 3, 3, i25}),
                  weapon_call(check_map_at, {3, i25}), weapon_call(check_collisions_at, {0, 0, 11, i2}),
                  weapon_call(check_map_at, {11, i2}), weapon_call(check_collisions_at, {0, 0, 21, i9})}));
    // update_projectiles can leave frame one past the list's end, here 1 for a list of one image.
    // The pass must wrap it before reading an image, and writes the 0 back to the record.
    EXPECT_EQ(byte(3, projectile::frame), 0);
    expect_only(c, writes({{rec(3) + projectile::frame, rec(3) + projectile::frame + 1}}));
    expect_kept(c);
}

}  // namespace
