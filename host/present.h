// Field presentation: the field count, frame dumps, the field limit, the
// presenters and the pacing to 60 fields a second.
#pragma once

#include <cstdint>

#include "host/platform/platform.h"

inline constexpr int32_t field_width = 768;
inline constexpr int32_t field_height = 240;

extern uint64_t presented_count;   // fields presented so far; the first is number 1
extern int32_t gpu_ok;             // 1 while the Direct3D presenter is in use

// The field the video driver composed into its frame buffer: field_width by
// field_height pixels 0x00RRGGBB, row after row.
const uint32_t* video_frame_pixels();

// Counts, dumps, ends the program at the field limit, shows and paces one field.
void present_field(const uint32_t* pixels, int32_t width, int32_t height);
// host_services.present_field: the video driver's field.
void present_video_field();
// host_services.field_pixels_wanted: 1 when the next field presented shows in
// the window or is dumped; with run-ahead on also when the one after it is
// dumped, as an abandoned run-ahead presents the last field shown again.
int32_t video_field_pixels_wanted();

// A 32-bit top-down BMP of the pixels ("BM", 54 bytes of headers, then each
// pixel as blue, green, red, 0). 0, or -1 when the file cannot be written.
int32_t write_frame_dump(const char* path, const uint32_t* pixels, int32_t width, int32_t height);

// The 4:3 picture centred in the client area, with the bars around it.
GdiLayout gdi_layout(int32_t client_width, int32_t client_height);

// The pacing clock: its start, and the deadline of the next field as the
// field count since the last re-basing, in exact fractions of a second.
struct PacingClock {
    uint64_t start;       // counter value at start
    uint64_t frequency;   // counter ticks per second
    int32_t based;        // 0 until the first paced field
    uint64_t base;        // ticks since start at the last re-basing
    uint64_t fields;      // fields since then; the deadline is base + fields / 60 s
};
extern PacingClock pacing;

// Takes the counter's frequency and start and asks for the 1 ms timer
// resolution. Called once by host_init.
void pacing_start();
// Waits until the field's 1/60 s is over; re-bases when more than 1/4 s behind.
void pace_field();
