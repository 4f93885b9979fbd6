// The layout of the game's buffers and tables in its colour-memory blocks.
#include "game/core/buffer_layout.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/projectiles/projectile_records.h"

ROUTINE(align_buffers_and_tables)
    COUNT(63);
    link_a6(0);
    // The load block.
    macro_block_buf = load_block;
    area_data_buf = macro_block_buf + 2048;
    pf_load_buf_c = area_data_buf + 81920;
    record_buf = area_data_buf + 93184;
    effects_buf_a = record_buf + 2048;
    // The display block.
    rtr_block = display_block;
    row_offsets = rtr_block + 514;
    plane_A_line_table = row_offsets + 960;
    pf_line_table = plane_A_line_table + 960;
    palette_block = pf_line_table + 2880;
    menu_icons = palette_block + 520;
    pf_load_buf = menu_icons + 23552;
    label_images = menu_icons + 23552;
    projectile_cmap_buf = pf_load_buf + 20480;
    projectile_buf = projectile_cmap_buf + 1392;
    hero_graphics = projectile_buf + 3072;
    cmap_buf_a = hero_graphics + 24576;
    effects_buf_b = cmap_buf_a + 1392;
    // The playfield block.
    pf_map = pf_block;
    cmap_buf_b = pf_map + 18432;
    projectile_data_buf = cmap_buf_b + 4176;
    sprite_record_buf = projectile_data_buf + 2048;
    pf_info = sprite_record_buf + 4096;
    sprite_defs = pf_info + 32;
    riding_paths = pf_info + 4096;
    riding_paths_b = riding_paths + 378;
    slot_image_high = riding_paths_b + 378;
    slot_image_low = slot_image_high + 504;
    CALL(init_sprite_buffer_addresses);
    COUNT(1);
    CALL(init_cmap_addresses);
    COUNT(1);
    CALL(init_table_widths);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(align_buffers_and_tables)

// D6 = the base, D7 = the slot index - 1, D3 = the record offset.
ROUTINE(init_sprite_buffer_addresses)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d3 | reg_d6 | reg_d7);
    D6 = sprite_record_buf;
    slot_block_info[0] = uint32_t(hero_block_info.address());
    D7 = 0;
  LOOP(block_info);
    COUNT(11);
    D3 = D7 << 5;
    A0 = slot_block_info.element_address(D7 + 1);
    write32(A0, D6 + D3);
    D7 += 1;
    if (int32_t(D7) < 20) AGAIN(block_info);
    COUNT(7);
    D6 += 640;
    slot_info[0] = uint32_t(hero_sprite_info.address());
    D7 = 0;
  LOOP(sprite_info);
    COUNT(17);
    D3 = D7 * 48;
    A0 = slot_info.element_address(D7 + 1);
    write32(A0, D6 + D3);
    D7 += 1;
    if (int32_t(D7) < 20) AGAIN(sprite_info);
    COUNT(13);
    D6 += 960;
    slot_position[0] = uint32_t(hero_position.address());
    D7 = 0;
  LOOP(position);
    COUNT(11);
    D3 = D7 << 4;
    A0 = slot_position.element_address(D7 + 1);
    write32(A0, D6 + D3);
    D7 += 1;
    if (int32_t(D7) < 20) AGAIN(position);
    COUNT(7);
    D6 += 320;
    slot_images = D6;
    restore_registers(reg_d3 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(init_sprite_buffer_addresses)

// D7 = k, D3 = the block offset.
ROUTINE(init_cmap_addresses)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d3 | reg_d6 | reg_d7);
    cmap_table[0] = cmap_buf_a;
    D7 = 0;
  LOOP(playfield);
    COUNT(2);
    if (int32_t(D7) >= 3) goto projectiles;
    COUNT(15);
    D3 = D7 * cmap_block_size;
    A0 = cmap_table.element_address(D7 + 1);
    write32(A0, cmap_buf_b + D3);
    D7 += 1;
    AGAIN(playfield);
  projectiles:
    COUNT(3);
    D7 = 0;
  LOOP(projectile);
    COUNT(2);
    if (int32_t(D7) >= 2) goto done;
    COUNT(15);
    D3 = D7 * cmap_block_size;
    A0 = cmap_table.element_address(D7 + 4);
    write32(A0, projectile_cmap_buf + D3);
    D7 += 1;
    AGAIN(projectile);
  done:
    COUNT(3);
    restore_registers(reg_d3 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(init_cmap_addresses)

// D7 = the row, D3 = its offset.
ROUTINE(init_table_widths)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d3 | reg_d7);
    D7 = 0;
  LOOP(row);
    COUNT(15);
    D3 = D7 * 416;
    A0 = row_offsets + 4 * D7;
    write32(A0, D3);
    D7 += 1;
    if (int32_t(D7) < 240) AGAIN(row);
    COUNT(3);
    restore_registers(reg_d3 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(init_table_widths)

// The argument slot of the first clear is reused by the others; D7 counts the
// head's longs.
ROUTINE(clear_buffers)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d3 | reg_d7);
    push_args({plane_A_buf0 + 32});
    CALL(clear_buffer_416x240);
    COUNT(3);
    A0 = plane_A_buf0;
    D7 = 0;
  LOOP(head);
    COUNT(9);
    write32(A0 + 4 * D7, 0);
    D7 += 1;
    if (int32_t(D7) < 8) AGAIN(head);
    COUNT(2);
    rewrite_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(2);
    rewrite_args({display_block});
    CALL(clear_buffer_384x240);
    COUNT(2);
    rewrite_args({plane_B_buf0});
    CALL(clear_buffer_384x240);
    COUNT(2);
    rewrite_args({plane_B_buf1});
    CALL(clear_buffer_384x240);
    COUNT(2);
    rewrite_args({plane_B_buf2});
    CALL(clear_buffer_384x240);
    COUNT(4);
    A7 += 4;
    restore_registers(reg_d3 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(clear_buffers)
