// Movement type 8: its set-up.
#include "game/enemies/movement_type_8.h"

#include "game/enemies/alternate_macros.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/riding_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

// Sets up one enemy slot that hides map markers: the 18 cells of the row above its map position
// are copied to the slot's riding_paths record, and those listed in hidden_markers are then zeroed
// in the map. erase_riding_paths writes the same record back later, so both must agree on row,
// left edge and width. The slot's macro, position, facing and first image follow once the cells
// are done.
bool is_hidden_marker(uint8_t cell) {
    for (uint8_t marker : hidden_markers)
        if (cell == marker) return true;
    return false;
}

}  // namespace

// D7 = the slot, A3 = the definition, A2 = its sprite_info, A4 = its
// sprite_position; A1 = the row's first cell, A0 = the save record, D6 = i.
ROUTINE(init_type_8)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    // A macro number that resolves to 0 switches the slot off before any cell or field is touched.
    if (move_macro_of(read8(A3 + standing_definition::macro)) != 0) goto set_up;
    COUNT(2);
    switch_off(D7);
    goto done;
  set_up:
    COUNT(9);
    A2 = slot_info[D7];
    A4 = slot_position[D7];
    write8(A2 + standing_info::macro, read8(A3 + standing_definition::macro));
    write8(A3 + standing_definition::rewritten, 2);
    write8(A2 + standing_info::rewritten, read8(A3 + standing_definition::rewritten));
    // D0 becomes the map offset of row y - 1 and must survive the loop, since A1 is rebuilt from
    // it on each pass.
    D0 = read32(A4 + sprite_position::map_y) - 1;
    D1 = pf_map_width;
    CALL(lib_mul32);
    COUNT(3);
    D6 = 0;
  LOOP(cells);
    COUNT(8);
    A1 = pf_map + D0 + uint32_t(int32_t(read32(A4 + sprite_position::map_x)) - marker_row_left);
    A0 = riding_paths + riding_record_size * D7;
    // The cell is saved before the test, marker or not, because the whole row is put back later.
    // With map x 40 and y 20 the cells are columns 31 to 48 of row 19.
    write8(A0 + D6, read8(A1 + D6));
    if (!is_hidden_marker(read8(A1 + D6))) goto kept;
    COUNT(1);
    write8(A1 + D6, 0);
  kept:
    COUNT(2);
    D6 += 1;
    if (D6 < marker_row_width) AGAIN(cells);
    COUNT(13);
    slot_macro_index[D7] = 0;
    slot_move_macro[D7] = move_macro_of(read8(A3 + standing_definition::macro));
    slot_x[D7] = int32_t(read32(A4 + sprite_position::map_x)) - origin_right;
    write8(A2 + sprite_info::base_image, base_facing_right);
    write32(A2 + sprite_info::direction, facing_right);
    slot_y[D7] = int32_t(read32(A4 + sprite_position::map_y)) - sprite_height;
    push_args({D7});
    CALL(get_image_number);
    COUNT(4);
    A7 += 4;
    slot_frame[D7] = read32(slot_images + 4 * (D7 * images_per_slot + D0));
    slot_image[D7] = D0;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_8)
