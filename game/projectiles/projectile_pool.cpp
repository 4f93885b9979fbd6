// The type table and the pool: placing them at start-up, creating one
// projectile in the first free record of its class's range, the playfield's
// own projectiles and limits, cancelling every flying projectile, and asking
// whether a shot of a type flies on the hero's side.
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"
#include "runtime/machine/log.h"

// These start false so that the first fault of each kind is logged. The type flag is the one used
// below, in init_projectile.
bool bad_projectile_type_logged = false;
bool bad_projectile_image_logged = false;
bool bad_shooter_logged = false;

namespace {

constexpr uint32_t pool_mask = reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;
constexpr uint32_t types_offset = 0;
// The pool follows directly on the type table: 30 types of 12 bytes are 360. The 50 records of 40
// bytes bring the space needed in projectile_buf to 2360 bytes, so a larger type table must move
// this offset.
constexpr uint32_t pool_offset = 360;

// One row of the built-in types: the A5 offsets of the two frame lists
// (keep: left as the block holds them; 0 with no_lists: address 0), the
// class and the three flags.
constexpr int32_t keep = 1;
struct TypeRow {
    int32_t left, right;
    uint8_t kind, walls, lands, off_screen;
};
// The row number is the type number. Row 1 has no lists until reflect_projectile lends it some,
// and row 25, the bomb, is the one row with the lands flag set.
constexpr TypeRow type_rows[projectile_type_count] = {
    {-5336, -5334, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0},           {-5396, -5392, 1, 1, 0, 1},
    {-5404, -5400, 1, 1, 0, 1}, {-5412, -5408, 1, 1, 0, 1},   {-5342, -5340, 0, 1, 0, 0},
    {-5346, -5344, 0, 1, 0, 0}, {-5348, -5348, 0, 1, 0, 0},   {keep, keep, 2, 0, 0, 1},
    {-5350, -5350, 2, 0, 0, 1}, {-5352, -5352, 2, 0, 0, 1},   {-5354, -5354, 2, 0, 0, 1},
    {-5356, -5356, 2, 0, 0, 1}, {-5358, -5358, 2, 0, 0, 1},   {-5360, -5360, 2, 0, 0, 1},
    {-5362, -5362, 2, 0, 0, 1}, {-5364, -5364, 2, 0, 0, 1},   {-5366, -5366, 2, 0, 0, 1},
    {-5368, -5368, 2, 0, 0, 1}, {-5370, -5370, 2, 0, 0, 1},   {-5372, -5372, 2, 0, 0, 1},
    {-5374, -5374, 2, 0, 0, 1}, {-5376, -5376, 2, 0, 0, 1},   {-5378, -5378, 2, 0, 0, 1},
    {-5380, -5380, 2, 0, 0, 1}, {-5338, -5338, 0, 0, 1, 1},   {-5384, -5384, 3, 0, 0, 1},
    {keep, keep, 2, 0, 0, 1},   {-5388, -5388, 3, 0, 0, 1},   {keep, keep, 2, 0, 0, 1},
};

// The list address of one column of a row: A5-relative, 0, or none.
void put_list(uint32_t at, int32_t offset) {
    // The value 1 cannot be mistaken for a list, because the real offsets in the table are all
    // negative and even.
    if (offset == keep) return;
    // Address 0 stands for no list; the launch code and check_projectiles both test for it before
    // reading.
    write32(at, offset == 0 ? 0 : A5 + uint32_t(offset));
}

// These limits are in eighths of a cell: -64 is 8 cells left of the map's origin and -240 is 30
// cells above it. The three sizes below are in whole cells and are multiplied by 8 where they are
// used.
constexpr int32_t limit_left = -64;
constexpr int32_t limit_top = -240;
constexpr int32_t screen_cells_wide = 96;
constexpr int32_t screen_cells_high = 60;
constexpr int32_t limit_margin = 8;

}  // namespace

// D7 = the type.
ROUTINE(setup_projectile_types)
    COUNT(7);
    save_registers(reg_d7 | reg_a2);
    // These addresses must be set before any other routine of the pool runs, since all of them
    // reach their records through the two pointers.
    projectile_types = projectile_buf + types_offset;
    projectiles = projectile_buf + pool_offset;
    environment_projectile_table = projectile_data_buf;
    D7 = 0;
  LOOP(defaults);
    COUNT(8);
    A2 = projectile_types + projectile_type::size * D7;
    write8(A2 + projectile_type::kind, 2);
    write8(A2 + projectile_type::walls, 0);
    write8(A2 + projectile_type::lands, 0);
    write8(A2 + projectile_type::off_screen, 1);
    D7 += 1;
    if (D7 < projectile_type_count) AGAIN(defaults);
    COUNT(2);
    D7 = 0;
  LOOP(types);
    COUNT(9);
    {
        const TypeRow& row = type_rows[D7];
        A2 = projectile_types + projectile_type::size * D7;
        // For a keep row this writes nothing, so whatever the block already holds there stays.
        put_list(A2 + projectile_type::left_frames, row.left);
        put_list(A2 + projectile_type::frames, row.right);
        write8(A2 + projectile_type::kind, row.kind);
        write8(A2 + projectile_type::walls, row.walls);
        write8(A2 + projectile_type::lands, row.lands);
        write8(A2 + projectile_type::off_screen, row.off_screen);
    }
    D7 += 1;
    if (D7 < projectile_type_count) AGAIN(types);
    COUNT(2);
    restore_registers(reg_d7 | reg_a2);
    RTS();
