// One video field: pointer movement, the field and line control programs, 240
// decoded and mixed lines, the line signal and the hand-over to the host.
#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/os9/kernel.h"

alignas(64) uint32_t frame_buffer[frame_width * frame_height];
uint32_t field_counter;
LineWalk line_walk[2];

void video_init() {
    std::memset(frame_buffer, 0, sizeof frame_buffer);
    clear_display_tables();
    decoder = DecoderRegisters{};
    decoder.plane[0].icf = 63;
    decoder.plane[1].icf = 63;
    executing_fct[0] = executing_fct[1] = 0;
    line_signal = {0, -1, 1};
    graphics_cursor = GraphicsCursor{};
    pointer_position = {384, 240};
    pointer_signal = {0, 1};
    previous_button1 = previous_button2 = 0;
    field_counter = 0;
    line_walk[0] = line_walk[1] = LineWalk{};
    decoded_line[0] = decoded_line[1] = DecodedLine{};
    reset_table_clip_log();
    reset_decoding_log();
}

static void move_pointer() {
    bool moved = host_input.dx != 0 || host_input.dy != 0;
    pointer_position.x = int32_t(std::clamp<int64_t>(int64_t(pointer_position.x) + host_input.dx, 0, 767));
    pointer_position.y = int32_t(std::clamp<int64_t>(int64_t(pointer_position.y) + host_input.dy, 0, 479));
    if (pointer_signal.signal != 0 &&
        (moved || host_input.button1 != previous_button1 || host_input.button2 != previous_button2))
        queue_signal(pointer_signal.pid, uint32_t(pointer_signal.signal));
    previous_button1 = host_input.button1;
    previous_button2 = host_input.button2;
}

static void run_fct(int plane) {
    decoder.plane[plane].start_loaded = 0;
    line_walk[plane] = LineWalk{};
    int32_t id = executing_fct[plane];
    if (id < 1 || id >= fct_capacity || !fct_table[id].active) return;
    FctRecord& f = fct_table[id];
    for (int32_t i = 0; i < f.length; i++) execute_display_instruction(plane, f.entries[size_t(i)]);
    line_walk[plane] = {f.start_lct, f.start_line};
}

static void run_lct_row(int plane) {
    LineWalk& walk = line_walk[plane];
    if (walk.lct < 1 || walk.lct >= lct_capacity || !lct_table[walk.lct].active) return;
    const LctRecord& l = lct_table[walk.lct];
    int32_t lct = walk.lct;
    int32_t next_row = walk.row + 1;
    if (walk.row >= 0 && walk.row < l.lines) {
        const uint32_t* row = l.entries.data() + size_t(walk.row) * 8;
        // Opcodes 0x10 to 0x1F (no operation) do nothing: the row's other
        // columns are found at once and run in order.
        const __m128i nop = _mm_set1_epi32(1);
        const __m128i low = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), 28);
        const __m128i high = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4)), 28);
        uint32_t columns = ~uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, nop))) |
                                     _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, nop))) << 4) &
                           0xFF;
        for (; columns != 0; columns &= columns - 1) {
            uint32_t entry = row[__builtin_ctz(columns)];
            if (entry >> 28 == 2) {
                lct = int32_t(entry >> 12 & 0xFFF);
                next_row = int32_t(entry & 0xFFF);
            } else {
                execute_display_instruction(plane, entry);
            }
        }
    }
    walk = {lct, next_row};
}

static void raise_line_signal() {
    for (int32_t i = 0; i < decoder.signal_count; i++) {
        if (line_signal.countdown < 0) break;
        if (line_signal.countdown == 0) {
            line_signal.countdown = -1;
            queue_signal(line_signal.pid, uint32_t(line_signal.signal));
        } else {
            line_signal.countdown--;
        }
    }
}

void render_field() {
    int32_t mode = host_services.runahead_field_mode();
    bool shown = mode == 0 || mode == 3;
    host_services.smooth_begin_field(field_counter, shown);
    // A shown field that nobody looks at is walked like a hidden one.
    bool drawn = shown && host_services.field_pixels_wanted() != 0;
    move_pointer();

    decoder.signal_count = 0;
    run_fct(0);
    run_fct(1);
    bool enabled = executing_fct[0] > 0 || executing_fct[1] > 0;
    for (int line = 0; line < frame_height; line++) {
        run_lct_row(0);
        run_lct_row(1);
        if (enabled && drawn) {
            decode_shown_plane_line(0);
            decode_shown_plane_line(1);
            mix_line(line);
        } else if (enabled) {
            skip_plane_line(0);
            skip_plane_line(1);
        } else if (drawn) {
            std::fill_n(frame_buffer + line * frame_width, frame_width, 0u);
        }
    }
    host_services.smooth_undo();
    raise_line_signal();
    field_counter++;
    if (mode == 0 || mode == 1) host_services.runahead_cooldown_tick();
    if (shown) {
        if (drawn) draw_cursor();
        host_services.draw_osd();
        host_services.present_field();
    }
    if (mode == 0)
        host_services.poll_input();
    else if (mode == 2 || mode == 3)
        host_services.runahead_field_done();
}

