// Saving, loading and the start-up survey of the save slots. A save
// deletes the slot's old file first so that its room counts as free. A load
// takes only a data part of exactly 98 bytes, read into a frame area and
// put into save_area once the file has closed cleanly; the items it decodes
// are bounded as the game bounds them.
#include "game/overworld/saved_games.h"

#include "game/items/tool_list.h"
#include "game/lib/globals.h"
#include "game/overworld/save_files.h"
#include "runtime/machine/log.h"

namespace {

bool wrong_size_logged;

constexpr uint32_t rubies_item = 21;
constexpr uint32_t item_count = 26;
constexpr uint32_t experience_bytes = 32;

// Save files are outside input: each item a load takes is bounded by the
// largest quantity the game itself gives that item, or its starting quantity
// (module data) when that is larger. The game caps the counted items (5 to
// 8, 19) at 99 and the rubies at 999, sets the other items it gives to 1 and
// never changes items 20, 22 and 25. Without the bound, more than 999 rubies
// would print past the font's digits.
constexpr uint16_t largest_given[item_count] = {1, 1, 1, 1, 1, 99, 99, 99, 99, 1, 1, 1, 1,
                                                1, 1, 1, 1, 1, 1, 99, 0, 999, 0, 1, 1, 0};
bool out_of_bounds_logged;

// `value` as item `item` may hold it.
uint16_t bounded_item(uint32_t item, uint32_t value) {
    uint32_t bound = largest_given[item];
    if (initial_quantities[item] > bound) bound = initial_quantities[item];
    if (value <= bound) return uint16_t(value);
    if (log_first_time(out_of_bounds_logged))
        log_message(1, "save file with %u of item %u, more than %u: %u loaded", value, item, bound, bound);
    return uint16_t(bound);
}
uint32_t item_at(uint32_t address) { return (address - item_quantity.address()) / 2; }

}  // namespace

// (slot): the digit '0' + slot into both names.
ROUTINE(create_file_and_host_names)
    COUNT(5);
    D0 = (arg(1) & 0xFF) + '0';
    nvr_file_name[save_file_digit] = uint8_t(D0);
    nvr_owner_name[save_owner_digit] = uint8_t(D0);
    RTS();
END_ROUTINE(create_file_and_host_names)

// save_record bytes 0 to 58 from the game state: 32 experience bytes, the
// low bytes of items 0 to 20, rubies (big-endian), the low bytes of 22 to 25.
ROUTINE(encode_mem_space)
    COUNT(4);
    A0 = save_buffer.address();
    A1 = experiences.address();
    D0 = experience_bytes - 1;
  LOOP(experience_byte);
    COUNT(2);
    write8(A0, read8(A1));
    A0 += 1;
    A1 += 1;
    if (dbra(D0)) AGAIN(experience_byte);
    COUNT(2);
    A1 = item_quantity.address();
    D0 = rubies_item - 1;
  LOOP(low_item);
    COUNT(3);
    write8(A0, read8(A1 + 1));
    A0 += 1;
    A1 += 2;
    if (dbra(D0)) AGAIN(low_item);
    COUNT(5);
    write8(A0, uint8_t(rubies >> 8));
    write8(A0 + 1, uint8_t(rubies));
    A0 += 2;
    A1 = item_quantity.element_address(rubies_item + 1);
    D0 = item_count - rubies_item - 2;
  LOOP(high_item);
    COUNT(3);
    write8(A0, read8(A1 + 1));
    A0 += 1;
    A1 += 2;
    if (dbra(D0)) AGAIN(high_item);
    COUNT(1);
    RTS();
END_ROUTINE(encode_mem_space)

