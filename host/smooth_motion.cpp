#include "host/smooth_motion.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/settings.h"
#include "runtime/host_services.h"
#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

SmoothState smooth = {{}, -1, -1, -1, 0, 0, 0};
SmoothWrite smooth_write_log[smooth_slot_count][smooth_write_capacity];

struct Poke {
    uint32_t address;
    uint8_t old_byte;
};
static std::vector<Poke> poke_log;
static uint32_t poke_count;

static void set_recording(int32_t slot) {
    smooth.recording_slot = slot;
    smooth_write_recording = slot >= 0;
}

void smooth_reset() {
    std::memset(smooth.slots, 0, sizeof smooth.slots);
    smooth.displayed_slot = -1;
    smooth.previous_slot = -1;
    smooth.interpolate_this_field = 0;
    smooth.interpolated_already = 0;
    smooth.field_number = 0;
    set_recording(-1);
    poke_count = 0;
}

void smooth_begin_field(uint64_t field_number, int32_t shown) {
    smooth.field_number = field_number;
    smooth.interpolate_this_field = shown && smooth_enabled;
    smooth.interpolated_already = 0;
    poke_count = 0;
}

void smooth_begin_blit(uint32_t call_site, uint32_t d7, uint32_t x, uint32_t y, uint32_t buffer, uint32_t row_table) {
    set_recording(-1);
    if (!smooth_enabled) return;
    if (buffer < 0x1000 || row_table < 0x1000) return;
    uint32_t r0 = guest_read32(row_table), r1 = guest_read32(row_table + 4);
    int64_t stride = int64_t(r1) - int64_t(r0);
    if (r0 != 0 || stride < 64 || stride > 2048) return;
    int32_t s = -1;
    for (int32_t i = 0; i < smooth_slot_count; i++)
        if (smooth.slots[i].active && smooth.slots[i].base == buffer) s = i;
    if (s < 0) {
        for (int32_t i = 0; i < smooth_slot_count && s < 0; i++)
            if (!smooth.slots[i].active) s = i;
        if (s < 0) return;
        SmoothSlot& fresh = smooth.slots[s];
        std::memset(&fresh, 0, sizeof fresh);
        fresh.base = buffer;
        fresh.stride = int32_t(stride);
        fresh.size = uint32_t(stride) * 240;
        fresh.active = 1;
    }
    SmoothSlot& slot = smooth.slots[s];
    if (slot.displayed) {
        slot.displayed = 0;
        slot.overflow = 0;
        slot.blit_count = 0;
        slot.write_count = 0;
        slot.flip_field = 0;
    }
    const GuestProgram* program = guest_program_at(call_site);
    if (slot.blit_count == 0 && program && program->read_scroll) program->read_scroll(&slot.scroll_x, &slot.scroll_y);
    if (slot.blit_count >= smooth_blit_capacity) {
        slot.overflow = 1;
        return;
    }
    set_recording(s);
    slot.blits[slot.blit_count++] = {call_site, d7, int32_t(x), int32_t(y), slot.write_count, 0};
}

void smooth_end_blit() { set_recording(-1); }

int32_t smooth_recording() { return smooth.recording_slot >= 0; }

void smooth_record_write(uint32_t address, uint32_t size, uint32_t value) {
    if (smooth.recording_slot < 0) return;
    SmoothSlot& slot = smooth.slots[smooth.recording_slot];
    for (uint32_t i = 0; i < size && i < 4; i++) {
        uint32_t p = (address + i) & guest_address_mask;
        uint8_t byte = uint8_t(value >> (8 * (size - 1 - i)));
        if (p < slot.base || p - slot.base >= slot.size) continue;
        if (slot.write_count >= smooth_write_capacity) {
            slot.overflow = 1;
            return;
        }
        smooth_write_log[smooth.recording_slot][slot.write_count++] = {p, guest_read8(p), byte, {0, 0}};
        slot.blits[slot.blit_count - 1].write_count += 1;
    }
}

