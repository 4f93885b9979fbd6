// check_enemy_combat with its kind handlers.
#include "game/combat/enemy_combat.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace cd = combat_definition;

bool walk_range_logged[21];
bool charge_spread_logged[21];

namespace {

// The values kept for the slot at work (offsets from A6).
FRAME_LOCAL(kept_hero_x, -4, i32)
FRAME_LOCAL(kept_hero_y, -8, i32)
FRAME_LOCAL(kept_no_combat, -12, i32)
// The shooter's shot: start point, aim distances in eighths, frames, speeds.
FRAME_LOCAL(shot_x, -16, i32)
FRAME_LOCAL(shot_y, -20, i32)
FRAME_LOCAL(aim_dx, -24, i32)
FRAME_LOCAL(aim_dy, -28, i32)
FRAME_LOCAL(frames_n, -32, i32)
FRAME_LOCAL(shot_vy, -36, i32)
FRAME_LOCAL(shot_vx, -40, i32)
constexpr int32_t frame_size = -40;

constexpr uint16_t kept_registers = reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;

// A2 = the slot's definition, A4 = its sprite_info, D7 = the slot.
int32_t word_of(uint32_t offset) { return read16_signed(A2 + offset); }
void put_word(uint32_t offset, int32_t value) { write16(A2 + offset, uint16_t(value)); }
uint32_t byte_of(uint32_t offset) { return read8(A2 + offset); }
uint32_t direction() { return read32(A4 + sprite_info::direction); }
uint32_t facing() { return word_of(cd::facing); }
bool alternate_running() { return read8(A4 + sprite_info::alt_running) != 0; }
bool hero_airborne() { return hero_jumping != 0 || hero_falling != 0; }
int32_t hero_x() { return pf_x + slot_x[0]; }
uint16_t hero_y() { return uint16_t(pf_y + slot_y[0] + 14); }
bool damage_above(uint32_t offset) { return slot_damage[D7] > word_of(offset); }
// A timer word above 0 is counted down: true; 0 or less: false.
bool counted_down(uint32_t offset) {
    if (word_of(offset) <= 0) return false;
    put_word(offset, word_of(offset) - 1);
    return true;
}
void face_hero() { put_word(cd::facing, hero_x() >= slot_x[D7] ? int32_t(facing_right) : int32_t(facing_left)); }
// The hero more than `margin` cells behind the enemy's back.
bool hero_behind(int32_t margin) {
    int32_t hx = hero_x(), sx = slot_x[D7];
    return (facing() == facing_left && hx - margin > sx) || (facing() == facing_right && hx + margin < sx);
}
// A once-only enemy (1 or 2) counts for the experience.
bool gives_experience() {
    uint32_t once = byte_of(sprite_definition::once_only);
    return once == 1 || once == 2;
}

// The hero's place and flash kept over the handler of a slot, which may move
// them for its tests.
void keep_hero() {
    kept_hero_x = slot_x[0];
    kept_hero_y = slot_y[0];
    kept_no_combat = no_combat;
}
void put_hero_back() {
    slot_x[0] = kept_hero_x;
    slot_y[0] = kept_hero_y;
    no_combat = uint8_t(kept_no_combat);
}

// The ambusher's attack begun: state 3, its count from 0, its blow armed.
void start_attack() {
    combat_state[D7] = 3;
    put_word(cd::count, 0);
    slot_hit_power[D7] = 1;
}

// The eighths carried in timer_2 plus the ambusher's speed, widened.
uint32_t carried_eighths() { return sign_extend16(uint16_t(read16(A2 + cd::timer_2) + read16(A2 + 146))); }
void move_by_step() {
    int32_t step = word_of(cd::step);
    if (facing() == facing_left) step = -step;
    uint32_t position = slot_position[D7];
    write32(position + sprite_position::map_x, read32(position + sprite_position::map_x) + uint32_t(step));
    slot_x[D7] = slot_x[D7] + step;
}
void move_vertically(int32_t step) {
    uint32_t position = slot_position[D7];
    write32(position + sprite_position::map_y, read32(position + sprite_position::map_y) + uint32_t(step));
    slot_y[D7] = slot_y[D7] + step;
}
// The bound word `bound` of the ambusher's vertical follow (+98 the lower,
// +94 the upper): from its own place (y + 7) when its attack mode is set,
// else a height of the playfield.
int32_t follow_bound(uint32_t bound) {
    return byte_of(cd::attack_mode) != 0 ? slot_y[D7] + 7 + word_of(bound) : word_of(bound);
}

// The charge target, r (0 to +150) cells beyond the reach +148.
void put_charge_target(uint32_t r) {
    if (facing() == facing_right)
        put_word(cd::target_x, slot_x[D7] + word_of(148) + int32_t(r));
    else
        put_word(cd::target_x, slot_x[D7] - (word_of(148) + int32_t(r)));
}

}  // namespace

