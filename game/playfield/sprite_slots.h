// The 21 sprite slots (0 the hero, 1 to 20 the enemies): each property is a
// table of 21 entries in the data area (game/lib/globals.def). init_sprites
// resets the position, life and erase entries at the start of a visit;
// frame_draw_call and frame_draw_return carry the drawing contract of enemy
// frames and kill bursts, whose code comes from the playfield data.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t sprite_slots = 21;

// The drawing code at `code` (an enemy's slot_frame entry or a burst image of
// projectile_images) is called with D7 = slot, D0 = 4 × slot and four long
// arguments, first nearest the return address: pixel x, pixel y, the page to
// draw into and row_offsets (240 row start offsets, 416 apart). This pushes
// the arguments, sets the registers and gives the address to call:
//
//     CALL_GUEST(frame_draw_call(slot_frame[s], s, x, y, page));
//     frame_draw_return(slot_frame[s], A6 - frame_bytes);
//
// frame_draw_return checks that the code came back with the stack as it
// found it (A7 at the arguments; `stack_before` is A7 before the pushes, as
// the caller finds it again from its frame) and drops the arguments; a
// broken contract is fatal, naming the code's address. The contract asks
// nothing of the registers: what the caller needs after the call it keeps
// in its frame.
uint32_t frame_draw_call(uint32_t code, uint32_t slot, uint32_t x, uint32_t y, uint32_t page);
void frame_draw_return(uint32_t code, uint32_t stack_before);