// The game state from save_record bytes 0 to 58, over the starting values,
// each item within its bound (the experience bytes are flags: every value is
// one the game can hold); the area flags from their new-game values and
// experiences 139 to 150 (D2 the experience).
ROUTINE(decode_mem_space)
    COUNT(2);
    save_registers(reg_d2);
    CALL(initial_item_quantity);
    COUNT(4);
    A0 = save_buffer.address();
    A1 = experiences.address();
    D0 = experience_bytes - 1;
  LOOP(experience_byte);
    COUNT(2);
    write8(A1, read8(A0));
    A0 += 1;
    A1 += 1;
    if (dbra(D0)) AGAIN(experience_byte);
    COUNT(2);
    A1 = item_quantity.address();
    D0 = rubies_item - 1;
  LOOP(low_item);
    COUNT(3);
    write16(A1, bounded_item(item_at(A1), read8(A0)));
    A0 += 1;
    A1 += 2;
    if (dbra(D0)) AGAIN(low_item);
    COUNT(6);
    rubies = bounded_item(rubies_item, read8(A0) * 256u + read8(A0 + 1));
    A0 += 2;
    A1 = item_quantity.element_address(rubies_item + 1);
    D0 = item_count - rubies_item - 2;
  LOOP(high_item);
    COUNT(3);
    write16(A1, bounded_item(item_at(A1), read8(A0)));
    A0 += 1;
    A1 += 2;
    if (dbra(D0)) AGAIN(high_item);
    COUNT(2);
    selected_tool = uint8_t(no_tool);
    CALL(initial_areas);
    COUNT(1);
    D2 = first_area_experience;
  LOOP(area_experience);
    COUNT(2);
    push_args({D2});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) {
        COUNT(3);
        push_args({D2 - 128, 0});
        CALL(open_up_area);
        COUNT(1);
        A7 += 8;
    }
    COUNT(3);
    D2 += 1;
    if (D2 <= last_area_experience) AGAIN(area_experience);
    COUNT(2);
    restore_registers(reg_d2);
    RTS();
END_ROUTINE(decode_mem_space)

// () -> D0 the free NVR bytes, or -1. D2 the device's path, D3 the answer.
ROUTINE(nvr_avail)
    COUNT(4);
    save_registers(reg_d2 | reg_d3);
    push_args({nvr_device_name.address(), save_memory_type});
    CALL(lib_open);
    COUNT(4);
    A7 += 8;
    D2 = D0;
    push_args({D2});
    CALL(nvr_free_space);
    COUNT(4);
    A7 += 4;
    D3 = D0;
    push_args({D2});
    CALL(lib_close);
    COUNT(4);
    A7 += 4;
    D0 = D3;
    restore_registers(reg_d2 | reg_d3);
    RTS();
END_ROUTINE(nvr_avail)

// (slot) -> D0 0 saved, 99 no room, else errno. D2 the handle, D3 the size.
ROUTINE(save_game_to_NVR)
    COUNT(4);
    save_registers(reg_d2 | reg_d3);
    push_args({saved_arg(reg_d2 | reg_d3, 1)});
    CALL(create_file_and_host_names);
    COUNT(4);
    A7 += 4;
    save_length = save_length_value;
    push_args({nvr_file_name.address()});
    CALL(nvr_delete);
    COUNT(1);
    A7 += 4;
    CALL(nvr_avail);
    COUNT(4);
    D3 = save_length + 34;
    if (int32_t(D0) < int32_t(save_length + 162)) {
        COUNT(1);
        D0 = save_no_room;
        goto done;
    }
    COUNT(6);
    push_args({nvr_file_name.address(), nvr_owner_name.address(), nvr_extra_name.address(), D3, save_memory_type});
    CALL(nvr_create);
    COUNT(3);
    A7 += 20;
    if (D0 == 0) goto error;
    COUNT(1);
    D2 = D0;
    CALL(encode_mem_space);
    COUNT(4);
    push_args({D2, save_buffer.address(), D3});
    CALL(nvr_write_data);
    COUNT(3);
    A7 += 12;
    // A failed write leaves the handle and its path open: the new file never
    // reaches the store, and the old save stays in its backup.
    if (D0 == minus_one) goto error;
    COUNT(2);
    push_args({D2});
    CALL(nvr_close);
    COUNT(3);
    A7 += 4;
    if (D0 == minus_one) goto error;
    COUNT(4);
    slot_empty[saved_arg(reg_d2 | reg_d3, 1) - 1] = 0;
    D0 = 0;
    goto done;
  error:
    COUNT(1);
    D0 = lib_errno;
  done:
    COUNT(2);
    restore_registers(reg_d2 | reg_d3);
    RTS();
END_ROUTINE(save_game_to_NVR)

// (slot) -> D0 0 loaded, else errno. The data part is read into the frame
// (at most 99 bytes, to see one that is too long); D2 the handle.
FRAME_LOCAL(save_record, -100, u8)