END_ROUTINE(setup_projectile_types)

// (type, x, y, dx, dy, gravity, runs, delay, delay reload, life, power).
// D7 = the type, A3 its record, D6 = the slot looked at, D5 = the range's
// end, A2 = the record; then A4 = the frame list, D6 = its last index.
ROUTINE(init_projectile)
    COUNT(5);
    link_a6(0);
    save_registers(pool_mask);
    D7 = frame_arg(1);
    // Tested before the number is used as an index. The comparison is unsigned, so a negative type
    // is refused as well.
    if (D7 >= projectile_type_count) {
        COUNT(1);
        if (log_first_time(bad_projectile_type_logged))
            log_message(1, "a projectile of type %d was asked for: the type table has 30: none made", int32_t(D7));
        goto done;
    }
    COUNT(9);
    A3 = projectile_types + projectile_type::size * D7;
    {
        const uint8_t kind = read8(A3 + projectile_type::kind);
        // The class fixes the range searched: records 0 to 9 for the hero's side, 10 to 19 for the
        // enemies, 20 to 49 for the rest. A crowd of effects therefore cannot use up the records
        // needed for shots.
        D6 = kind == hero_class ? 0 : kind == enemy_class ? enemy_range_start : other_range_start;
        D5 = kind == hero_class ? enemy_range_start : kind == enemy_class ? other_range_start : projectile_count;
    }
    A2 = projectiles + projectile::size * D6;
  LOOP(find);
    COUNT(2);
    // When the range is full the request is dropped without a message, and the caller gets no sign
    // of it. Free records in other ranges are not used.
    if (D6 >= D5) goto done;
    COUNT(2);
    // Ended and cancelled records are still taken; they come free through update_projectiles.
    if (read8(A2 + projectile::state) == projectile_free) goto found;
    COUNT(3);
    D6 += 1;
    A2 += projectile::size;
    AGAIN(find);
  found:
    COUNT(14);
    write8(A2 + projectile::type, uint8_t(D7));
    // With a first delay the record waits and update_projectiles launches it. Without one it flies
    // at once, and the delay is loaded with the reload value, just as a launch there would do.
    if (frame_arg(8) != 0) {
        write8(A2 + projectile::state, projectile_waiting);
        write8(A2 + projectile::delay, uint8_t(frame_arg(8)));
    } else {
        write8(A2 + projectile::state, projectile_flying);
        write8(A2 + projectile::delay, uint8_t(frame_arg(9)));
    }
    write16(A2 + projectile::x, uint16_t(frame_arg(2) - uint32_t(pf_x)));
    write16(A2 + projectile::last_x, read16(A2 + projectile::x));
    write16(A2 + projectile::y, uint16_t(frame_arg(3) - uint32_t(pf_y)));
    write16(A2 + projectile::last_y, read16(A2 + projectile::y));
    // The start is set one step back because the first update moves the projectile before it is
    // seen. For x 100 and dx 16 the start is 100 - 16 / 8 = 98, fine_x is 784, and the first step
    // makes it 800, which is cell 100 again.
    D0 = frame_arg(4);
    D1 = 8;
    CALL(lib_sdiv32);
    COUNT(4);
    write16(A2 + projectile::start_x, uint16_t(frame_arg(2) - D0));
    D0 = frame_arg(5);
    D1 = 8;
    CALL(lib_sdiv32);
    COUNT(14);
    write16(A2 + projectile::start_y, uint16_t(frame_arg(3) - D0));
    write16(A2 + projectile::fine_x, uint16_t(read16(A2 + projectile::start_x) * 8u));
    write16(A2 + projectile::fine_y, uint16_t(read16(A2 + projectile::start_y) * 8u));
    // The speeds are stored twice: dx and dy change in flight through slopes, gravity and guards,
    // while the start values are kept for repeated launches.
    write16(A2 + projectile::start_dx, uint16_t(frame_arg(4)));
    write16(A2 + projectile::dx, uint16_t(frame_arg(4)));
    write16(A2 + projectile::start_dy, uint16_t(frame_arg(5)));
    write16(A2 + projectile::dy, uint16_t(frame_arg(5)));
    write8(A2 + projectile::gravity, uint8_t(frame_arg(6)));
    // A speed of 0 uses the second list, the one for movement to the right.
    A4 = read16_signed(A2 + projectile::dx) < 0 ? read32(A3 + projectile_type::left_frames)
                                                : read32(A3 + projectile_type::frames);
    write32(A2 + projectile::frames, A4);
    D6 = 0;
    // A type whose list was never set shows nothing: index 0.
    if (A4 == 0) goto scanned;
  LOOP(scan);
    COUNT(3);
    // The frame starts on the last entry, so that the first step on the screen moves it to the end
    // byte and shown_image begins the animation at entry 0.
    if (read8(A4 + D6 + 1) == frame_list_end || D6 >= frame_list_end - 1u) goto scanned;
    COUNT(2);
    D6 += 1;
    AGAIN(scan);
  scanned:
    COUNT(10);
    write8(A2 + projectile::frame, uint8_t(D6));
    write8(A2 + projectile::on_screen, 0);
    write8(A2 + projectile::was_on_screen, 0);
    // The arguments are cut to bytes here: a runs value of 256 would be stored as 0, which repeats
    // for ever.
    write8(A2 + projectile::runs, uint8_t(frame_arg(7)));
    write8(A2 + projectile::delay_reload, uint8_t(frame_arg(9)));
    write8(A2 + projectile::life, uint8_t(frame_arg(10)));
    write8(A2 + projectile::life_left, uint8_t(frame_arg(10)));
    write8(A2 + projectile::power, uint8_t(frame_arg(11)));
  done:
    COUNT(3);
    restore_registers(pool_mask);
    unlink_a6();
    RTS();
