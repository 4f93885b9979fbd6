// Hotspots and labels. check_world_hotspots scans with D7 the index and A2
// the record, both kept.
#include "game/overworld/hotspots.h"

#include "game/lib/globals.h"
#include "game/overworld/map_view.h"
#include "runtime/machine/log.h"

bool bad_label_logged = false;

uint32_t hotspot_word(uint32_t index, HotspotField field) {
    return read16(uint32_t(hotspots.address()) + index * hotspot_record + field);
}

bool label_fits(uint32_t index) {
    const uint64_t x = hotspot_word(index, hotspot_label_x), y = hotspot_word(index, hotspot_label_y);
    const uint64_t width = hotspot_word(index, hotspot_label_width);
    const uint64_t height = hotspot_word(index, hotspot_label_height);
    const uint64_t slot = hotspot_labels[index];
    const bool fits = width % 4 == 0 && width * height <= label_slot && x + width <= map_row_bytes &&
                      y + height <= map_rows && (slot + 1) * label_slot <= label_area_bytes;
    if (!fits && log_first_time(bad_label_logged))
        log_message(1, "hotspot %u: label %llu (%llu x %llu at %llu, %llu) does not fit; not shown", index,
                    static_cast<unsigned long long>(slot), static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height), static_cast<unsigned long long>(x),
                    static_cast<unsigned long long>(y));
    return fits;
}

namespace {

uint32_t label_destination(uint32_t index) {
    return plane_B_buf0 + hotspot_word(index, hotspot_label_y) * map_row_bytes + hotspot_word(index, hotspot_label_x);
}

// The hotspot's rectangle holds the cursor's map point: edges left and top
// inside, right and bottom outside, the sums 16-bit.
bool holds_cursor(uint32_t record) {
    const int32_t x = map_cursor_x + map_scroll_x, y = map_cursor_y + map_scroll_y;
    const int32_t left = read16(record + hotspot_left), top = read16(record + hotspot_top);
    const int32_t right = uint16_t(left + read16(record + hotspot_width));
    const int32_t bottom = uint16_t(top + read16(record + hotspot_height));
    return left <= x && x < right && top <= y && y < bottom;
}

}  // namespace

ROUTINE(initial_areas)
    COUNT(3);
    A0 = uint32_t(initial_area_flags.address());
    A1 = uint32_t(area_flags.address());
    D0 = hotspot_count - 1;
  LOOP(flags);
    COUNT(2);
    write8(A1, read8(A0));
    A0 += 1;
    A1 += 1;
    if (dbra(D0)) AGAIN(flags);
    COUNT(1);
    RTS();
END_ROUTINE(initial_areas)

// show_label(index): the label's image over the map, what it covers saved.
ROUTINE(show_label)
    COUNT(2);
    D0 = arg(1);
    if (D0 == no_hotspot) RTS();
    COUNT(1);
    if (!label_fits(D0)) RTS();
    COUNT(12);
    push_args({area_data_buf + hotspot_labels[D0] * label_slot, label_destination(D0), label_images,
               hotspot_word(D0, hotspot_label_width), hotspot_word(D0, hotspot_label_height)});
    CALL(blit_rect_save_704);
    COUNT(2);
    A7 += 20;
    RTS();
END_ROUTINE(show_label)

// restore_label(index): the saved map pixels back over the label.
ROUTINE(restore_label)
    COUNT(2);
    D0 = arg(1);
    if (D0 == no_hotspot) RTS();
    COUNT(1);
    if (!label_fits(D0)) RTS();
    COUNT(10);
    push_args({label_destination(D0), label_images, hotspot_word(D0, hotspot_label_width),
               hotspot_word(D0, hotspot_label_height)});
    CALL(restore_rect_704);
    COUNT(2);
    A7 += 16;
    RTS();
END_ROUTINE(restore_label)

// The first open hotspot under the cursor; its label replaces another area's.
ROUTINE(check_world_hotspots)
    COUNT(3);
    save_registers(reg_d7 | reg_a2);
    D7 = 0;
    A2 = uint32_t(hotspots.address());
  LOOP(scan);
    COUNT(4);
    if (all_unlocked == 0 && area_flags[D7] == 0) goto next;
    COUNT(10);
    if (holds_cursor(A2)) goto hit;
  next:
    COUNT(3);
    D7 += 1;
    A2 += hotspot_record;
    if (D7 < hotspot_count) AGAIN(scan);
    COUNT(2);
    if (current_label == no_label) goto done;
    COUNT(2);
    push_args({uint32_t(current_label)});
    CALL(restore_label);
    COUNT(2);
    A7 += 4;
    current_label = no_label;
    goto done;
  hit:
    COUNT(2);
    if (current_label != no_label) goto other;
    COUNT(2);
    current_label = int32_t(D7);
    goto show;
  other:
    COUNT(4);
    if (hotspot_word(uint32_t(current_label), hotspot_area) == hotspot_word(D7, hotspot_area)) goto done;
    COUNT(2);
    push_args({uint32_t(current_label)});
    CALL(restore_label);
    COUNT(2);
    A7 += 4;
    current_label = int32_t(D7);
  show:
    COUNT(2);
    push_args({D7});
    CALL(show_label);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(2);
    restore_registers(reg_d7 | reg_a2);
    RTS();
END_ROUTINE(check_world_hotspots)

// noshow_label(): the shown label taken off the map; current_label kept.
ROUTINE(noshow_label)
    COUNT(2);
    push_args({uint32_t(current_label)});
    CALL(restore_label);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(noshow_label)
