// What the runtime asks of the host shell. The host fills `host_services` at
// start; tests put in their own entries. Every entry has a harmless default,
// so the runtime runs (unseen and unheard) with no host at all.
#pragma once

#include <cstdint>
#include <cstdio>

// The per-field input record: filled by the host's input poll, read by the
// video driver (pointer movement) and the pointer driver (buttons).
struct HostInput {
    int32_t dx;       // pointer movement this field, positive to the right
    int32_t dy;       // positive downwards
    int32_t button1;  // 1 while button 1 is down
    int32_t button2;
    int32_t extra;    // always 0
};
extern HostInput host_input;

// 1 while run-ahead runs hidden fields: the log is silent, sound is not
// submitted, console and NVR i/o abandon the replay.
extern int32_t runahead_active;
// Kept by the host equal to whether smooth motion records guest writes now,
// so that the interpreter tests a flag instead of calling per write.
extern int32_t smooth_write_recording;

struct HostServices {
    // One finished log line, without its line feed.
    void (*log_line)(const char* line);
    // The fatal report for `message`; must not return.
    void (*fatal_report)(const char* message);

    // Called by the outermost run loop after every yield, in this order.
    void (*service_state_request)();
    void (*run_ahead)();
    // Abandons a run-ahead replay (does not return while one runs); returns at once otherwise.
    void (*runahead_abort)(const char* reason);

    // Smooth motion: a computed call that the interpreter runs, its writes, and the field.
    void (*smooth_begin_blit)(uint32_t call_site, uint32_t d7, uint32_t x, uint32_t y, uint32_t buffer,
                              uint32_t row_table);
    void (*smooth_end_blit)();
    void (*smooth_record_write)(uint32_t address, uint32_t size, uint32_t value);
    void (*smooth_begin_field)(uint64_t field_number, int32_t shown);
    void (*smooth_plane_flip)(uint32_t display_start);
    void (*smooth_undo)();

    // The field: which kind it is (0 a normal field), the on-screen message,
    // presenting it, and the input poll or run-ahead step that follows it.
    int32_t (*runahead_field_mode)();
    void (*runahead_cooldown_tick)();
    void (*runahead_field_done)();
    // Asked before the lines of every field that is to be shown: whether its
    // pixels are looked at (shown in a window, dumped, read by a test). With 0
    // the lines are walked as for a hidden field and nothing is drawn; all
    // the guest sees stays the same.
    int32_t (*field_pixels_wanted)();
    void (*draw_osd)();
    void (*present_field)();
    void (*poll_input)();

    // The sound output, opened once by audio_init for `rate` frames a second.
    void (*audio_out_open)(int32_t rate);
    // One field of sound: `count` stereo frames of 16-bit samples, left first.
    void (*audio_out_submit)(const int16_t* frames, int32_t count);

    // Ends the program with `status` (F$Exit of process 1); must not return.
    void (*exit_program)(int32_t status);
    // Replaces the file `to` by the file `from` in one step, the data of
    // `from` on disk first; 0 on success.
    int32_t (*replace_file)(const char* from, const char* to);
    // An NVR file of the guest could not be written (its create or its
    // write-back failed); the host tells the player.
    void (*nvr_write_failed)();

    // The files the runtime reads (the disc image, NVR files), through the
    // host's platform. Opens an existing regular file for reading without
    // waiting on a FIFO or a device; null when refused or not opened, with
    // `*reason` "not found", "not a regular file" or "cannot be opened".
    std::FILE* (*open_regular_file)(const char* path, const char* mode, const char** reason);
    // Moves to a byte offset from the start (64 bits wide); 0 on success.
    int32_t (*seek_file)(std::FILE* file, uint64_t offset);
    // The file's length in bytes; 0 when it cannot be told.
    uint64_t (*file_length)(std::FILE* file);
};

extern HostServices host_services;

// The defaults: a log line goes to standard error, a fatal report prints the
// message and ends the process with status 1, the program ends through
// std::exit, a file is replaced by renaming and read through the standard
// library, every field's pixels are wanted, the rest do nothing.
HostServices default_host_services();