// callee(slot); `after` counts the block after the call.
#define CALL_FOR_SLOT(callee, after) \
    push_args({D7});                 \
    CALL(callee);                    \
    COUNT(after);                    \
    A7 += 4

// set_alternate_macro(slot, macro, repeat, direction, delay), then
// do_alternate_macro(slot), the three values words of the definition.
#define PLAY_MACRO(macro, repeat, delay, dir)                                             \
    COUNT(6);                                                                             \
    push_args({D7, uint32_t(word_of(macro)), uint32_t(word_of(repeat)), (dir),            \
               uint32_t(word_of(delay))});                                                \
    CALL(set_alternate_macro);                                                            \
    COUNT(3);                                                                             \
    A7 += 20;                                                                             \
    CALL_FOR_SLOT(do_alternate_macro, 1);

// The aimed shot's vertical speed held at `limit` (the speed word +116 or
// its negative); in the scaled aim mode the horizontal speed is first scaled
// by limit / shot_vy (lib_mul32, lib_sdiv32).
#define CLAMP_SHOT_VY(limit, clamped)                   \
    COUNT(2);                                           \
    if (word_of(118) != scaled_aim_mode) goto clamped; \
    COUNT(2);                                           \
    D0 = uint32_t(int32_t(shot_vx));                    \
    D1 = uint32_t(limit);                               \
    CALL(lib_mul32);                                    \
    COUNT(1);                                           \
    D1 = uint32_t(int32_t(shot_vy));                    \
    CALL(lib_sdiv32);                                   \
    COUNT(1);                                           \
    shot_vx = int32_t(D0);                              \
  clamped:                                              \
    COUNT(1);                                           \
    shot_vy = (limit)

// The shooter's animations: aiming and firing (state 2), after the shot
// (3), resting (4).
#define PLAY_SHOOTER_FIRING() PLAY_MACRO(134, 146, 140, facing())
#define PLAY_SHOOTER_RELOAD() PLAY_MACRO(136, 148, 142, facing())
#define PLAY_SHOOTER_REST() PLAY_MACRO(138, 150, 144, facing())
// The ambusher's: the approach (state 2), its two attacks (3), the retreat (4).
#define PLAY_AMBUSHER_APPROACH() PLAY_MACRO(116, 120, 118, facing())
#define PLAY_AMBUSHER_ATTACK_A() PLAY_MACRO(124, 128, 126, facing())
#define PLAY_AMBUSHER_ATTACK_B() PLAY_MACRO(130, 134, 132, facing())
#define PLAY_AMBUSHER_RETREAT() PLAY_MACRO(140, 144, 142, facing())

// The ambusher's step without the move: combat_step = t / 8 (DIVS.W),
// combat_timer_2 = t mod 8 with the sign of t.
#define TAKE_STEP()                                        \
    COUNT(6);                                              \
    D0 = carried_eighths();                                \
    put_word(cd::step, int32_t(D0) / 8);                   \
    D1 = 8;                                                \
    CALL(lib_smod32);                                      \
    COUNT(1);                                              \
    put_word(cd::timer_2, int32_t(D0));

// The charge target after randomize: r = random_seed mod (+150 + 1); a
// spread of -1 would divide by zero and takes r = 0.
#define CHARGE_TARGET()                                                                     \
    COUNT(4);                                                                               \
    D1 = sign_extend16(uint16_t(read16(A2 + 150) + 1));                                     \
    D0 = 0;                                                                                 \
    if (D1 == 0) {                                                                          \
        if (log_first_time(charge_spread_logged[D7]))                                       \
            log_message(1, "sprite slot %u has a charge spread of -1: charge offset 0", D7); \
        goto QV_CAT_(spread_, __LINE__);                                                    \
    }                                                                                       \
    COUNT(1);                                                                               \
    D0 = uint32_t(random_seed);                                                             \
    CALL(lib_umod32);                                                                       \
    QV_CAT_(spread_, __LINE__) : COUNT(3);                                                  \
    put_charge_target(D0);

