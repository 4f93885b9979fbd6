// Field and line control tables, the SS_DC functions and the display
// instructions that set the decoder's registers.
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

FctRecord fct_table[fct_capacity];
LctRecord lct_table[lct_capacity];
int32_t executing_fct[2];
LineSignal line_signal = {0, -1, 1};
DecoderRegisters decoder;

// The low word of a register, signed.
static int32_t word_arg(uint32_t reg) { return int16_t(uint16_t(reg & 0xFFFF)); }

static FctRecord* active_fct(int32_t id) {
    if (id < 1 || id >= fct_capacity || !fct_table[id].active) return nullptr;
    return &fct_table[id];
}

static LctRecord* active_lct(int32_t id) {
    if (id < 1 || id >= lct_capacity || !lct_table[id].active) return nullptr;
    return &lct_table[id];
}

// A line number as a row of `lct`: halved for half-resolution tables.
static int32_t row_of(const LctRecord& lct, int32_t line) { return lct.full_resolution ? line : line / 2; }

// Guest-supplied sizes and indices that fall outside a table are skipped;
// the first of each kind is logged.
enum ClipKind { clip_fct_length, clip_lct_lines, clip_fct_cells, clip_lct_cells, clip_llnk_row, clip_kinds };
static bool clip_logged[clip_kinds];

static void log_clip_once(ClipKind kind, uint32_t function, int32_t id, int32_t value) {
    if (!log_first_time(clip_logged[kind])) return;
    static const char* const what[clip_kinds] = {"negative FCT length", "negative LCT line count",
                                                 "FCT entries outside the table", "LCT cells outside the table",
                                                 "DC_LLnk row outside the table"};
    log_message(1, "DC fn %x table %d: %s (%d) skipped", function, id, what[kind], value);
}

void reset_table_clip_log() {
    for (bool& logged : clip_logged) logged = false;
}

// A table's entries keep their storage, so that a state restore that brings
// back tables of the sizes they had allocates nothing.
template <typename Record>
static void empty_record(Record& r) {
    std::vector<uint32_t> entries = std::move(r.entries);
    entries.clear();
    r = Record{};
    r.entries = std::move(entries);
}

void clear_display_tables() {
    for (FctRecord& f : fct_table) empty_record(f);
    for (LctRecord& l : lct_table) empty_record(l);
}

void write_lct_entry(int32_t lct, int32_t row, int32_t column, uint32_t value) {
    LctRecord* table = active_lct(lct);
    if (!table || row < 0 || row >= table->lines || column < 0 || column > 7) return;
    table->entries[size_t(row) * 8 + size_t(column)] = value;
}

static uint32_t create_fct() {
    int32_t id = 1;
    while (id < fct_capacity && fct_table[id].active) id++;
    if (id == fct_capacity) return E_TableFull;
    FctRecord& f = fct_table[id];
    f = FctRecord{};
    f.active = 1;
    f.plane = int32_t(cpu.d[3] & 1);
    f.length = word_arg(cpu.d[4]);
    f.creation_byte = int32_t(cpu.d[5] & 0xFF);
    if (f.length < 0) log_clip_once(clip_fct_length, 0, id, f.length);
    f.entries.assign(size_t(std::max(f.length, 0)) + 1, display_nop);
    f.entries.back() = 0;
    cpu.d[0] = uint32_t(id);
    if (log_level >= 2) log_message(2, "DC_CrFCT plane %d len %d -> %d", f.plane, f.length, id);
    return 0;
}

static uint32_t create_lct() {
    int32_t id = 1;
    while (id < lct_capacity && lct_table[id].active) id++;
    if (id == lct_capacity) return E_TableFull;
    LctRecord& l = lct_table[id];
    l = LctRecord{};
    l.active = 1;
    l.plane = int32_t(cpu.d[3] & 1);
    l.full_resolution = int32_t(cpu.d[5] & 0xFF);
    int32_t requested = word_arg(cpu.d[4]);
    l.lines = l.full_resolution ? requested : (requested + 1) / 2;
    if (l.lines < 0) log_clip_once(clip_lct_lines, 6, id, l.lines);
    l.entries.assign(size_t(std::max(l.lines, 0)) * 8, display_nop);
    cpu.d[0] = uint32_t(id);
    if (log_level >= 2) log_message(2, "DC_CrLCT plane %d lines %d -> %d", l.plane, l.lines, id);
    return 0;
}

