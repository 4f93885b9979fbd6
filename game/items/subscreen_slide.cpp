// scroll_on_subscreen(subscreen, under) and scroll_off_subscreen(subscreen,
// under): 30 fields each, the visible height s in D7. Each step lowers the
// sound to s / 2 (not in help mode), points screen lines 0..s-1 at the last s
// lines of the subscreen, writes the table into the hidden page, chains it
// behind lct_A_head, flips page_A and waits a field.
#include "game/items/subscreen_slide.h"

#include "game/lib/globals.h"

namespace {

// Only the low 24 bits of the address are kept, so its top byte can't disturb the instruction
// bits: 0x123456 becomes 0x40123456. Row offsets are added to the finished word later, so a
// buffer's rows must not carry past bit 23.
uint32_t line_instruction(uint32_t address) { return (address & 0xFFFFFFu) | line_start_instruction; }

}  // namespace

// The two macros read arguments through this mask as well, so a routine that uses them has to save
// exactly these registers.
#define SLIDE_MASK (reg_d5 | reg_d6 | reg_d7 | reg_a2)

// The sound level of height s, unless in help mode.
#define SLIDE_SOUND()                 \
    COUNT(2);                         \
    if (help_mode != 0) goto quiet;   \
    COUNT(3);                         \
    D0 = D7;                          \
    D1 = 2;                           \
    CALL(lib_sdiv32);                 \
    COUNT(2);                         \
    push32(D0);                       \
    CALL(attenuation);                \
    COUNT(1);                         \
    A7 += 4;                          \
  quiet:                              \
    COUNT(4);                         \
    D6 = 0;                           \
    A2 = line_instruction(saved_arg(SLIDE_MASK, 1) + (slide_lines - D7) * slide_row_bytes)

// The table into the hidden page, chained, flipped, one field waited.
#define SLIDE_SHOW()                                                                      \
    COUNT(3);                                                                             \
    D5 = page_A == 1 ? lct_A0 : lct_A1;                                                   \
    push_args({video_path, D5, 0, 0, slide_lines, 1, plane_A_line_table});                \
    CALL(dc_write_lct);                                                                   \
    COUNT(3);                                                                             \
    A7 += 28;                                                                             \
    push_args({video_path, lct_A_head, 2, D5, 0});                                        \
    CALL(dc_llnk);                                                                        \
    COUNT(4);                                                                             \
    A7 += 20;                                                                             \
    page_A = 1 - page_A;                                                                  \
    CALL(wait_for_line_event)

ROUTINE(scroll_on_subscreen)
    COUNT(5);
    save_registers(SLIDE_MASK);
    A2 = line_instruction(saved_arg(SLIDE_MASK, 2));
    D6 = 0;
  LOOP(under);
    COUNT(4);
    write32(plane_A_line_table + 4 * D6, A2 + slide_row_bytes * D6);
    D6 += 1;
    if (D6 < slide_lines) AGAIN(under);
    COUNT(1);
    // Height 0 comes first: that field still shows only the picture underneath.
    D7 = 0;
  LOOP(steps);
    SLIDE_SOUND();
  LOOP(top);
    COUNT(2);
    if (D6 >= D7) goto shown;
    COUNT(3);
    write32(plane_A_line_table + 4 * D6, A2 + slide_row_bytes * D6);
    D6 += 1;
    AGAIN(top);
  shown:
    SLIDE_SHOW();
    COUNT(2);
    D7 += slide_step;
    // The test follows the addition, so the last height shown is 232, after 30 fields.
    if (D7 < slide_lines) AGAIN(steps);
    COUNT(2);
    if (help_mode != 0) goto done;
    COUNT(2);
    push_args({sound_lowered});
    CALL(attenuation);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(2);
    restore_registers(SLIDE_MASK);
    RTS();
END_ROUTINE(scroll_on_subscreen)

ROUTINE(scroll_off_subscreen)
    COUNT(3);
    save_registers(SLIDE_MASK);
    // Starts at full height: the first pass writes all 240 lines from the subscreen and none from
    // below.
    D7 = slide_lines;
  LOOP(steps);
    SLIDE_SOUND();
  LOOP(top);
    COUNT(2);
    if (D6 >= D7) goto lower;
    COUNT(3);
    write32(plane_A_line_table + 4 * D6, A2 + slide_row_bytes * D6);
    D6 += 1;
    AGAIN(top);
  lower:
    COUNT(2);
    // D6 stands at s here and is not reset. A2 starts at line s of the lower picture and the loop
    // adds D6 - s, so screen line n shows line n: that picture stays still while the subscreen
    // leaves.
    A2 = line_instruction(saved_arg(SLIDE_MASK, 2) + D7 * slide_row_bytes);
  LOOP(bottom);
    COUNT(2);
    if (D6 >= slide_lines) goto shown;
    COUNT(3);
    write32(plane_A_line_table + 4 * D6, A2 + slide_row_bytes * (D6 - D7));
    D6 += 1;
    AGAIN(bottom);
  shown:
    SLIDE_SHOW();
    COUNT(2);
    D7 -= slide_step;
    // Ends on exactly 0, which works because 240 is a multiple of slide_step; another step size
    // could miss 0 and wrap round. The last height shown is 8.
    if (D7 != 0) AGAIN(steps);
    COUNT(2);
    // Comes after the last field, since the buffer is on screen during the slide.
    push_args({saved_arg(SLIDE_MASK, 1)});
    CALL(clear_buffer_416x240);
    COUNT(2);
    // Reuses the argument slot of the call before, so one A7 += 4 drops it. Level 0 is set in help
    // mode as well.
    rewrite_args({0});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    restore_registers(SLIDE_MASK);
    RTS();
END_ROUTINE(scroll_off_subscreen)