// slot_knockback = -1 (facing left) or +1 times the word +122 (MULS through lib_mul32).
#define ARM_KNOCKBACK(dir)                     \
    COUNT(4);                                  \
    D0 = (dir) == facing_left ? uint32_t(-1) : 1u; \
    D1 = word_of(122);                         \
    CALL(lib_mul32);                           \
    COUNT(1);                                  \
    slot_knockback[D7] = int32_t(D0);

#define KILL_AND_END(kill)  \
    COUNT(2);               \
    CALL_FOR_SLOT(kill, 2); \
    goto end_of_slot;

// A handler's first test: damage above the word `threshold` kills the
// enemy; else on at `alive`.
#define DIE_ABOVE(threshold, alive)                  \
    COUNT(3);                                        \
    if (!damage_above(threshold)) goto alive;        \
    KILL_AND_END(kill_sprite)

// The slot's restart test, then on at `done`.
#define RESTART(done)                    \
    COUNT(2);                            \
    CALL_FOR_SLOT(check_for_restart, 1); \
    goto done;

// mark_experience for a once-only enemy, then on at `done`.
#define MARK_EXPERIENCE(done)                            \
    if (!gives_experience()) goto done;                  \
    COUNT(2);                                            \
    push_args({byte_of(sprite_definition::experience)}); \
    CALL(mark_experience);                               \
    COUNT(1);                                            \
    A7 += 4;

// The hero's point in a box of the definition: D0.
#define HERO_IN_BOX(box, mode, dir)                           \
    COUNT(5);                                                 \
    push_args({A2 + (box), byte_of(mode), D7, (dir)});        \
    CALL(check_combat_box);                                   \
    COUNT(1);                                                 \
    A7 += 16;

// Back to state 0, ending an alternate macro that runs.
#define ABANDON()                                   \
    COUNT(2);                                       \
    if (!alternate_running()) goto QV_CAT_(abandoned_, __LINE__); \
    COUNT(2);                                       \
    CALL_FOR_SLOT(end_alternate_macro, 1);          \
    QV_CAT_(abandoned_, __LINE__) : COUNT(1);       \
    combat_state[D7] = 0;

#define QV_CAT2_(a, b) a##b
#define QV_CAT_(a, b) QV_CAT2_(a, b)

// The ambusher's withdraw: the retreat (state 4) or the restart.
#define WITHDRAW(done)                                      \
    COUNT(2);                                               \
    if (word_of(138) <= 0) goto QV_CAT_(restart_, __LINE__); \
    COUNT(1);                                               \
    combat_state[D7] = 4;                                   \
    PLAY_AMBUSHER_RETREAT();                                \
    goto done;                                              \
    QV_CAT_(restart_, __LINE__) :                           \
    RESTART(done)