// Functions 1 and 2: entries first .. first + count - 1 to or from guest
// memory at A0. Only the indices inside the table are visited.
static uint32_t copy_fct_entries(uint32_t function, bool to_guest) {
    int32_t id = word_arg(cpu.d[3]);
    FctRecord* f = active_fct(id);
    if (!f) return E_BadTable;
    int32_t first = word_arg(cpu.d[4]);
    int32_t count = word_arg(cpu.d[5]);
    if (count < 1) return 0;
    int32_t last = first + count - 1;
    int32_t from = std::max(first, 0);
    int32_t to = std::min(last, f->length - 1);
    if (from != first || to != last) log_clip_once(clip_fct_cells, function, id, from != first ? first : last);
    for (int32_t i = from; i <= to; i++) {
        uint32_t address = cpu.a[0] + uint32_t(i - first) * 4;
        if (to_guest)
            guest_write32(address, f->entries[size_t(i)]);
        else
            f->entries[size_t(i)] = guest_read32(address);
    }
    return 0;
}

// Functions 7, 8, 27 and 28: a rectangle of lines and columns of an LCT to or
// from guest memory at A0, row-major with `columns` words per line.
static uint32_t copy_lct_rectangle(uint32_t function, bool to_guest, bool halve) {
    int32_t id = word_arg(cpu.d[3]);
    LctRecord* l = active_lct(id);
    if (!l) return E_BadTable;
    int32_t first_line = word_arg(cpu.d[4]);
    int32_t first_column = word_arg(cpu.d[5]);
    int32_t lines = word_arg(cpu.d[6]);
    int32_t columns = word_arg(cpu.d[7]);
    bool halving = halve && !l->full_resolution;
    // The lines whose row lies in the table: 0..rows-1, or -1..2*rows-1 when
    // halved (truncation maps -1 to row 0).
    int32_t line_low = halving ? -1 : 0;
    int32_t line_high = halving ? 2 * l->lines - 1 : l->lines - 1;
    if (l->lines <= 0) line_high = line_low - 1;
    int32_t line_from = std::max(first_line, line_low);
    int32_t line_to = std::min(first_line + lines - 1, line_high);
    int32_t column_from = std::max(first_column, 0);
    int32_t column_to = std::min(first_column + columns - 1, 7);
    if (lines > 0 && columns > 0 &&
        (line_from != first_line || line_to != first_line + lines - 1 || column_from != first_column ||
         column_to != first_column + columns - 1))
        log_clip_once(clip_lct_cells, function, id, first_line);
    uint32_t copied = 0;
    for (int32_t line = line_from; line <= line_to; line++) {
        int32_t row = halving ? line / 2 : line;
        for (int32_t column = column_from; column <= column_to; column++) {
            int64_t cell = int64_t(line - first_line) * columns + (column - first_column);
            uint32_t address = cpu.a[0] + uint32_t(uint64_t(cell) * 4);
            uint32_t& entry = l->entries[size_t(row) * 8 + size_t(column)];
            if (to_guest)
                guest_write32(address, entry);
            else
                entry = guest_read32(address);
            copied++;
        }
    }
    if (to_guest) cpu.d[0] = copied;
    return 0;
}

static uint32_t fct_entry(uint32_t* result) {
    FctRecord* f = active_fct(word_arg(cpu.d[3]));
    if (!f) return E_BadTable;
    int32_t index = word_arg(cpu.d[4]);
    *result = index >= 0 && index < f->length ? f->entries[size_t(index)] : 0;
    return 0;
}