// A record read from a state file is trusted only within the sizes a table
// can be given: 16-bit counts, and the flag 0 or 1 (id 0 never active).
static bool valid_size(int32_t active, int32_t size, int id) {
    if (active == 0) return true;
    return active == 1 && id != 0 && size >= -32768 && size <= 32767;
}

// Sizes a table's entries for reading, unless the stream cannot hold them.
static bool reserve_entries(StateStream& stream, std::vector<uint32_t>& entries, size_t count) {
    if (stream.failed || stream.buffer.size() - stream.read_position < count * 4) {
        stream.failed = true;
        return false;
    }
    entries.assign(count, 0);
    return true;
}

static void serialize_plane(StateStream& stream, PlaneRegisters& p) {
    StateRecord<40> r(stream);
    r.field(p.display_address);
    r.field(p.start_loaded);
    r.field(p.display_parameters);
    r.field(p.icf);
    r.field(p.mosaic_factor);
    r.field(p.mosaic_on);
    r.field(p.transparent_colour);
    r.field(p.mask_colour);
    r.field(p.dyuv_start);
    r.field(p.clut_bank);
    r.finish();
    if (stream.mode == state_read && (p.icf < 0 || p.icf > 63 || p.clut_bank < 0 || p.clut_bank > 3)) {
        stream.failed = true;
        p.icf &= 63;
        p.clut_bank &= 3;
    }
}

void video_serialize(StateStream& stream) {
    bool reading = stream.mode == state_read;
    if (reading) clear_display_tables();

    for (int id = 0; id < fct_capacity; id++) {
        FctRecord& f = fct_table[id];
        StateRecord<32> r(stream);
        r.field(f.active);
        r.field(f.plane);
        r.field(f.length);
        r.field(f.creation_byte);
        r.reserved(8);
        r.field(f.start_lct);
        r.field(f.start_line);
        r.finish();
        if (reading && !valid_size(f.active, f.length, id)) {
            stream.failed = true;
            f = FctRecord{};
        }
    }
    for (int id = 0; id < lct_capacity; id++) {
        LctRecord& l = lct_table[id];
        StateRecord<24> r(stream);
        r.field(l.active);
        r.field(l.plane);
        r.field(l.lines);
        r.field(l.full_resolution);
        r.reserved(8);
        r.finish();
        if (reading && !valid_size(l.active, l.lines, id)) {
            stream.failed = true;
            l = LctRecord{};
        }
    }
    for (FctRecord& f : fct_table) {
        if (!f.active) continue;
        if (reading && !reserve_entries(stream, f.entries, size_t(std::max(f.length, 0)) + 1)) f = FctRecord{};
        serialize_u32_array(stream, f.entries.data(), f.entries.size());
    }
    for (LctRecord& l : lct_table) {
        if (!l.active) continue;
        if (reading && !reserve_entries(stream, l.entries, size_t(std::max(l.lines, 0)) * 8)) l = LctRecord{};
        serialize_u32_array(stream, l.entries.data(), l.entries.size());
    }

    StateRecord<24> signals(stream);
    signals.fields(executing_fct);
    signals.field(line_signal.signal);
    signals.field(line_signal.countdown);
    signals.field(line_signal.pid);
    signals.reserved(4);
    signals.finish();

    serialize_u32_array(stream, decoder.clut, 256);
    StateRecord<48> registers(stream);
    registers.field(decoder.icm);
    registers.field(decoder.tcr);
    registers.field(decoder.plane_order);
    registers.field(decoder.backdrop);
    registers.fields(decoder.region);
    registers.finish();
    serialize_plane(stream, decoder.plane[0]);
    serialize_plane(stream, decoder.plane[1]);
    serialize_i32(stream, decoder.signal_count);

    GraphicsCursor& c = graphics_cursor;
    StateRecord<112> cursor(stream);
    cursor.field(c.shown);
    cursor.field(c.resolution);
    cursor.field(c.x);
    cursor.field(c.y);
    cursor.field(c.hotspot_x);
    cursor.field(c.hotspot_y);
    cursor.field(c.width);
    cursor.field(c.lines);
    cursor.field(c.origin_x);
    cursor.field(c.origin_y);
    cursor.field(c.colour);
    cursor.field(c.flash);
    cursor.fields(c.pattern);
    cursor.finish();

    StateRecord<28> pointer(stream);
    pointer.field(field_counter);
    pointer.field(pointer_position.x);
    pointer.field(pointer_position.y);
    pointer.field(pointer_signal.signal);
    pointer.field(pointer_signal.pid);
    pointer.field(previous_button1);
    pointer.field(previous_button2);
    pointer.finish();
}
