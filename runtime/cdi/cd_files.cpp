// CD file manager: disc files as OS-9 paths. Up to 16 open files, each a disc
// file with a byte position over its 2,048-byte user data; the set-status
// dispatch of a disc-file path; the file manager's part of a save state.
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

OpenFileSlot open_files[open_file_capacity];

// The slot, or null when the number is no open slot (a path layer or a state
// file handing over a stale number gets an error, not a read of nothing).
static OpenFileSlot* open_slot(int32_t slot) {
    if (slot < 0 || slot >= open_file_capacity || !open_files[slot].in_use || !open_files[slot].file) return nullptr;
    return &open_files[slot];
}

void cd_reset() {
    for (OpenFileSlot& s : open_files) s = OpenFileSlot{};
    play_state = PlayState{};
    play_log_reset();
}

int32_t cd_open(const char* name, uint8_t) {
    const DiscFileEntry* file = disc_find_file(name);
    if (!file) {
        log_message(1, "cdfm: file '%s' not found", name ? name : "");
        return -1;
    }
    for (int32_t i = 0; i < open_file_capacity; i++) {
        if (open_files[i].in_use) continue;
        open_files[i] = OpenFileSlot{1, file, 0};
        return i;
    }
    return -1;
}

uint32_t cd_close(int32_t slot) {
    OpenFileSlot* s = open_slot(slot);
    if (!s) return E_BPNum;
    if (play_state.playing && play_state.slot == slot) play_state.playing = 0;
    *s = OpenFileSlot{};
    return 0;
}

uint32_t cd_seek(int32_t slot, uint32_t position) {
    OpenFileSlot* s = open_slot(slot);
    if (!s) return E_BPNum;
    s->position = position;
    return 0;
}

uint32_t cd_tell(int32_t slot) {
    OpenFileSlot* s = open_slot(slot);
    return s ? s->position : 0;
}

uint32_t cd_file_size(int32_t slot) {
    OpenFileSlot* s = open_slot(slot);
    return s ? s->file->size : 0;
}

uint32_t cd_read(int32_t slot, uint32_t address, uint32_t count, uint32_t* bytes_read) {
    OpenFileSlot* s = open_slot(slot);
    if (!s) return E_BPNum;
    uint32_t size = s->file->size;
    if (s->position >= size) return E_EOF;
    uint32_t remaining = count < size - s->position ? count : size - s->position;
    uint32_t total = 0;
    uint8_t raw[raw_sector_size];
    while (remaining > 0) {
        uint32_t within = s->position % sector_data_size;
        uint32_t n = uint32_t(sector_data_size) - within;
        if (n > remaining) n = remaining;
        disc_read_sector(uint64_t(s->file->lsn) + s->position / sector_data_size, raw);
        guest_copy_in(address + total, raw + sector_user_offset + within, n);
        s->position += n;
        total += n;
        remaining -= n;
    }
    *bytes_read = total;
    return 0;
}

uint32_t cd_getstat(uint32_t code) {
    if (code >= SS_SM && code <= SC_Atten) return audio_getstat(code);
    log_message(1, "cdfm: unknown getstat %x", code);
    return E_UnkSvc;
}

uint32_t cd_setstat(int32_t slot, uint32_t code) {
    OpenFileSlot* s = open_slot(slot);
    if (!s) return E_BPNum;
    switch (code) {
    case SS_Play:
        return play_start(slot);
    case 0x30:
        s->position = cpu.d[2];
        return 0;
    case SS_Abort:
        play_abort();
        return 0;
    case 0x33:
    case 0x36:
    case 0x37:
    case 0x38:
    case 0x39:
        log_message(1, "cdfm setstat %x ignored", code);
        return 0;
    case SS_SM:
    case SS_SD:
    case SC_Atten:
        return audio_setstat(code);
    default:
        log_message(1, "cdfm: unknown setstat %x", code);
        return E_UnkSvc;
    }
}

static int32_t file_index(const DiscFileEntry* file) {
    for (int32_t i = 0; i < disc_file_count(); i++)
        if (disc_file_at(i) == file) return i;
    return -1;
}

void cd_serialize(StateStream& stream) {
    int32_t in_use[open_file_capacity];
    uint32_t position[open_file_capacity];
    int32_t index[open_file_capacity];
    for (int i = 0; i < open_file_capacity; i++) {
        in_use[i] = open_files[i].in_use;
        position[i] = open_files[i].position;
        index[i] = open_files[i].in_use ? file_index(open_files[i].file) : -1;
    }
    PlayState play = play_state;
    for (int i = 0; i < open_file_capacity; i++) {
        StateRecord<12> r(stream);
        r.field(in_use[i]);
        r.field(position[i]);
        r.field(index[i]);
        r.finish();
    }
    serialize_i32(stream, play.playing);
    serialize_i32(stream, play.slot);
    serialize_u32(stream, play.pcb);
    serialize_u32(stream, play.current_sector);
    serialize_u32(stream, play.end_sector);
    serialize_i32(stream, play.pid);
    if (stream.mode != state_read || stream.failed) return;

    // A state file is outside input: apply nothing unless every value fits
    // this disc.
    for (int i = 0; i < open_file_capacity; i++) {
        bool free_slot = in_use[i] == 0 && index[i] == -1;
        bool used_slot = in_use[i] == 1 && disc_file_at(index[i]) != nullptr;
        if (!free_slot && !used_slot) {
            stream.failed = true;
            return;
        }
    }
    if (play.playing != 0 && play.playing != 1) {
        stream.failed = true;
        return;
    }
    if (play.playing) {
        if (play.slot < 0 || play.slot >= open_file_capacity || in_use[play.slot] != 1) {
            stream.failed = true;
            return;
        }
        uint32_t size = disc_file_at(index[play.slot])->size;
        if (play.end_sector != size / sector_data_size + (size % sector_data_size != 0)) {
            stream.failed = true;
            return;
        }
    }
    for (int i = 0; i < open_file_capacity; i++)
        open_files[i] = OpenFileSlot{in_use[i], in_use[i] ? disc_file_at(index[i]) : nullptr, position[i]};
    play_state = play;
}