ROUTINE(load_game_from_NVR)
    COUNT(4);
    link_a6(-100);
    save_registers(reg_d2);
    push_args({frame_arg(1)});
    CALL(create_file_and_host_names);
    COUNT(4);
    A7 += 4;
    push_args({nvr_file_name.address(), nvr_owner_name.address(), save_memory_type});
    CALL(nvr_open);
    COUNT(3);
    A7 += 12;
    if (D0 == 0) {
        COUNT(2);
        push_args({0});
        CALL(nvr_close);
        COUNT(1);
        A7 += 4;
        goto error;
    }
    COUNT(4);
    D2 = D0;
    push_args({D2, save_record.address(), save_record_size + 1});
    CALL(nvr_read_data);
    COUNT(3);
    A7 += 12;
    if (D0 != save_record_size) {
        if (D0 != minus_one) {
            if (log_first_time(wrong_size_logged))
                log_message(1, "save file with a data part of %u bytes, not %u: not loaded", D0, save_record_size);
            lib_errno = nvr_error_transfer;
        }
        COUNT(2);
        push_args({D2});
        CALL(nvr_close);
        COUNT(1);
        A7 += 4;
        goto error;
    }
    COUNT(2);
    push_args({D2});
    CALL(nvr_close);
    COUNT(3);
    A7 += 4;
    if (D0 == minus_one) goto error;
    COUNT(3);
    A0 = save_record.address();
    A1 = save_buffer.address();
    D0 = save_record_size - 1;
  LOOP(record_byte);
    COUNT(2);
    write8(A1, read8(A0));
    A0 += 1;
    A1 += 1;
    if (dbra(D0)) AGAIN(record_byte);
    COUNT(1);
    CALL(decode_mem_space);
    COUNT(1);
    D0 = 0;
    goto done;
  error:
    COUNT(1);
    D0 = lib_errno;
  done:
    COUNT(3);
    restore_registers(reg_d2);
    unlink_a6();
    RTS();
END_ROUTINE(load_game_from_NVR)

// The start-up survey: which slots hold a save that opens (slot_empty 0)
// and which may be saved into (slot_can_save), as far as the free room
// reaches, lower slots first. D2 the slot index, then the free bytes; D3
// the number of empty slots.
ROUTINE(verify_save_space)
    COUNT(10);
    save_registers(reg_d2 | reg_d3);
    for (uint32_t i = 4; i-- > 0;) slot_can_save[i] = 1;
    for (uint32_t i = 4; i-- > 0;) slot_empty[i] = 0;
    D2 = 0;
  LOOP(next_slot);
    COUNT(3);
    push_args({D2 + 1});
    CALL(create_file_and_host_names);
    COUNT(4);
    A7 += 4;
    push_args({nvr_file_name.address(), nvr_owner_name.address(), save_memory_type});
    CALL(nvr_open);
    COUNT(2);
    A7 += 12;
    if (D0 == 0) {
        COUNT(2);
        slot_empty[D2] = 1;
        slot_can_save[D2] = 0;
    }
    COUNT(2);
    push_args({D0});
    CALL(nvr_close);
    COUNT(4);
    A7 += 4;
    D2 += 1;
    if (D2 < 3) AGAIN(next_slot);
    CALL(nvr_avail);
    COUNT(4);
    D2 = D0;
    if (int32_t(D2) > int32_t(3 * save_room)) {
        COUNT(4);
        slot_can_save[0] = 1;
        slot_can_save[1] = 1;
        slot_can_save[2] = 1;
        goto done;
    }
    COUNT(8);
    D3 = uint32_t(slot_empty[0]) + slot_empty[1] + slot_empty[2];
    if (D3 == 1 && int32_t(D2) >= int32_t(save_room)) {
        COUNT(3);
        slot_can_save[0] = 1;
        slot_can_save[1] = 1;
        slot_can_save[2] = 1;
    } else if (D3 == 2 && int32_t(D2) >= int32_t(2 * save_room)) {
        COUNT(3);
        slot_can_save[0] = 1;
        slot_can_save[1] = 1;
        slot_can_save[2] = 1;
    } else if (D3 == 2 && int32_t(D2) >= int32_t(save_room)) {
        COUNT(3);
        if (slot_empty[0] != 0) slot_can_save[0] = 1;
        else slot_can_save[1] = 1;
    } else if (D3 == 3 && int32_t(D2) >= int32_t(2 * save_room)) {
        COUNT(2);
        slot_can_save[0] = 1;
        slot_can_save[1] = 1;
    } else if (D3 == 3 && int32_t(D2) >= int32_t(save_room)) {
        COUNT(1);
        slot_can_save[0] = 1;
    } else if (D3 == 3) {
        COUNT(1);
        no_save_space = 1;
    }
  done:
    COUNT(2);
    restore_registers(reg_d2 | reg_d3);
    RTS();
END_ROUTINE(verify_save_space)