static void smooth_poke(uint32_t address, uint8_t byte) {
    if (poke_count == poke_log.size()) poke_log.resize(poke_log.empty() ? 65536 : poke_log.size() * 2);
    poke_log[poke_count++] = {address, guest_read8(address)};
    guest_write8(address, byte);
}

uint32_t smooth_poke_count() { return poke_count; }

void smooth_plane_flip(uint32_t a) {
    if (!smooth_enabled) return;
    int32_t s = -1;
    for (int32_t i = 0; i < smooth_slot_count; i++) {
        const SmoothSlot& slot = smooth.slots[i];
        if (!slot.active || a < slot.base || a - slot.base >= slot.size) continue;
        if (s < 0 || slot.base > smooth.slots[s].base) s = i;
    }
    if (s < 0) return;
    SmoothSlot& slot = smooth.slots[s];
    if (s != smooth.displayed_slot || !slot.displayed) {
        slot.displayed = 1;
        slot.flip_field = smooth.field_number;
        smooth.previous_slot = smooth.displayed_slot != s ? smooth.displayed_slot : -1;
        smooth.displayed_slot = s;
    }
    if (smooth.interpolate_this_field && !smooth.interpolated_already) smooth_interpolate(s);
}

// Rounds half away from zero.
static int64_t round_away(double v) { return v < 0 ? -int64_t(-v + 0.5) : int64_t(v + 0.5); }

void smooth_interpolate(int32_t s) {
    smooth.interpolated_already = 1;
    int32_t q = smooth.previous_slot;
    if (q < 0 || q == s || s < 0 || s >= smooth_slot_count || q >= smooth_slot_count) return;
    const SmoothSlot& cur = smooth.slots[s];
    const SmoothSlot& prev = smooth.slots[q];
    if (cur.overflow || !prev.active || prev.overflow) return;
    if (cur.stride != prev.stride || cur.scroll_x != prev.scroll_x || cur.scroll_y != prev.scroll_y) return;
    int64_t d = int64_t(cur.flip_field) - int64_t(prev.flip_field);
    d = d < 2 ? 2 : d > 8 ? 8 : d;
    double t = double(int64_t(smooth.field_number) - int64_t(cur.flip_field) + 1) / double(d);
    if (t >= 1) return;

    const SmoothWrite* log = smooth_write_log[s];
    for (int32_t i = cur.write_count; i-- > 0;) smooth_poke(log[i].address, log[i].old_byte);

    bool matched[smooth_blit_capacity] = {};
    for (int32_t b = 0; b < cur.blit_count; b++) {
        const SmoothBlit& blit = cur.blits[b];
        int64_t offset = 0;
        for (int32_t p = 0; p < prev.blit_count; p++) {
            const SmoothBlit& old = prev.blits[p];
            if (matched[p] || old.call_site != blit.call_site || old.d7 != blit.d7) continue;
            matched[p] = true;
            int64_t dx = int64_t(blit.x) - old.x, dy = int64_t(blit.y) - old.y;
            if (std::llabs(dx) <= 40 && std::llabs(dy) <= 40) {
                int64_t ix = round_away(double(old.x) + double(dx) * t);
                int64_t iy = round_away(double(old.y) + double(dy) * t);
                offset = (iy - blit.y) * cur.stride + (ix - blit.x);
            }
            break;
        }
        for (int32_t w = blit.first_write; w < blit.first_write + blit.write_count && w < cur.write_count; w++) {
            int64_t target = int64_t(log[w].address) + offset;
            if (target < int64_t(cur.base) || target >= int64_t(cur.base) + int64_t(cur.size)) continue;
            smooth_poke(uint32_t(target), log[w].new_byte);
        }
    }
}

void smooth_undo() {
    for (uint32_t i = poke_count; i-- > 0;) guest_write8(poke_log[i].address, poke_log[i].old_byte);
    poke_count = 0;
    smooth.interpolated_already = 0;
    smooth.interpolate_this_field = 0;
}

