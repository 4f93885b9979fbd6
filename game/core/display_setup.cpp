// The display set-up. Stack arguments of the calls are dropped in batches;
// the end releases the frame whatever is left.
#include "game/core/display_setup.h"

#include "game/core/buffer_layout.h"
#include "game/core/field_wait.h"
#include "game/core/signal_handler.h"
#include "game/lib/bindings.h"
#include "game/lib/csd.h"
#include "game/lib/globals.h"
#include "game/lib/heap.h"
#include "game/lib/strings.h"

#include <initializer_list>

namespace {

// The CSD device type of video devices, and the modes the paths are opened in.
constexpr uint32_t csd_video_type = 3;
constexpr uint32_t video_open_mode = 3;
constexpr uint32_t setstat39_open_mode = 0xC3;
constexpr uint32_t colour_memory_A = 128;
constexpr uint32_t colour_memory_B = 129;
constexpr uint32_t fct_length = 150;
constexpr uint32_t page_lines = 480;
constexpr uint32_t head_lines = 4;
constexpr uint32_t top_lines = 40;


}  // namespace

// A3 = the video device's CSD parameter text while the standard is decided;
// D7 = the path of the device for function 0x39.
ROUTINE(pre_bumper_video_init)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d7 | reg_a3);
    push_args({csd_video_type, 1});
    CALL(csd_devname);
    COUNT(6);
    video_device_name = D0;
    push_args({D0, video_open_mode});
    CALL(lib_open);
    COUNT(4);
    video_path = D0;
    push_args({video_device_name});
    CALL(csd_devparam);
    COUNT(7);
    A3 = D0;
    push_args({1, A3, uint32_t(display_pattern_a.address())});
    CALL(lib_strpos);
    A7 += 32;
    if (D0 == 0) goto not_a;
    COUNT(10);
    tall_display = 1;
    push_args({video_path, 0});
    CALL(dc_setstat_19);
    COUNT(5);
    goto standard_known;
  not_a:
    COUNT(11);
    tall_display = 0;
    push_args({1, A3, uint32_t(display_pattern_b.address())});
    CALL(lib_strpos);
    COUNT(8);
    if (D0 == 0) goto neither;
    push_args({video_path, 0});
    CALL(dc_setstat_19);
    COUNT(5);
    A7 += 12;
    goto standard_known;
  neither:
    push_args({video_path, 1});
    CALL(dc_setstat_19);
    COUNT(4);
    A7 += 12;
  standard_known:
    A7 += 8;
    push_args({A3});
    CALL(lib_free);
    COUNT(2);
    CALL(prepare_mod_dir);
    COUNT(4);
    push_args({uint32_t(setstat39_device_name.address()), setstat39_open_mode});
    CALL(lib_open);
    COUNT(4);
    D7 = D0;
    push_args({D7});
    CALL(ss_setstat_39);
    COUNT(3);
    push_args({D7});
    CALL(lib_close);
    COUNT(5);
    push_args({video_path, 0});
    CALL(dc_setstat_15);
    COUNT(7);
    push_args({video_path, 0, fct_length, 0});
    CALL(dc_crfct);
    COUNT(9);
    fct_A = D0;
    push_args({video_path, 1, fct_length, 0});
    CALL(dc_crfct);
    COUNT(8);
    fct_B = D0;
    push_args({video_path, 0, page_lines, 0});
    CALL(dc_crlct);
    COUNT(8);
    lct_A0 = D0;
    push_args({video_path, 0, page_lines, 0});
    CALL(dc_crlct);
    COUNT(9);
    lct_A1 = D0;
    push_args({video_path, 1, page_lines, 0});
    CALL(dc_crlct);
    COUNT(9);
    lct_B0 = D0;
    push_args({video_path, 1, page_lines, 0});
    CALL(dc_crlct);
    COUNT(9);
    lct_B1 = D0;
    push_args({video_path, 0, head_lines, 0});
    CALL(dc_crlct);
    COUNT(10);
    lct_A_head = D0;
    push_args({video_path, 1, head_lines, 0});
    CALL(dc_crlct);
    COUNT(4);
    lct_B_head = D0;
    A7 = A6 - 8;
    if (tall_display == 0) goto blocks;
    COUNT(8);
    push_args({video_path, 0, top_lines, 0});
    CALL(dc_crlct);
    COUNT(10);
    lct_A_top = D0;
    push_args({video_path, 1, top_lines, 0});
    CALL(dc_crlct);
    COUNT(2);
    lct_B_top = D0;
    A7 += 32;
  blocks:
    COUNT(4);
    push_args({plane_A_block_size, colour_memory_A});
    CALL(lib_srqcmem);
    COUNT(5);
    draw_buffer = D0;
    push_args({plane_B_block_size, colour_memory_B});
    CALL(lib_srqcmem);
    COUNT(18);
    plane_B_block = D0;
    plane_A_buf0 = draw_buffer;
    plane_A_buf1 = plane_A_buf0 + 99872;
    display_block = plane_A_buf1 + 99840;
    plane_B_buf0 = plane_B_block;
    plane_B_buf1 = plane_B_block + 92160;
    plane_B_buf2 = plane_B_block + 184320;
    pf_block = plane_B_block + 276480;
    CALL(clear_buffers);
    COUNT(9);
    push_args({video_path, fct_A, 0, 12, uint32_t(pre_fct_A_words.address())});
    CALL(dc_write_fct);
    COUNT(9);
    push_args({video_path, fct_B, 0, 12, uint32_t(pre_fct_B_words.address())});
    CALL(dc_write_fct);
    COUNT(7);
    push_args({video_path, fct_A, lct_A0, 0});
    CALL(dc_flnk);
    COUNT(7);
    push_args({video_path, fct_B, lct_B0, 0});
    CALL(dc_flnk);
    COUNT(7);
    push_args({video_path, lct_A0, 478, lct_A0, 478});
    CALL(dc_llnk);
    COUNT(7);
    push_args({video_path, lct_B0, 478, lct_B0, 478});
    CALL(dc_llnk);
    COUNT(5);
    push_args({video_path, fct_A, fct_B});
    CALL(dc_exec);
    COUNT(2);
    rtr_block = display_block;
    CALL(init_rtr);
    COUNT(4);
    A7 = A6 - 8;
    restore_registers(reg_d7 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(pre_bumper_video_init)

// A3 = the address of fct_tail_words.
ROUTINE(post_bumper_video_init)
    COUNT(4);
    link_a6(0);
    save_registers(reg_a3);
    A3 = fct_tail_words.address();
    CALL(clear_buffers);
    COUNT(4);
    push_args({load_block_size, colour_memory_A});
    CALL(lib_srqcmem);
    COUNT(2);
    load_block = D0;
    CALL(align_buffers_and_tables);
    COUNT(9);
    push_args({video_path, fct_A, 0, 12, uint32_t(post_fct_A_words.address())});
    CALL(dc_write_fct);
    COUNT(9);
    push_args({video_path, fct_B, 0, 12, uint32_t(post_fct_B_words.address())});
    CALL(dc_write_fct);
    COUNT(1);
    CALL(plane_B_over_A);
    COUNT(12);
    write32(palette_block, 0xC3000000u);
    write32(palette_block + 4 * 65, 0xC3000001u);
    push_args({video_path, fct_A, 12, 130, palette_block});
    CALL(dc_write_fct);
    COUNT(8);
    push_args({video_path, fct_A, 142, 8, A3});
    CALL(dc_write_fct);
    COUNT(12);
    write32(palette_block, 0xC3000002u);
    write32(palette_block + 4 * 65, 0xC3000003u);
    push_args({video_path, fct_B, 12, 130, palette_block});
    CALL(dc_write_fct);
    COUNT(8);
    push_args({video_path, fct_B, 142, 8, A3});
    CALL(dc_write_fct);
    COUNT(15);
    write32(palette_block, 0xC3000000u);
    write32(palette_block + 4 * 65, 0xC3000001u);
    push_args({video_path, lct_A0, 0, 0, display_start(plane_A_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_A1, 0, 0, display_start(plane_A_buf1)});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_B0, 0, 0, display_start(plane_B_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_B1, 0, 0, display_start(plane_B_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(6);
    push_args({lct_A0, 0, 63});
    CALL(set_icf);
    COUNT(6);
    push_args({lct_A1, 0, 63});
    CALL(set_icf);
    COUNT(6);
    push_args({lct_B0, 1, 0});
    CALL(set_icf);
    COUNT(6);
    push_args({lct_B1, 1, 63});
    CALL(set_icf);
    COUNT(8);
    push_args({video_path, lct_A0, 406, 1, signal_instruction});
    CALL(dc_write_lct_instr);
    COUNT(8);
    push_args({video_path, lct_A1, 406, 1, signal_instruction});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_A_head, 0, 0, display_start(plane_A_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_B_head, 0, 0, display_start(plane_B_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(5);
    push_args({lct_A_head, 0, 0});
    CALL(set_icf);
    COUNT(6);
    push_args({lct_B_head, 1, 0});
    CALL(set_icf);
    COUNT(9);
    push_args({video_path, lct_A_head, 2, lct_A0, 0});
    CALL(dc_llnk);
    COUNT(9);
    push_args({video_path, lct_B_head, 2, lct_B0, 0});
    CALL(dc_llnk);
    COUNT(3);
    A7 = A6 - 4;
    if (tall_display == 0) goto normal;
    COUNT(9);
    push_args({video_path, lct_A_top, 38, lct_A_head, 0});
    CALL(dc_llnk);
    COUNT(9);
    push_args({video_path, lct_B_top, 38, lct_B_head, 0});
    CALL(dc_llnk);
    COUNT(8);
    push_args({video_path, lct_A0, 478, lct_A_top, 0});
    CALL(dc_llnk);
    COUNT(8);
    push_args({video_path, lct_A1, 478, lct_A_top, 0});
    CALL(dc_llnk);
    COUNT(8);
    push_args({video_path, lct_B0, 478, lct_B_top, 0});
    CALL(dc_llnk);
    COUNT(8);
    push_args({video_path, lct_B1, 478, lct_B_top, 0});
    CALL(dc_llnk);
    COUNT(11);
    push_args({video_path, lct_A_top, 0, 0, display_start(plane_A_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(11);
    push_args({video_path, lct_B_top, 0, 0, display_start(plane_B_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(5);
    push_args({lct_A_top, 0, 0});
    CALL(set_icf);
    COUNT(6);
    push_args({lct_B_top, 1, 0});
    CALL(set_icf);
    COUNT(7);
    push_args({video_path, fct_A, lct_A_top, 0});
    CALL(dc_flnk);
    COUNT(7);
    push_args({video_path, fct_B, lct_B_top, 0});
    CALL(dc_flnk);
    COUNT(2);
    A7 = A6 - 4;
    goto chained;
  normal:
    COUNT(7);
    push_args({video_path, fct_A, lct_A_head, 0});
    CALL(dc_flnk);
    COUNT(7);
    push_args({video_path, fct_B, lct_B_head, 0});
    CALL(dc_flnk);
    COUNT(1);
    A7 = A6 - 4;
  chained:
    COUNT(6);
    push_args({video_path, sig_line_event, 0});
    CALL(dc_line_signal);
    COUNT(6);
    page_A = 0;
    D0 = 0;
    A7 = A6 - 4;
    restore_registers(reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(post_bumper_video_init)
