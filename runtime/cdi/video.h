// The video decoder and the pointer: display control tables, the decoder's
// registers, plane decoding and mixing, field rendering, the graphics cursor.
// The status-call entry points and render_field/video_init are in drivers.h.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/state_stream.h"

inline constexpr int frame_width = 768;
inline constexpr int frame_height = 240;
inline constexpr int source_width = 384;   // source pixels of a normal-resolution line

// The composed field, 0x00RRGGBB, row after row. The host reads it when
// presenting and drawing its message.
alignas(64) extern uint32_t frame_buffer[frame_width * frame_height];
// Fields rendered since start, shown or not.
extern uint32_t field_counter;

inline constexpr uint32_t display_nop = 0x10000000;
inline constexpr int fct_capacity = 32;   // ids 1..31
inline constexpr int lct_capacity = 64;   // ids 1..63
inline constexpr uint16_t E_BadTable = 188;
inline constexpr uint16_t E_TableFull = 189;

struct FctRecord {
    int32_t active;
    int32_t plane;
    int32_t length;
    int32_t creation_byte;
    std::vector<uint32_t> entries;   // max(length, 0) + 1; the last is never executed
    int32_t start_lct;
    int32_t start_line;
};

struct LctRecord {
    int32_t active;
    int32_t plane;
    int32_t lines;                   // rows
    int32_t full_resolution;         // 0: line numbers are halved to rows
    std::vector<uint32_t> entries;   // max(lines, 0) * 8, row r at 8r..8r+7
};

extern FctRecord fct_table[fct_capacity];
extern LctRecord lct_table[lct_capacity];
extern int32_t executing_fct[2];   // plane A, plane B

struct LineSignal {
    int32_t signal;
    int32_t countdown;   // -1: disarmed
    int32_t pid;
};
extern LineSignal line_signal;

struct PlaneRegisters {
    uint32_t display_address;
    int32_t start_loaded;
    uint32_t display_parameters;
    int32_t icf;
    int32_t mosaic_factor;
    int32_t mosaic_on;
    uint32_t transparent_colour;
    uint32_t mask_colour;
    uint32_t dyuv_start;
    int32_t clut_bank;
};

struct DecoderRegisters {
    uint32_t clut[256];
    uint32_t icm;
    uint32_t tcr;
    uint32_t plane_order;
    uint32_t backdrop;
    uint32_t region[8];
    PlaneRegisters plane[2];
    int32_t signal_count;
};
extern DecoderRegisters decoder;

struct DecodedLine {
    int32_t coding;   // 0: plane off
    // Cache-line aligned, as the mixing's vector loads and the decoding's
    // stores are.
    alignas(64) uint32_t pixels[frame_width + 48];   // colours 0..767; the rest is room for the run-length decoder's stores
    uint8_t transparency[frame_width];
    int32_t paired;   // 1 when each odd pixel and byte equals its even neighbour
    // 1 when pixels and transparency hold only the line's 384 source pixels,
    // each to be shown twice (decode_shown_plane_line; the mixing widens such
    // a line where it needs all 768).
    int32_t compact;
};
extern DecodedLine decoded_line[2];

// Where each plane's line walk stands during a field.
struct LineWalk {
    int32_t lct;
    int32_t row;
};
extern LineWalk line_walk[2];

struct GraphicsCursor {
    int32_t shown;
    int32_t resolution;
    int32_t x, y;
    int32_t hotspot_x, hotspot_y;
    int32_t width;
    int32_t lines;
    int32_t origin_x, origin_y;
    uint32_t colour;
    uint32_t flash;
    uint16_t pattern[32];
};
extern GraphicsCursor graphics_cursor;

struct PointerPosition {
    int32_t x, y;
};
extern PointerPosition pointer_position;
struct PointerSignal {
    int32_t signal;   // 0: off
    int32_t pid;
};
extern PointerSignal pointer_signal;
extern int32_t previous_button1, previous_button2;

// Display control (SS_DC) on the video path: the function in D2.w.
uint32_t display_control(uint32_t function);
// Graphics cursor (SS_GC) on the video path.
uint32_t graphics_cursor_control(uint32_t function);
void execute_display_instruction(int plane, uint32_t instruction);
void write_lct_entry(int32_t lct, int32_t row, int32_t column, uint32_t value);
// Empties every table (the entries keep their storage).
void clear_display_tables();
// Guest data that is clipped or wrapped is logged once per kind; video_init
// starts the count afresh.
void reset_table_clip_log();
void reset_decoding_log();

void decode_plane_line(int plane);
// For mixing: decode_plane_line, or, when no pixel of the plane can show on
// this line (its transparency mode hides it whatever the pixels), only what
// skip_plane_line does, as the mixing does not read that plane.
void decode_shown_plane_line(int plane);
// What decode_plane_line does to the decoder and the log, without the pixels:
// for the lines of a field that is not shown.
void skip_plane_line(int plane);
uint32_t yuv_to_rgb(int32_t y, int32_t u, int32_t v);
void mix_line(int row);

void draw_cursor();

void video_serialize(StateStream& stream);