END_ROUTINE(init_projectile)

// No arguments. D7 = the record or environment entry, A2 its address.
ROUTINE(init_environment_projectiles)
    COUNT(3);
    save_registers(reg_d7 | reg_a2);
    D7 = 0;
  LOOP(free_all);
    COUNT(4);
    // Every record is freed before any is created, so nothing carries over and the environment's
    // projectiles find their ranges empty.
    write8(projectiles + projectile::size * D7 + projectile::state, projectile_free);
    D7 += 1;
    if (D7 < projectile_count) AGAIN(free_all);
    COUNT(1);
    D7 = 0;
  LOOP(records);
    COUNT(3);
    A2 = environment_projectile_table + environment_projectile::size * D7;
    // Type 0 marks an empty entry, so a projectile of type 0 cannot be placed through this table.
    if (read32(A2 + environment_projectile::type) == 0) goto next;
    COUNT(13);
    // The first ten longs of an entry are already in the order of init_projectile's arguments,
    // from type to life. Power is stored one lower than it is used, so a stored 0 still hits with
    // power 1.
    push_args({read32(A2), read32(A2 + 4), read32(A2 + 8), read32(A2 + 12), read32(A2 + 16), read32(A2 + 20),
               read32(A2 + 24), read32(A2 + 28), read32(A2 + 32), read32(A2 + 36),
               read32(A2 + environment_projectile::power) + 1});
    CALL(init_projectile);
    COUNT(1);
    A7 += 44;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < environment_projectile_count) AGAIN(records);
    COUNT(8);
    projectile_limit_left = limit_left;
    projectile_limit_top = limit_top;
    // The playfield extends sideways in mode 1 and downwards otherwise, by pf_env_index + 1
    // screens. With index 2, mode 1 gives a right limit of (3 x 96 + 8) x 8 = 2368 and a bottom
    // limit of 480; the other case gives 832 and 3 x 60 x 8 = 1440.
    if (pf_env_mode == 1) {
        projectile_limit_right = int32_t(((pf_env_index + 1u) * uint32_t(screen_cells_wide) + limit_margin) * 8u);
        projectile_limit_bottom = screen_cells_high * 8;
    } else {
        projectile_limit_right = (screen_cells_wide + limit_margin) * 8;
        projectile_limit_bottom = int32_t((pf_env_index + 1u) * uint32_t(screen_cells_high) * 8u);
    }
    restore_registers(reg_d7 | reg_a2);
    RTS();
END_ROUTINE(init_environment_projectiles)

// No arguments. D7 = the record.
ROUTINE(clear_projectiles)
    COUNT(2);
    push32(D7);
    D7 = 0;
  LOOP(records);
    COUNT(5);
    {
        const uint32_t at = projectiles + projectile::size * D7 + projectile::state;
        // Waiting records are left alone and can still launch later. A cancelled one goes through
        // update_projectiles as usual, so a record with runs left will fly again.
        if (read8(at) == projectile_flying) write8(at, projectile_cancelled);
    }
    D7 += 1;
    if (D7 < projectile_count) AGAIN(records);
    COUNT(2);
    D7 = pop32();
    RTS();
END_ROUTINE(clear_projectiles)

// (type) -> D0: 1 when a projectile of the type flies in slots 0 to 9.
ROUTINE(projectile_on_field)
    COUNT(3);
    push32(D7);
    D7 = 0;
    D0 = 0;
  LOOP(records);
    COUNT(6);
    {
        const uint32_t at = projectiles + projectile::size * D7;
        // Both the type and the flying state must match, so a shot that is still waiting or was
        // just cancelled does not count.
        if (uint32_t(read8(at + projectile::type)) == pushed_arg(1, 1) &&
            read8(at + projectile::state) == projectile_flying) {
            D0 = 1;
            goto done;
        }
    }
    D7 += 1;
    // The search stops at record 10, the end of the hero's range, so a type of any other class
    // gives 0 even while it flies.
    if (D7 < enemy_range_start) AGAIN(records);
  done:
    COUNT(2);
    D7 = pop32();
    RTS();
END_ROUTINE(projectile_on_field)