static uint32_t link_fct() {
    int32_t fct = word_arg(cpu.d[3]);
    int32_t lct = word_arg(cpu.d[4]);
    int32_t line = word_arg(cpu.d[5]);
    FctRecord* f = active_fct(fct);
    LctRecord* l = active_lct(lct);
    if (!f || !l) return E_BadTable;
    f->start_lct = lct;
    f->start_line = row_of(*l, line);
    if (log_level >= 2) log_message(2, "DC_FLnk fct %d -> lct %d line %d", fct, lct, line);
    return 0;
}

// The jump is built from a checked target and masked fields, so that no
// argument can reach outside its bits of the instruction.
static uint32_t link_lct() {
    int32_t source = word_arg(cpu.d[3]);
    int32_t line = word_arg(cpu.d[4]);
    int32_t target = word_arg(cpu.d[5]);
    int32_t target_line = word_arg(cpu.d[6]);
    LctRecord* from = active_lct(source);
    LctRecord* to = active_lct(target);
    if (!from || !to) return E_BadTable;
    if (log_level >= 2)
        log_message(2, "DC_LLnk lct %d line %d -> lct %d line %d", source, line, target, target_line);
    int32_t row = row_of(*from, line);
    if (row < 0 || row >= from->lines) {
        log_clip_once(clip_llnk_row, 13, source, line);
        return 0;
    }
    uint32_t jump = 0x20000000u | (uint32_t(target) & 0xFFF) << 12 | (uint32_t(row_of(*to, target_line)) & 0xFFF);
    write_lct_entry(source, row, 7, jump);
    return 0;
}

static void log_ignored(uint32_t function) {
    if (log_level >= 2) log_message(2, "DC fn %x (%d) ignored", function, word_arg(cpu.d[3]));
}

uint32_t display_control(uint32_t function) {
    switch (function) {
    case 0:
        return create_fct();
    case 1:
        return copy_fct_entries(function, true);
    case 2:
        return copy_fct_entries(function, false);
    case 3: {
        uint32_t value = 0;
        uint32_t error = fct_entry(&value);
        if (!error) cpu.d[0] = value;
        return error;
    }
    case 4: {
        FctRecord* f = active_fct(word_arg(cpu.d[3]));
        if (!f) return E_BadTable;
        int32_t index = word_arg(cpu.d[4]);
        if (index >= 0 && index < f->length) f->entries[size_t(index)] = cpu.d[5];
        return 0;
    }
    case 5: {
        int32_t id = word_arg(cpu.d[3]);
        if (active_fct(id)) fct_table[id] = FctRecord{};
        return 0;
    }
    case 6:
        return create_lct();
    case 7:
        return copy_lct_rectangle(function, true, true);
    case 8:
        return copy_lct_rectangle(function, false, true);
    case 9: {
        LctRecord* l = active_lct(word_arg(cpu.d[3]));
        if (!l) return E_BadTable;
        int32_t row = row_of(*l, word_arg(cpu.d[4]));
        int32_t column = word_arg(cpu.d[5]);
        bool inside = row >= 0 && row < l->lines && column >= 0 && column <= 7;
        cpu.d[0] = inside ? l->entries[size_t(row) * 8 + size_t(column)] : 0;
        return 0;
    }
    case 10: {
        int32_t id = word_arg(cpu.d[3]);
        LctRecord* l = active_lct(id);
        if (!l) return E_BadTable;
        write_lct_entry(id, row_of(*l, word_arg(cpu.d[4])), word_arg(cpu.d[5]), cpu.d[6]);
        return 0;
    }
    case 11: {
        int32_t id = word_arg(cpu.d[3]);
        if (active_lct(id)) lct_table[id] = LctRecord{};
        return 0;
    }
    case 12:
        return link_fct();
    case 13:
        return link_lct();
    case 14:
        executing_fct[0] = word_arg(cpu.d[3]);
        executing_fct[1] = word_arg(cpu.d[4]);
        if (log_level >= 2) log_message(2, "DC_Exec %d %d", executing_fct[0], executing_fct[1]);
        return 0;
    case 15:
    case 16:
        log_ignored(function);
        return 0;
    case 17:
        line_signal.signal = int32_t(cpu.d[3] & 0xFFFF);
        line_signal.countdown = word_arg(cpu.d[4]);
        line_signal.pid = current_pid();
        return 0;
    case 18:
        line_signal.countdown = -1;
        return 0;
    case 19:
        log_ignored(function);
        cpu.d[0] = 0;
        return 0;
    case 27:
        return copy_lct_rectangle(function, true, false);
    case 28:
        return copy_lct_rectangle(function, false, false);
    default:
        log_message(1, "DC function %x not implemented (d3=%d d4=%d d5=%d d6=%d d7=%d)", function,
                    word_arg(cpu.d[3]), word_arg(cpu.d[4]), word_arg(cpu.d[5]), word_arg(cpu.d[6]),
                    word_arg(cpu.d[7]));
        return 0;
    }
}

