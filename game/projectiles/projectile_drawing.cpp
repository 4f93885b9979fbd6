// Drawing the flying projectiles through their images' drawing code, and
// erasing the images drawn into a page one frame earlier.
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t draw_mask = reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;
constexpr uint32_t draw_saved = 6;
// The frame: a copy of A6 and the projectile index.
FRAME_LOCAL(kept_frame, -4, u32)
FRAME_LOCAL(kept_image, -8, u32)
constexpr int32_t frame_size = 8;
constexpr uint32_t draw_args = 4;
// Where A7 stands when the drawing code returns.
constexpr uint32_t draw_stack_depth = uint32_t(frame_size) + 4 * draw_saved + 4 * draw_args;

// The image the projectile shows, the list's end wrapped to its first.
uint32_t shown_image(uint32_t record) {
    const uint32_t list = read32(record + projectile::frames);
    uint8_t image = read8(list + read8(record + projectile::frame));
    if (image == frame_list_end) {
        write8(record + projectile::frame, 0);
        image = read8(list);
    }
    return image;
}

// What the drawing code must leave as it found it.
void check_drawing_return() {
    const uint32_t image = D6 & 0xFF;
    if (A7 + draw_stack_depth != A6 || uint32_t(kept_frame) != A6)
        fatal_error("drawing code of projectile image %u returned with A7 %06x or A6 %06x changed", image, A7, A6);
    if (D5 != frame_arg(1) || D7 != uint32_t(kept_image) || A4 != projectile_images.address() || A5 != expected_a5)
        fatal_error("drawing code of projectile image %u returned with D5, D7, A4 or A5 changed", image);
}

}  // namespace

// (page offset). D7 = the projectile, A2 its record; at the call the
// registers of the drawing contract.
ROUTINE(draw_projectiles)
    COUNT(4);
    link_a6(-frame_size);
    save_registers(draw_mask);
    kept_frame = A6;
    D7 = 0;
  LOOP(records);
    COUNT(5);
    A2 = projectiles + projectile::size * D7;
    if (read8(A2 + projectile::state) != projectile_flying || read8(A2 + projectile::on_screen) == 0) goto next;
    COUNT(2);
    if (read32(A2 + projectile::frames) == 0) goto next;
    COUNT(4);
    D6 = shown_image(A2);
    if (D6 >= projectile_image_count) {
        COUNT(1);
        if (log_first_time(bad_projectile_image_logged))
            log_message(1, "projectile %u shows image %u: the image table has 66: not drawn", D7, D6);
        goto next;
    }
    COUNT(14);
    push_args({uint32_t(read16_signed(A2 + projectile::x) * 4u),
               uint32_t(read16_signed(A2 + projectile::y) * 4u), draw_buffer + frame_arg(1), row_offsets});
    kept_image = D7;
    D5 = frame_arg(1);
    D0 = D6 * 4;
    A3 = projectile_types + projectile_type::size * read8(A2 + projectile::type);
    A4 = projectile_images.address();
    A0 = read32(A4 + D0);
    CALL_GUEST_UNCHECKED_AT(A0, draw_projectiles_return);
    COUNT(3);
    check_drawing_return();
    A7 += 4 * draw_args;
    A2 = projectiles + projectile::size * D7;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < projectile_count) AGAIN(records);
    COUNT(3);
    restore_registers(draw_mask);
    unlink_a6();
    RTS();
END_ROUTINE(draw_projectiles)

// (page offset). D7 = the projectile, A2 its record.
ROUTINE(erase_projectiles)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    D7 = 0;
  LOOP(records);
    COUNT(5);
    A2 = projectiles + projectile::size * D7;
    if (read8(A2 + projectile::state) == projectile_free || read8(A2 + projectile::was_on_screen) == 0) goto next;
    COUNT(6);
    push_args({uint32_t(read16_signed(A2 + projectile::last_x)), uint32_t(read16_signed(A2 + projectile::last_y)),
               draw_buffer + frame_arg(1)});
    CALL(erase_block_32x32);
    COUNT(1);
    A7 += 12;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < projectile_count) AGAIN(records);
    COUNT(3);
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(erase_projectiles)
