// The pool's frame step: repeats, delays, launches, lives, the motion in
// eighths of a cell with gravity, the screen window, the limits and the
// animation step.
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"

namespace {

constexpr uint32_t motion_mask = reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;

}  // namespace

// No arguments. D7 = the projectile, A2 its record, A3 its type record;
// in a launch A4 = the frame list and D6 its last index.
ROUTINE(update_projectiles)
    COUNT(3);
    // One call moves every record on by one frame. A record falls through the stages below in
    // order, so a launch also makes its first step in the same call.
    save_registers(motion_mask);
    D7 = 0;
  LOOP(records);
    COUNT(6);
    A2 = projectiles + projectile::size * D7;
    A3 = projectile_types + projectile_type::size * read8(A2 + projectile::type);
    // An ended record is dealt with one call after it ended. With runs = 3 the first two endings
    // leave 2 and then 1 and wait again, and the third frees the record, making three flights.
    // With 0 the count is left alone and the record repeats for ever.
    if (read8(A2 + projectile::state) == projectile_ended) {
        COUNT(5);
        const uint8_t runs = read8(A2 + projectile::runs);
        if (runs >= 2) {
            write8(A2 + projectile::runs, uint8_t(runs - 1));
            write8(A2 + projectile::state, projectile_waiting);
        } else if (runs == 1) {
            write8(A2 + projectile::state, projectile_free);
        } else {
            write8(A2 + projectile::state, projectile_waiting);
        }
    }
    COUNT(2);
    if (read8(A2 + projectile::state) == projectile_free) goto next;
    COUNT(3);
    // The delay also counts down in flight, since a launch reloads it at once. It therefore runs
    // from launch to launch: a reload of 20 after a 12-frame flight launches 20 frames after the
    // previous launch, not 32.
    if (read8(A2 + projectile::delay) != 0) write8(A2 + projectile::delay, uint8_t(read8(A2 + projectile::delay) - 1));
    COUNT(2);
    if (read8(A2 + projectile::state) != projectile_waiting) goto flying;
    COUNT(2);
    if (read8(A2 + projectile::delay) != 0) goto next;
    COUNT(16);
    write8(A2 + projectile::delay, read8(A2 + projectile::delay_reload));
    write8(A2 + projectile::state, projectile_flying);
    // The starting point is kept in map cells, so a repeated launch begins at the same place on
    // the map even if the playfield has scrolled.
    write16(A2 + projectile::x, uint16_t(read16(A2 + projectile::start_x) - uint32_t(pf_x)));
    write16(A2 + projectile::last_x, read16(A2 + projectile::x));
    write16(A2 + projectile::y, uint16_t(read16(A2 + projectile::start_y) - uint32_t(pf_y)));
    write16(A2 + projectile::last_y, read16(A2 + projectile::y));
    write16(A2 + projectile::fine_x, uint16_t(read16(A2 + projectile::start_x) * 8u));
    write16(A2 + projectile::fine_y, uint16_t(read16(A2 + projectile::start_y) * 8u));
    write16(A2 + projectile::dx, read16(A2 + projectile::start_dx));
    write16(A2 + projectile::dy, read16(A2 + projectile::start_dy));
    A4 = read16_signed(A2 + projectile::dx) < 0 ? read32(A3 + projectile_type::left_frames)
                                                : read32(A3 + projectile_type::frames);
    write32(A2 + projectile::frames, A4);
    D6 = 0;
    if (A4 == 0) goto scanned;
  LOOP(scan);
    COUNT(3);
    // Finds the last entry by looking one byte ahead: the list 4, 5, 6, 255 stops at index 2. The
    // second test stops at 254, so the index fits its byte.
    if (read8(A4 + D6 + 1) == frame_list_end || D6 >= frame_list_end - 1u) goto scanned;
    COUNT(2);
    D6 += 1;
    AGAIN(scan);
  scanned:
    COUNT(5);
    write8(A2 + projectile::frame, uint8_t(D6));
    write8(A2 + projectile::was_on_screen, 0);
    write8(A2 + projectile::on_screen, 0);
    write8(A2 + projectile::life_left, read8(A2 + projectile::life));
  flying:
    COUNT(2);
    // Cancelled lasts until this step and then becomes ended; the record takes one more move and
    // is repeated or freed in the next call.
    if (read8(A2 + projectile::state) == projectile_cancelled) write8(A2 + projectile::state, projectile_ended);
    COUNT(3);
    if (read8(A2 + projectile::state) == projectile_flying && read8(A2 + projectile::life) != 0) {
        COUNT(4);
        // The old value is tested, so life 3 reads 3, 2, 1 and then 0, and the fourth step ends
        // the flight. The count wrapping to 255 does no harm, as a launch reloads it.
        const uint8_t left = read8(A2 + projectile::life_left);
        write8(A2 + projectile::life_left, uint8_t(left - 1));
        if (left == 0) write8(A2 + projectile::state, projectile_ended);
    }
    COUNT(2);
    {
        const uint8_t state = read8(A2 + projectile::state);
        if (state != projectile_flying && state != projectile_ended) goto next;
    }
    COUNT(12);
    write16(A2 + projectile::last_x, read16(A2 + projectile::x));
    write16(A2 + projectile::last_y, read16(A2 + projectile::y));
    write16(A2 + projectile::fine_x, uint16_t(read16(A2 + projectile::fine_x) + read16(A2 + projectile::dx)));
    write16(A2 + projectile::fine_y, uint16_t(read16(A2 + projectile::fine_y) + read16(A2 + projectile::dy)));
    // Gravity is added after the move and so acts from the next step: dy -8 with gravity 2 rises
    // one cell now and leaves -6.
    write16(A2 + projectile::dy, uint16_t(read16(A2 + projectile::dy) + read8(A2 + projectile::gravity)));
    // The cap of 24 eighths holds a bomb to three cells a frame; other types are not capped.
    if (read16_signed(A2 + projectile::dy) > bomb_fall_cap && read8(A2 + projectile::type) == bomb_projectile)
        write16(A2 + projectile::dy, uint16_t(bomb_fall_cap));
    D0 = read16_signed(A2 + projectile::fine_x);
    D1 = 8;
    CALL(lib_sdiv32);
    COUNT(4);
    // The screen position is worked out anew from the map position, so scrolling is taken into
    // account: fine_x 804 is map cell 100, and with pf_x 96 that is screen cell 4.
    write16(A2 + projectile::x, uint16_t(D0 - uint32_t(pf_x)));
    D0 = read16_signed(A2 + projectile::fine_y);
    D1 = 8;
    CALL(lib_sdiv32);
    COUNT(10);
    write16(A2 + projectile::y, uint16_t(D0 - uint32_t(pf_y)));
    write8(A2 + projectile::was_on_screen, read8(A2 + projectile::on_screen));
    {
        const int16_t x = read16_signed(A2 + projectile::x), y = read16_signed(A2 + projectile::y);
        if (x >= screen_left && x <= screen_right && y >= screen_top && y <= screen_bottom) {
            write8(A2 + projectile::on_screen, 1);
        } else {
            write8(A2 + projectile::on_screen, 0);
            // Types without the off_screen flag end as soon as they are outside the window.
            if (read8(A3 + projectile_type::off_screen) == 0) write8(A2 + projectile::state, projectile_ended);
        }
    }
    COUNT(2);
    if (read8(A2 + projectile::on_screen) != 0) {
        COUNT(2);
        // This may leave the index on the list's end byte; shown_image turns that into 0 before an
        // image is taken.
        write8(A2 + projectile::frame, uint8_t(read8(A2 + projectile::frame) + 1));
        goto next;
    }
    COUNT(10);
    {
        const int32_t fx = read16_signed(A2 + projectile::fine_x), fy = read16_signed(A2 + projectile::fine_y);
        // Reached off the screen alone. The limits are in eighths of a map cell, like fine_x and
        // fine_y, and a bomb lost beyond them also has to clear bomb_state.
        if (fx < projectile_limit_left || fx > projectile_limit_right || fy < projectile_limit_top ||
            fy > projectile_limit_bottom) {
            write8(A2 + projectile::state, projectile_ended);
            if (read8(A2 + projectile::type) == bomb_projectile) bomb_state = 0;
        }
    }
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < projectile_count) AGAIN(records);
    COUNT(2);
    restore_registers(motion_mask);
    RTS();
END_ROUTINE(update_projectiles)
