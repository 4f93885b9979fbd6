// Smooth motion: the interpreted drawing calls of each picture are recorded,
// and shown fields between two page flips show their sprites at in-between
// positions. Guest memory is put back after every field.
#pragma once

#include <cstdint>

#include "runtime/machine/state_stream.h"

inline constexpr int32_t smooth_slot_count = 4;
inline constexpr int32_t smooth_blit_capacity = 128;
inline constexpr int32_t smooth_write_capacity = 49152;

struct SmoothBlit {
    uint32_t call_site;
    uint32_t d7;
    int32_t x, y;
    int32_t first_write;
    int32_t write_count;
};

struct SmoothWrite {
    uint32_t address;
    uint8_t old_byte;
    uint8_t new_byte;
    uint8_t reserved[2];
};

// The head of a slot, saved in states as 3,120 bytes.
struct SmoothSlot {
    int32_t active;
    int32_t displayed;
    int32_t overflow;
    uint32_t base;
    uint32_t size;
    int32_t stride;
    int32_t scroll_x, scroll_y;
    uint64_t flip_field;
    int32_t blit_count;
    int32_t write_count;
    SmoothBlit blits[smooth_blit_capacity];
};
static_assert(sizeof(SmoothSlot) == 3120);

struct SmoothState {
    SmoothSlot slots[smooth_slot_count];
    int32_t displayed_slot;
    int32_t previous_slot;
    int32_t recording_slot;
    int32_t interpolate_this_field;
    int32_t interpolated_already;
    uint64_t field_number;
};
extern SmoothState smooth;
extern SmoothWrite smooth_write_log[smooth_slot_count][smooth_write_capacity];

// Every slot free, nothing recorded, the poke log empty.
void smooth_reset();

void smooth_begin_field(uint64_t field_number, int32_t shown);
void smooth_begin_blit(uint32_t call_site, uint32_t d7, uint32_t x, uint32_t y, uint32_t buffer, uint32_t row_table);
void smooth_end_blit();
int32_t smooth_recording();
void smooth_record_write(uint32_t address, uint32_t size, uint32_t value);
void smooth_plane_flip(uint32_t display_start);
void smooth_interpolate(int32_t slot);
void smooth_undo();
// Bytes poked this field and not yet put back.
uint32_t smooth_poke_count();
// The slots in a state; in read mode nothing changes unless the record is sound.
void smooth_serialize(StateStream& stream);