// D7 = the slot, A2 = its definition, A3 = the handler's parameters
// (definition +108), A4 = its sprite_info; D6 and D5 hold a handler's
// values across its calls.
ROUTINE(check_enemy_combat)
    COUNT(5);
    link_a6(frame_size);
    save_registers(kept_registers);
    if (combat_freeze == 0) goto slots_start;
    COUNT(1);
    combat_freeze = uint8_t(combat_freeze - 1);
  slots_start:
    COUNT(1);
    D7 = 1;
  LOOP(slots);
    COUNT(4);
    A2 = sprite_defs + sprite_definition::size * (D7 - 1);
    if (slot_killed_quiet[D7] == 0) goto alive_test;
    COUNT(2);
    if (byte_of(cd::drop_kind) == 0) goto fate;
    COUNT(4);
    push_args({byte_of(cd::drop_kind), uint32_t(slot_x[D7]), uint32_t(slot_y[D7])});
    CALL(leave_item);
    COUNT(1);
    A7 += 12;
  fate:
    COUNT(2);
    if (byte_of(sprite_definition::once_only) != comes_back) goto once_only;
    COUNT(2);
    CALL_FOR_SLOT(check_for_restart, 2);
    goto settled;
  once_only:
    COUNT(2);
    MARK_EXPERIENCE(settled);
  settled:
    COUNT(1);
    slot_killed_quiet[D7] = 0;
  alive_test:
    COUNT(2);
    if (slot_alive[D7] == 0) goto next;
    COUNT(8);
    A3 = A2 + cd::parameters;
    A4 = slot_info[D7];
    keep_hero();
    D0 = byte_of(cd::kind) - 1;
    if (int32_t(D0) < 0 || D0 >= combat_kinds) goto end_of_slot;
    COUNT(3);
    JUMP(combat_kind_base + read16_signed(combat_kind_table_at + 2 * D0));

    // ---- shooter --------------------------------------------------------------------
  LABEL(shooter, shooter_at);
    DIE_ABOVE(132, shooter_watch);
  shooter_watch:
    HERO_IN_BOX(cd::combat_box, cd::box_mode, direction());
    COUNT(2);
    D6 = D0;
    if (word_of(118) != keep_distance_mode) goto shooter_normal;
    COUNT(8);
    {
        int32_t d = hero_x() - slot_x[D7];
        int32_t m = word_of(112);
        bool near = d < 0 ? d > int32_t(int16_t(5 - m)) : d < int32_t(int16_t(m - 5));
        D5 = near ? 1 : 0;
    }
    if (D6 != 0 && D5 == 0) goto shooter_enter;
    COUNT(2);
    if (combat_state[D7] == 0) goto shooter_dispatch;
    ABANDON();
    goto shooter_dispatch;
  shooter_normal:
    COUNT(2);
    if (D6 != 0) goto shooter_enter;
    COUNT(3);
    if (combat_state[D7] == 0 || hero_airborne()) goto shooter_dispatch;
    ABANDON();
    goto shooter_dispatch;
  shooter_enter:
    COUNT(2);
    if (combat_state[D7] != 0) goto shooter_dispatch;
    COUNT(4);
    combat_state[D7] = 1;
    put_word(cd::count, 0);
    put_word(cd::timer, word_of(126));
    put_word(cd::timer_2, 0);
  shooter_dispatch:
    COUNT(4);
    D0 = combat_state[D7];
    if (D0 >= combat_states) goto end_of_slot;
    COUNT(3);
    JUMP(shooter_state_base + read16_signed(shooter_state_table_at + 2 * D0));

  LABEL(shooter_alert, shooter_alert_at);
    COUNT(3);
    if (counted_down(cd::timer)) goto end_of_slot;
    COUNT(6);
    face_hero();
    combat_state[D7] = 2;
    put_word(cd::count, word_of(110));
    put_word(cd::timer, word_of(128));
    put_word(cd::timer_2, word_of(130));
    PLAY_SHOOTER_FIRING();
    goto end_of_slot;

  LABEL(shooter_firing, shooter_firing_at);
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    COUNT(10);
    {
        int32_t m = word_of(112);
        shot_x = facing() == facing_left ? slot_x[D7] + (10 - m) : slot_x[D7] + m;
        shot_y = slot_y[D7] + word_of(114);
    }
    if (word_of(118) >= scaled_aim_mode) goto aimed_shot;
    COUNT(6);
    shot_vx = facing() == facing_left ? -word_of(116) : word_of(116);
    shot_vy = -word_of(118);
    goto fire;
  aimed_shot:
    COUNT(8);
    aim_dx = int32_t(uint32_t(pf_x + slot_x[0] + 5 - int32_t(shot_x)) << 3);
    aim_dy = int32_t(uint32_t(pf_y + slot_y[0] + 6 - int32_t(shot_y)) << 3);
    if (word_of(116) > 0) goto aimed_frames;
    COUNT(1);
    combat_state[D7] = 0;
    goto shot_fired;
  aimed_frames:
    COUNT(4);
    D0 = uint32_t(int32_t(aim_dx) > 0 ? int32_t(aim_dx) : -int32_t(aim_dx));
    D1 = word_of(116);
    CALL(lib_sdiv32);
    COUNT(4);
    if (D0 == 0) D0 = 1;
    frames_n = int32_t(D0);
    D0 = uint32_t(int32_t(aim_dy));
    D1 = uint32_t(int32_t(frames_n));
    CALL(lib_sdiv32);
    COUNT(4);
    shot_vy = int32_t(D0);
    D0 = word_of(120);
    D1 = uint32_t(int32_t(frames_n) + 1);
    CALL(lib_mul32);
    COUNT(1);
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(4);
    shot_vy = int32_t(shot_vy) - int32_t(D0);
    shot_vx = word_of(116);
    if (int32_t(shot_vy) <= int32_t(shot_vx)) goto low_clamp;
    CLAMP_SHOT_VY(word_of(116), high_clamped);
  low_clamp:
    COUNT(2);
    if (int32_t(shot_vy) >= -int32_t(shot_vx)) goto aimed_direction;
    CLAMP_SHOT_VY(-word_of(116), low_clamped);
  aimed_direction:
    COUNT(3);
    if (facing() == facing_left) shot_vx = -int32_t(shot_vx);
  fire:
    COUNT(12);
    push_args({slot_graphics[D7] + 1, uint32_t(int32_t(shot_x)), uint32_t(int32_t(shot_y)), uint32_t(int32_t(shot_vx)),
               uint32_t(int32_t(shot_vy)), uint32_t(word_of(120)), 1, 0, 0, uint32_t(word_of(122)),
               uint32_t(word_of(124))});
    CALL(init_projectile);
    COUNT(1);
    A7 += 44;
  shot_fired:
    COUNT(2);
    if (combat_state[D7] != 2) goto end_of_slot;
    PLAY_SHOOTER_RELOAD();
    COUNT(6);
    combat_state[D7] = 3;
    put_word(cd::count, word_of(cd::count) - 1);
    put_word(cd::timer, word_of(cd::count) > 0 ? word_of(128) : 0);
    goto end_of_slot;

  LABEL(shooter_reloading, shooter_reloading_at);
    COUNT(3);
    if (counted_down(cd::timer)) goto end_of_slot;
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    COUNT(2);
    if (word_of(cd::count) <= 0) goto shooter_rest;
    COUNT(1);
    combat_state[D7] = 2;
    PLAY_SHOOTER_FIRING();
    goto end_of_slot;
  shooter_rest:
    COUNT(2);
    combat_state[D7] = 4;
    put_word(cd::timer_2, word_of(130));
    PLAY_SHOOTER_REST();
    goto end_of_slot;

  LABEL(shooter_resting, shooter_resting_at);
    COUNT(3);
    if (counted_down(cd::timer_2)) goto end_of_slot;
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    COUNT(4);
    face_hero();
    combat_state[D7] = 2;
    put_word(cd::count, word_of(110));
    PLAY_SHOOTER_FIRING();
    goto end_of_slot;

    // ---- melee ----------------------------------------------------------------------
  LABEL(melee, melee_at);
    DIE_ABOVE(114, melee_watch);
  melee_watch:
    HERO_IN_BOX(cd::combat_box, cd::box_mode, direction());
    COUNT(2);
    if (D0 == 0) goto melee_outside;
    COUNT(2);
    if (combat_state[D7] != 0) goto melee_states;
    COUNT(2);
    combat_state[D7] = 1;
    put_word(cd::timer, word_of(110));
    goto melee_states;
  melee_outside:
    COUNT(3);
    if (combat_state[D7] == 0 || hero_airborne()) goto melee_states;
    CALL(randomize);
    COUNT(5);
    D1 = read16_signed(A4 + sprite_info::type_fields + 2) - read16_signed(A4 + sprite_info::type_fields);
    D0 = 0;
    if (D1 != 0) goto melee_roll;
    COUNT(1);
    if (log_first_time(walk_range_logged[D7]))
        log_message(1, "sprite slot %u has a walk range of equal bounds: target the lower bound", D7);
    goto melee_target;
  melee_roll:
    COUNT(1);
    D0 = uint32_t(random_seed);
    CALL(lib_umod32);
  melee_target:
    COUNT(3);
    push_args({D7, D0 + read16_signed(A4 + sprite_info::type_fields)});
    CALL(set_walker);
    COUNT(1);
    A7 += 8;
    ABANDON();
  melee_states:
    COUNT(3);
    if (combat_state[D7] == 2) goto melee_attacking;
    COUNT(2);
    if (combat_state[D7] != 1) goto end_of_slot;
    COUNT(3);
    if (counted_down(cd::timer)) goto end_of_slot;
    COUNT(3);
    face_hero();
    combat_state[D7] = 2;
    D6 = 0;   // the walk target only
  melee_aim:
    COUNT(6);
    push_args({byte_of(cd::box_mode), uint32_t(word_of(facing() == facing_left ? cd::combat_box : cd::combat_box + 4)),
               uint32_t(slot_x[D7]), facing()});
    CALL(get_abs_x);
    COUNT(3);
    A7 += 16;
    push_args({D7, D0});
    CALL(set_walker);
    COUNT(2);
    A7 += 8;
    if (D6 == 1) goto melee_strike_test;
    goto end_of_slot;
  melee_attacking:
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    COUNT(3);
    slot_hit_power[D7] = 0;
    if (word_of(cd::timer) <= 0) goto melee_approach;
    COUNT(6);
    put_word(cd::timer, word_of(cd::timer) - 1);
    D5 = facing() == facing_left ? 1u : uint32_t(-1);
    D6 = (slot_x[D7] == int32_t(slot_screen_x[D7]) && slot_y[D7] == int32_t(slot_screen_y[D7])) ? 1 : 2;
  LOOP(back_off);
    COUNT(2);
    push_args({D7, D5, 1});
    CALL(move_1_block);
    COUNT(3);
    A7 += 12;
    D6 -= 1;
    if (D6 != 0) AGAIN(back_off);
    COUNT(8);
    if (slot_x[D7] == int32_t(slot_screen_x[D7]) && slot_y[D7] == int32_t(slot_screen_y[D7]) &&
        !alternate_running() && word_of(cd::timer) > 0)
        put_word(cd::timer, 1);
    goto end_of_slot;
  melee_approach:
    COUNT(2);
    face_hero();
    D6 = 1;   // the walk target is followed by the attack box test
    goto melee_aim;
  melee_strike_test:
    HERO_IN_BOX(cd::attack_box, cd::attack_mode, facing());
    COUNT(2);
    if (D0 == 0) goto end_of_slot;
    COUNT(6);
    slot_hit_power[D7] = uint8_t(byte_of(109));
    ARM_KNOCKBACK(facing());
    COUNT(1);
    put_word(cd::timer, word_of(112));
    PLAY_MACRO(116, 120, 118, facing());
    goto end_of_slot;

    // ---- ambusher -------------------------------------------------------------------
  LABEL(ambusher, ambusher_at);
    DIE_ABOVE(112, ambusher_freeze);
  ambusher_freeze:
    COUNT(2);
    if (combat_freeze == 0) goto ambusher_dispatch;
    COUNT(1);
    slot_hit_power[D7] = 0;
    goto end_of_slot;
  ambusher_dispatch:
    COUNT(4);
    D0 = combat_state[D7];
    if (D0 >= combat_states) goto end_of_slot;
    COUNT(3);
    JUMP(ambusher_state_base + read16_signed(ambusher_state_table_at + 2 * D0));

  LABEL(ambusher_start, ambusher_start_at);
    COUNT(3);
    put_word(cd::count, word_of(108));
    combat_state[D7] = 1;
    goto end_of_slot;

  LABEL(ambusher_waiting, ambusher_waiting_at);
    COUNT(2);
    if (word_of(110) <= 0) goto ambusher_count;
    HERO_IN_BOX(cd::combat_box, cd::box_mode, read8(A4 + sprite_info::alt_running));
    COUNT(2);
    if (D0 != 0) goto ambusher_count;
    COUNT(2);
    if (hero_airborne()) goto ambusher_emerge_test;
    COUNT(1);
    put_word(cd::count, word_of(108));
    goto ambusher_emerge_test;
  ambusher_count:
    COUNT(4);
    counted_down(cd::count);
    if (word_of(cd::count) == 0) combat_state[D7] = 2;
  ambusher_emerge_test:
    COUNT(2);
    if (combat_state[D7] != 2) goto end_of_slot;
    COUNT(5);
    put_word(cd::hero_y, hero_y());
    face_hero();
    put_word(cd::timer, word_of(136));
    put_word(cd::timer_2, 0);
    PLAY_AMBUSHER_APPROACH();
    COUNT(2);
    if (word_of(122) != 0) goto end_of_slot;
    COUNT(1);
    slot_hit_power[D7] = 1;
    goto end_of_slot;

  LABEL(ambusher_approach, ambusher_approach_at);
    COUNT(2);
    if (no_combat == 0) goto ambusher_approach_mode;
    WITHDRAW(ambusher_approach_mode);
  ambusher_approach_mode:
    COUNT(3);
    if (word_of(114) >= 2) goto ambusher_chase;
    COUNT(2);
    if (word_of(114) != 1) goto end_of_slot;
    COUNT(2);
    if (word_of(122) == 0) goto ambusher_wait_out;
    HERO_IN_BOX(cd::attack_box, cd::attack_mode, facing());
    COUNT(2);
    if (D0 == 0) goto ambusher_wait_out;
    COUNT(4);
    start_attack();
    if (word_of(122) != 1) goto ambusher_wait_charge;
    CALL(randomize);
    COUNT(3);
    if (word_of(130) != 0 && (random_seed & 1) == 0) goto ambusher_play_b;
    goto ambusher_play_a;
  ambusher_wait_charge:
    CALL(randomize);
    CHARGE_TARGET();
    goto ambusher_play_b;
  ambusher_wait_out:
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    WITHDRAW(end_of_slot);

  ambusher_chase:
    HERO_IN_BOX(cd::attack_box, cd::attack_mode, facing());
    COUNT(2);
    if (D0 == 0) goto ambusher_follow;
    COUNT(2);
    if (word_of(122) > 0) goto ambusher_chase_attack;
    WITHDRAW(end_of_slot);
  ambusher_chase_attack:
    COUNT(4);
    start_attack();
    if (word_of(122) != 1) goto ambusher_chase_charge;
    CALL(randomize);
    COUNT(2);
    if (word_of(130) == 0) goto ambusher_play_a;
    COUNT(2);
    D0 = uint32_t(random_seed);
    D1 = 100;
    CALL(lib_umod32);
    COUNT(2);
    if (D0 >= 50) goto ambusher_play_b;
  ambusher_play_a:
    PLAY_AMBUSHER_ATTACK_A();
    goto end_of_slot;
  ambusher_chase_charge:
    COUNT(6);
    TAKE_STEP();
    COUNT(2);
    move_by_step();
    CALL(randomize);
    CHARGE_TARGET();
  ambusher_play_b:
    PLAY_AMBUSHER_ATTACK_B();
    goto end_of_slot;

  ambusher_follow:
    COUNT(10);
    {
        int32_t hx = hero_x(), sx = slot_x[D7];
        bool far = hx - 32 > sx || hx + 32 < sx;
        if (!(far && hero_behind(0))) goto ambusher_keep_going;
    }
    COUNT(1);
    face_hero();
    PLAY_AMBUSHER_APPROACH();
  ambusher_keep_going:
    COUNT(2);
    if (alternate_running()) goto ambusher_step;
    PLAY_AMBUSHER_APPROACH();
  ambusher_step:
    COUNT(8);
    TAKE_STEP();
    COUNT(2);
    move_by_step();
    if (!hero_airborne()) put_word(cd::hero_y, hero_y());
    if (word_of(cd::hero_y) <= follow_bound(98)) goto ambusher_up;
    move_vertically(word_of(cd::step));
    COUNT(2);
    if (word_of(114) != 3) goto end_of_slot;
    PLAY_AMBUSHER_APPROACH();
    goto end_of_slot;
  ambusher_up:
    COUNT(6);
    if (word_of(cd::hero_y) < follow_bound(94)) move_vertically(-word_of(cd::step));
    goto end_of_slot;

  LABEL(ambusher_attack, ambusher_attack_at);
    COUNT(2);
    if (word_of(122) != 1) goto ambusher_charge;
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    COUNT(2);
    if (word_of(cd::timer) > 0) goto ambusher_back;
    WITHDRAW(end_of_slot);
  ambusher_charge:
    TAKE_STEP();
    HERO_IN_BOX(cd::attack_box, cd::attack_mode, facing());
    COUNT(2);
    if (D0 != 0) goto ambusher_charge_animate;
    COUNT(3);
    put_word(cd::count, 0);
    if (word_of(cd::timer) != 0) goto ambusher_rise;
    WITHDRAW(end_of_slot);
  ambusher_rise:
    COUNT(10);
    if (word_of(cd::step) < slot_y[D7] && hero_behind(9)) move_vertically(-word_of(cd::step));
  ambusher_charge_animate:
    COUNT(2);
    if (alternate_running()) goto ambusher_charge_move;
    COUNT(2);
    if (word_of(cd::count) != 0) goto ambusher_charge_b;
    PLAY_AMBUSHER_ATTACK_A();
    COUNT(1);
    put_word(cd::count, 1);
    goto ambusher_charge_move;
  ambusher_charge_b:
    PLAY_AMBUSHER_ATTACK_B();
    COUNT(1);
    put_word(cd::count, 0);
  ambusher_charge_move:
    COUNT(10);
    move_by_step();
    if (word_of(cd::timer) <= 0) goto end_of_slot;
    {
        int32_t target = word_of(cd::target_x);
        bool passed = (facing() == facing_right && target < slot_x[D7]) || (facing() == facing_left && target > slot_x[D7]);
        if (!passed) goto end_of_slot;
    }
  ambusher_back:
    COUNT(6);
    combat_state[D7] = 2;
    put_word(cd::timer, word_of(cd::timer) - 1);
    put_word(cd::hero_y, hero_y());
    face_hero();
    PLAY_AMBUSHER_APPROACH();
    goto end_of_slot;

  LABEL(ambusher_retreat, ambusher_retreat_at);
    COUNT(2);
    if (word_of(138) != 1) goto ambusher_run_away;
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    RESTART(end_of_slot);
  ambusher_run_away:
    COUNT(2);
    if (word_of(138) < 2) goto end_of_slot;
    COUNT(2);
    if (alternate_running()) goto ambusher_run_step;
    PLAY_AMBUSHER_RETREAT();
  ambusher_run_step:
    COUNT(6);
    TAKE_STEP();
    COUNT(2);
    move_by_step();
    if (slot_x[D7] >= pf_x - 9 && slot_x[D7] <= pf_x + 87) goto end_of_slot;
    RESTART(end_of_slot);

    // ---- striker --------------------------------------------------------------------
  LABEL(striker, striker_at);
    DIE_ABOVE(114, striker_watch);
  striker_watch:
    HERO_IN_BOX(cd::combat_box, cd::box_mode, direction());
    COUNT(2);
    if (D0 != 0) goto striker_in_box;
    COUNT(2);
    put_word(cd::timer, word_of(110));
    slot_hit_power[D7] = 0;
    goto end_of_slot;
  striker_in_box:
    COUNT(3);
    if (counted_down(cd::timer)) goto end_of_slot;
    COUNT(2);
    if (alternate_running()) goto end_of_slot;
    PLAY_MACRO(116, 120, 118, direction());
    COUNT(6);
    put_word(cd::timer, word_of(112));
    ARM_KNOCKBACK(direction());
    COUNT(1);
    slot_hit_power[D7] = uint8_t(byte_of(109));
    goto end_of_slot;

    // ---- the enemies that only die -----------------------------------------------
  LABEL(quiet_kill, quiet_kill_at);
    COUNT(3);
    if (!damage_above(108)) goto end_of_slot;
    KILL_AND_END(kill_sprite_noflash);

  LABEL(flash_kill, flash_kill_at);
    COUNT(3);
    if (!damage_above(108)) goto end_of_slot;
    COUNT(2);
    CALL_FOR_SLOT(kill_sprite, 3);
    MARK_EXPERIENCE(give_back);
  give_back:
    COUNT(3);
    D6 = read32(slot_position[D7] + sprite_position::map_x);
    D5 = read32(slot_position[D7] + sprite_position::map_y);
    if (word_of(110) != 0) goto give_back_columns;
    COUNT(2);
    push_args({D6 - 9, D5 - 1, 18, riding_paths + 18 * D7});
    CALL(restore_sprite_blocks);
    COUNT(2);
    A7 += 16;
    goto end_of_slot;
  give_back_columns:
    COUNT(2);
    push_args({D6 - 2, D5 - 13, 14, riding_paths + 18 * D7});
    CALL(restore_vert_blocks);
    COUNT(3);
    A7 += 16;
    push_args({D6 + 2, D5 - 13, 14, riding_paths_b + 18 * D7});
    CALL(restore_vert_blocks);
    COUNT(1);
    A7 += 16;

  LABEL(end_of_slot, end_of_combat_slot_at);
    COUNT(4);
    put_hero_back();
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    COUNT(3);
    restore_registers(kept_registers);
    unlink_a6();
    RTS();
END_ROUTINE(check_enemy_combat)