void execute_display_instruction(int plane, uint32_t instruction) {
    if (instruction >> 28 == 2) return;   // a jump: the line walk follows it
    uint32_t opcode = instruction >> 24;
    uint32_t operand = instruction & 0xFFFFFF;
    PlaneRegisters& p = decoder.plane[plane];
    if (opcode >= 0x80 && opcode <= 0xBF) {
        decoder.clut[size_t(p.clut_bank & 3) * 64 + (opcode - 0x80)] = operand;
        return;
    }
    if (opcode >= 0x40 && opcode <= 0x4F) {
        p.display_address = operand;
        p.start_loaded = 1;
        host_services.smooth_plane_flip(operand);
        return;
    }
    if (opcode >= 0x60 && opcode <= 0x6F) {
        decoder.signal_count++;
        return;
    }
    if (opcode >= 0x78 && opcode <= 0x7F) {
        p.display_parameters = operand;
        return;
    }
    if (opcode >= 0xD0 && opcode <= 0xD7) {
        decoder.region[opcode - 0xD0] = operand;
        return;
    }
    PlaneRegisters& a = decoder.plane[0];
    PlaneRegisters& b = decoder.plane[1];
    switch (opcode) {
    case 0xC0:
        if (plane == 0) decoder.icm = operand;
        break;
    case 0xC1:
        if (plane == 0) decoder.tcr = operand;
        break;
    case 0xC2:
        if (plane == 0) decoder.plane_order = operand;
        break;
    case 0xC3:
        p.clut_bank = int32_t(operand & 3);
        break;
    case 0xC4:
        a.transparent_colour = operand;
        break;
    case 0xC6:
        b.transparent_colour = operand;
        break;
    case 0xC7:
        a.mask_colour = operand;
        break;
    case 0xC9:
        b.mask_colour = operand;
        break;
    case 0xCA:
        a.dyuv_start = operand;
        break;
    case 0xCB:
        b.dyuv_start = operand;
        break;
    case 0xD8:
        decoder.backdrop = operand & 0xF;
        break;
    case 0xD9:
    case 0xDA: {
        PlaneRegisters& m = opcode == 0xD9 ? a : b;
        m.mosaic_on = int32_t(operand >> 23 & 1);
        m.mosaic_factor = int32_t(operand & 0xFF);
        break;
    }
    case 0xDB:
        a.icf = int32_t(operand & 0x3F);
        break;
    case 0xDC:
        b.icf = int32_t(operand & 0x3F);
        break;
    default:
        break;
    }
}

uint32_t ucm_setstat(uint32_t code) {
    uint32_t function = cpu.d[2] & 0xFFFF;
    switch (code) {
    case SS_DC:
        return display_control(function);
    case SS_GC:
        return graphics_cursor_control(function);
    case SS_PT:
        return ptr_setstat(code);
    default:
        log_message(1, "UCM setstat %x fn %x not implemented", code, function);
        return E_UnkSvc;
    }
}

uint32_t ucm_getstat(uint32_t code) {
    uint32_t function = cpu.d[2] & 0xFFFF;
    if (code == SS_DC && function == 3) return display_control(3);
    if (code == SS_PT) return ptr_getstat(code);
    log_message(1, "UCM getstat %x fn %x not implemented", code, function);
    return E_UnkSvc;
}
