// The intro program's play set-up: the PCB, the header record played into
// the backdrop and header lists, the backdrop on plane B, the colours into
// plane A's FCT and the ring of two frame lists.
#include "bumper/play_setup.h"

#include "bumper/globals.h"

namespace {

// The frame: D0 (file path) at A5-16, D1 (lent PCB) at A5-12, A0, A1; then the locals.
INTRO_FRAME_LOCAL(f_path, -16, u32)
INTRO_FRAME_LOCAL(f_lent, -12, u32)
INTRO_FRAME_LOCAL(f_pcb, -20, u32)
INTRO_FRAME_LOCAL(f_last_pcl, -24, u32)
INTRO_FRAME_LOCAL(f_previous, -28, u32)
INTRO_FRAME_LOCAL(f_ring, -32, u32)
INTRO_FRAME_LOCAL(f_colours, -36, u32)
INTRO_FRAME_LOCAL(f_table, -40, u32)
INTRO_FRAME_LOCAL(f_records, -44, u32)
constexpr uint32_t locals = 56;
constexpr uint32_t plane_a_slot = 8;    // A5 + 8: the plane A memory argument, used as a cursor
constexpr uint32_t plane_b_slot = 12;   // A5 + 12: plane B's

constexpr uint32_t intro_channels = 0x00018001;
constexpr uint16_t intro_audio = 0x8000;

// The names of the header block's four items, in the module image.
constexpr uint32_t colour_count_name = 0x0e101d;
constexpr uint32_t colour_table_name = 0x0e1023;
constexpr uint32_t frame_sizes_name = 0x0e1029;
constexpr uint32_t frame_count_name = 0x0e1035;

}  // namespace

// (file path, lent PCB or 0; plane A memory, plane B memory, tall flag): 0, or -1.
ROUTINE(bumper_play_setup)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0 | reg_a1);
    D0 = uint32_t(-140);
    CALL(bumper_stack_check);
    COUNT(3);
    A7 -= locals;
    if (f_lent != 0) {
        COUNT(7);
        A0 = f_lent;
        f_pcb = A0;
        write16(A0 + 2, play_signal);
        write32(A0 + 8, read32(A0 + 8) | intro_channels);
        write16(A0 + 12, intro_audio);
        f_records = read32(A0 + 4);
    } else {
        COUNT(7);
        D0 = play_signal;
        D1 = 1;
        push_args({intro_channels, intro_audio, 128, A5 + plane_a_slot});
        CALL(bumper_make_pcb);
        COUNT(3);
        A7 += 16;
        if (D0 == 0) goto failed;
        COUNT(2);
        f_pcb = D0;
        f_records = 0;
    }
    COUNT(7);
    write32(f_pcb + 4, 1);
    bumper_pcb = f_pcb;
    D0 = 0;
    D1 = 40;
    push_args({0, 129, A5 + plane_b_slot});
    CALL(bumper_make_pcl);
    COUNT(3);
    A7 += 12;
    if (D0 == 0) goto failed;
    COUNT(9);
    f_last_pcl = D0;
    write32(read32(f_pcb + 14) + 4 * 16, D0);
    bumper_backdrop_pcl = D0;
    D0 = 0;
    D1 = 1;
    push_args({0, 129, A5 + plane_b_slot});
    CALL(bumper_make_pcl);
    COUNT(3);
    A7 += 12;
    if (D0 == 0) goto failed;
    COUNT(5);
    f_last_pcl = D0;
    write32(read32(f_pcb + 22) + 4 * 16, D0);
    bumper_header_pcl = D0;

    // The header record, with signals held until the sleep.
    COUNT(2);
    D0 = 1;
    CALL(bumper_sigmask);
    COUNT(4);
    D0 = f_path;
    D1 = 0;
    push_args({0});
    CALL(bumper_lseek);
    COUNT(4);
    A7 += 4;
    D0 = f_path;
    D1 = bumper_pcb;
    CALL(bumper_ss_play);
    COUNT(2);
    D0 = 0;
    CALL(bumper_sleep);
    COUNT(9);
    write32(f_pcb + 4, f_records + 1);
    push_args({bumper_line_offset, 0, 0x40000000u | (read32(bumper_backdrop_pcl + 10) & 0xFFFFFFu)});
    D0 = bumper_video_path;
    D1 = display_id(3);
    CALL(bumper_dc_write_lct_instr);
    COUNT(5);
    A7 += 12;
    bumper_backdrop_ready = 1;

    // The header block's items.
    D0 = read32(bumper_header_pcl + 10);
    D1 = colour_count_name;
    CALL(bumper_find_item);
    COUNT(2);
    if (D0 == 0) goto failed;
    COUNT(4);
    f_colours = read32(D0);
    D0 = read32(bumper_header_pcl + 10);
    D1 = colour_table_name;
    CALL(bumper_find_item);
    COUNT(2);
    if (D0 == 0) goto failed;
    COUNT(4);
    f_table = D0;
    D0 = read32(bumper_header_pcl + 10);
    D1 = frame_sizes_name;
    CALL(bumper_find_item);
    COUNT(2);
    if (D0 == 0) goto failed;
    COUNT(4);
    bumper_frame_sizes = D0;
    D0 = read32(bumper_header_pcl + 10);
    D1 = frame_count_name;
    CALL(bumper_find_item);
    COUNT(2);
    if (D0 == 0) goto failed;

    // Colours: 64 for CLUT bank 0 at 21 to 84, the rest from 86 on (none
    // when the count is 64 or less).
    COUNT(7);
    bumper_frame_count = int32_t(read32(D0));
    push_args({21, 64, f_table});
    D0 = bumper_video_path;
    D1 = display_id(0);
    CALL(bumper_dc_write_fct);
    COUNT(7);
    A7 += 12;
    push_args({86, int32_t(f_colours) > 64 ? f_colours - 64 : 0, f_table + 256});
    D0 = bumper_video_path;
    D1 = display_id(0);
    CALL(bumper_dc_write_fct);
    COUNT(2);
    A7 += 12;
    f_ring = 0;

    // The frame ring on video channel 15. A frame of more than 3 sectors
    // would overrun its buffer: its size is held to 3.
  LOOP(ring);
    COUNT(5);
    D0 = frame_signal;
    D1 = ring_sectors;
    push_args({0, 128, A5 + plane_a_slot});
    CALL(bumper_make_pcl);
    COUNT(3);
    A7 += 12;
    if (D0 == 0) goto failed;
    COUNT(5);
    f_last_pcl = D0;
    {
        const uint32_t size = read32(bumper_frame_sizes + 4 * f_ring);
        write32(D0 + 14, size > ring_sectors ? ring_sectors : size);
    }
    if (f_ring == 0) {
        COUNT(3);
        write32(read32(f_pcb + 14) + 4 * 15, D0);
        bumper_frame_pcl = D0;
    } else {
        COUNT(2);
        write32(f_previous + 6, D0);
    }
    COUNT(4);
    f_previous = D0;
    f_ring = f_ring + 1;
    if (f_ring < 2) AGAIN(ring);
    COUNT(3);
    write32(f_previous + 6, bumper_frame_pcl);
    D0 = 0;
    goto done;
failed:
    COUNT(1);
    D0 = minus_one;
done:
    COUNT(4);
    A7 = A5 - 12;
    D1 = pop32();
    A0 = pop32();
    A1 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_play_setup)