// A slot's head and its write log are stored as their bytes in memory: the
// fields in order, little-endian, without padding, so each is one run.
static_assert(offsetof(SmoothSlot, flip_field) == 32 && offsetof(SmoothSlot, blit_count) == 40 &&
              offsetof(SmoothSlot, blits) == 48 && sizeof(SmoothBlit) == 24);
static_assert(offsetof(SmoothWrite, old_byte) == 4 && offsetof(SmoothWrite, new_byte) == 5 &&
              offsetof(SmoothWrite, reserved) == 6 && sizeof(SmoothWrite) == 8);

static void serialize_head(StateStream& s, SmoothSlot& slot) { serialize_bytes(s, &slot, sizeof slot); }

static void serialize_writes(StateStream& s, SmoothWrite* log, int32_t count) {
    serialize_bytes(s, log, sizeof(SmoothWrite) * size_t(count));
}

static bool flag(int32_t v) { return v == 0 || v == 1; }

static bool slot_sound(const SmoothSlot& slot, const SmoothWrite* log) {
    if (!flag(slot.active) || !flag(slot.displayed) || !flag(slot.overflow)) return false;
    if (slot.blit_count < 0 || slot.blit_count > smooth_blit_capacity) return false;
    if (slot.write_count < 0 || slot.write_count > smooth_write_capacity) return false;
    if (!slot.active) return true;
    if (slot.stride < 64 || slot.stride > 2048 || slot.size != uint32_t(slot.stride) * 240) return false;
    if (slot.base < 0x1000 || slot.base > guest_address_mask) return false;
    for (int32_t b = 0; b < slot.blit_count; b++) {
        const SmoothBlit& blit = slot.blits[b];
        if (blit.first_write < 0 || blit.write_count < 0 || blit.first_write > slot.write_count ||
            blit.write_count > slot.write_count - blit.first_write)
            return false;
    }
    for (int32_t i = 0; i < slot.write_count; i++)
        if (log[i].address < slot.base || log[i].address - slot.base >= slot.size) return false;
    return true;
}

static SmoothSlot staged_slots[smooth_slot_count];
static SmoothWrite staged_log[smooth_slot_count][smooth_write_capacity];

void smooth_serialize(StateStream& stream) {
    if (stream.mode == state_write) {
        serialize_i32(stream, smooth.displayed_slot);
        serialize_i32(stream, smooth.previous_slot);
        for (int32_t i = 0; i < smooth_slot_count; i++) {
            serialize_head(stream, smooth.slots[i]);
            if (smooth.slots[i].active) serialize_writes(stream, smooth_write_log[i], smooth.slots[i].write_count);
        }
        return;
    }
    int32_t displayed = -1, previous = -1;
    serialize_i32(stream, displayed);
    serialize_i32(stream, previous);
    if (displayed < -1 || displayed >= smooth_slot_count || previous < -1 || previous >= smooth_slot_count)
        stream.failed = true;
    for (int32_t i = 0; i < smooth_slot_count && !stream.failed; i++) {
        serialize_head(stream, staged_slots[i]);
        SmoothSlot& slot = staged_slots[i];
        if (slot.write_count < 0 || slot.write_count > smooth_write_capacity) stream.failed = true;
        if (!stream.failed && slot.active) serialize_writes(stream, staged_log[i], slot.write_count);
        if (!stream.failed && !slot_sound(slot, staged_log[i])) stream.failed = true;
    }
    if (stream.failed) return;
    smooth.displayed_slot = displayed;
    smooth.previous_slot = previous;
    for (int32_t i = 0; i < smooth_slot_count; i++) {
        smooth.slots[i] = staged_slots[i];
        if (staged_slots[i].active)
            std::memcpy(smooth_write_log[i], staged_log[i], sizeof(SmoothWrite) * size_t(staged_slots[i].write_count));
    }
    set_recording(-1);
}
