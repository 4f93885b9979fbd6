// Real-time play: one sector of the played file per sector time, sorted by its
// subheader into the guest's play control lists (or sent to the speaker), with
// the record count, trigger, end-of-record and end-of-play signals.
//
// PCB (guest, big-endian): +0 status, +2 signal, +4 record count, +8 channel
// mask, +12 audio channel mask, +14 video CIL, +18 audio CIL, +22 data CIL.
// PCL: +0 control (bit 0 full), +2 submode, +3 coding, +4 signal, +6 next,
// +10 buffer, +14 size in sectors, +24 byte count.
#include <cstdio>

#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/stack_scan.h"
#include "runtime/os9/kernel.h"

PlayState play_state;
void (*cd_speaker_sink)(const uint8_t* raw_sector) = stream_audio_sector;

namespace pcb_field {
inline constexpr uint32_t status = 0, signal = 2, records = 4, channels = 8, audio_channels = 12;
inline constexpr uint32_t video_cil = 14, audio_cil = 18, data_cil = 22;
}
namespace pcl_field {
inline constexpr uint32_t control = 0, submode = 2, coding = 3, signal = 4, next = 6, buffer = 10, size = 14,
                          count = 24;
}

static const char* played_name(int32_t slot) {
    if (slot < 0 || slot >= open_file_capacity || !open_files[slot].file) return "?";
    return open_files[slot].file->name;
}

static void log_cil(const char* kind, uint32_t cil, int channels) {
    if (cil == 0) return;
    for (int ch = 0; ch < channels; ch++) {
        uint32_t pcl = guest_read32(cil + 4 * uint32_t(ch));
        if (pcl == 0) continue;
        log_message(2, "  %s cil %06x chan %d -> pcl %06x ctrl %02x buf %06x sz %u cnt %u nxt %06x sig %u", kind, cil,
                    ch, pcl, guest_read8(pcl + pcl_field::control), guest_read32(pcl + pcl_field::buffer),
                    guest_read32(pcl + pcl_field::size), guest_read32(pcl + pcl_field::count),
                    guest_read32(pcl + pcl_field::next), guest_read16(pcl + pcl_field::signal));
    }
}

// The main module's code, after its 0x48-byte module header.
inline constexpr uint32_t main_module_code = main_module_address + 0x48;

// Who started the play (the first return address into translated code on
// the caller's stack) and the sector it started at; only for the log.
static uint32_t play_starter, play_first_sector;
static bool play_past_image;   // this play has read past the end of the image
// The starters the log has already named for a play that cannot end.
static uint32_t unended_starters[16];
static uint32_t unended_count;

void play_log_reset() {
    unended_count = 0;
    play_starter = play_first_sector = 0;
    play_past_image = false;
}

// True the first time for this play's starter.
static bool first_unended_play() {
    for (uint32_t i = 0; i < unended_count; i++)
        if (unended_starters[i] == play_starter) return false;
    if (unended_count < sizeof unended_starters / sizeof unended_starters[0]) unended_starters[unended_count++] = play_starter;
    return true;
}

// The game's signal handler acts on a play's end-of-record and error bits
// only, so a routine that waits for the end of a play that brings neither
// waits for ever. Two such plays are named, once for each routine that
// starts one: a play that reads past the end of the image (a cut copy of the
// disc, whose missing sectors read as zeros and end no record), and one that
// runs to the end of its file without an end of record.
static void log_play_past_image(const DiscFileEntry* file, uint32_t sector) {
    if (!first_unended_play()) return;
    log_message(1,
                "%s: the play of %s from sector %u reads past the end of the image at its sector %u (a cut copy "
                "of the disc?): the zeros there end no record, so a wait for the play's end does not end",
                play_starter ? game_name_at(play_starter) : "?", file->name, play_first_sector, sector);
}

static void log_play_without_end(const DiscFileEntry* file, uint16_t status) {
    if (status & 0x0001) return;
    if (uint64_t(file->lsn) + play_state.end_sector > disc_image_sector_count()) return;   // said already
    if (!first_unended_play()) return;
    log_message(1,
                "%s: the play of %s from sector %u ran to the end of the file without an end of record, so a wait "
                "for the play's end does not end",
                play_starter ? game_name_at(play_starter) : "?", file->name, play_first_sector);
}

uint32_t play_start(int32_t slot) {
    uint32_t pcb = cpu.a[0];
    const DiscFileEntry* file = open_files[slot].file;
    if (play_state.playing) {
        // The caller's return addresses in the main module, to tell which
        // loader started a play over a running one.
        char stack[256];
        stack[0] = 0;
        append_stack_returns(stack, sizeof stack, 40, main_module_code, 200);
        log_message(1, "SS_Play while busy (old pcb %06x %s, new pcb %06x %s):%s", play_state.pcb,
                    played_name(play_state.slot), pcb, file->name, stack);
    }
    play_starter = first_stack_return(40, recomp_header.range_start);
    play_first_sector = open_files[slot].position / sector_data_size;
    play_past_image = false;
    uint32_t size = file->size;
    play_state = PlayState{1,   slot, pcb, open_files[slot].position / sector_data_size,
                           size / sector_data_size + (size % sector_data_size != 0), current_pid()};
    guest_write16(pcb + pcb_field::status, 0);
    if (log_level >= 2) {
        log_message(2, "SS_Play %s pcb %06x from sector %u chan %08x achan %04x rec %u", file->name, pcb,
                    play_state.current_sector, guest_read32(pcb + pcb_field::channels),
                    guest_read16(pcb + pcb_field::audio_channels), guest_read32(pcb + pcb_field::records));
        log_cil("video", guest_read32(pcb + pcb_field::video_cil), 32);
        log_cil("audio", guest_read32(pcb + pcb_field::audio_cil), 16);
        log_cil("data", guest_read32(pcb + pcb_field::data_cil), 32);
    }
    return 0;
}

void play_abort() {
    if (!play_state.playing) return;
    if (log_level >= 2) log_message(2, "SS_Abort");
    play_state.playing = 0;
}

void play_finished(uint32_t error) {
    uint32_t pcb = play_state.pcb;
    uint16_t status = uint16_t(guest_read16(pcb + pcb_field::status) | 0x0100 | (error ? 0x8000 : 0));
    guest_write16(pcb + pcb_field::status, status);
    uint16_t signal = guest_read16(pcb + pcb_field::signal);
    if (error) guest_write16(pcb + pcb_field::signal, uint16_t(error));
    play_state.playing = 0;
    if (log_level >= 2) log_message(2, "play finished (err %d), sig %u", int32_t(error), signal);
    if (signal) queue_signal(play_state.pid, signal);
}

void deliver_to_pcl(uint32_t cil, uint32_t channel, const uint8_t* raw_sector, uint32_t byte_size, uint8_t submode,
                    uint8_t coding) {
    uint32_t entry = cil + 4 * channel;
    uint32_t pcl = guest_read32(entry);
    if (pcl == 0) return;
    if (guest_read8(pcl + pcl_field::control) & 1) {
        log_message(1, "play overrun on PCL %06x (chan %d)", pcl, int32_t(channel));
        play_finished(E_Read);
        return;
    }
    guest_write8(pcl + pcl_field::submode, submode);
    guest_write8(pcl + pcl_field::coding, coding);
    uint32_t buffer = guest_read32(pcl + pcl_field::buffer);
    uint32_t count = guest_read32(pcl + pcl_field::count);
    if (buffer != 0) {
        guest_copy_in(buffer + count, raw_sector + sector_user_offset, byte_size);
        count += byte_size;
        guest_write32(pcl + pcl_field::count, count);
    }
    uint32_t stored = count / byte_size;
    if (buffer != 0 && stored < guest_read32(pcl + pcl_field::size)) return;

    guest_write8(pcl + pcl_field::control, uint8_t(guest_read8(pcl + pcl_field::control) | 1));
    guest_write32(entry, guest_read32(pcl + pcl_field::next));
    uint16_t signal = guest_read16(pcl + pcl_field::signal);
    if (log_level >= 2) log_message(2, "PCL %06x full (%u sectors), sig %u", pcl, stored, signal);
    if (signal) queue_signal(play_state.pid, signal);
}

void cd_sector_tick() {
    if (!play_state.playing) return;
    const DiscFileEntry* file = open_files[play_state.slot].file;
    if (play_state.current_sector >= play_state.end_sector) {
        play_finished(0);
        if (file) log_play_without_end(file, guest_read16(play_state.pcb + pcb_field::status));
        return;
    }
    if (!file) {   // the played slot is closed: cd_close stops the play first
        play_state.playing = 0;
        return;
    }
    uint8_t raw[raw_sector_size];
    uint32_t sector = play_state.current_sector;
    if (!play_past_image && uint64_t(file->lsn) + sector >= disc_image_sector_count()) {
        play_past_image = true;
        log_play_past_image(file, sector);
    }
    disc_read_sector(uint64_t(file->lsn) + sector, raw);
    play_state.current_sector = sector + 1;
    open_files[play_state.slot].position = play_state.current_sector * sector_data_size;

    uint8_t file_number = raw[16];
    uint32_t channel = raw[17] & 0x1Fu;
    uint8_t submode = raw[18];
    uint8_t coding = raw[19];
    if (log_level >= 3)
        log_message(3, "  sector %u fn %u ch %u sm %02x ci %02x", sector, file_number, channel, submode, coding);
    if (file_number != file->file_number) return;

    uint32_t pcb = play_state.pcb;
    if (!(guest_read32(pcb + pcb_field::channels) >> channel & 1)) {
        if (submode & submode_eof) play_finished(0);
        return;
    }
    guest_write16(pcb + pcb_field::status, uint16_t((guest_read16(pcb + pcb_field::status) & 0x0100) | submode));

    if (submode & (submode_video | submode_audio | submode_data)) {
        uint8_t kind = (submode & submode_video) ? submode_video : (submode & submode_audio) ? submode_audio : submode_data;
        uint32_t byte_size = !(submode & submode_form2) ? 2048 : kind == submode_audio ? 2304 : 2324;
        if (kind == submode_audio && channel < 16 && (guest_read16(pcb + pcb_field::audio_channels) >> channel & 1)) {
            cd_speaker_sink(raw);
        } else {
            uint32_t cil = guest_read32(pcb + (kind == submode_video   ? pcb_field::video_cil
                                               : kind == submode_audio ? pcb_field::audio_cil
                                                                       : pcb_field::data_cil));
            if (cil != 0 && (kind != submode_audio || channel < 16))
                deliver_to_pcl(cil, channel, raw, byte_size, submode, coding);
            if (!play_state.playing) return;
        }
    }

    if (submode & submode_eor) {
        uint32_t records = guest_read32(pcb + pcb_field::records);
        if (records == 0) {
            play_finished(0);
            return;
        }
        records -= 1;
        guest_write32(pcb + pcb_field::records, records);
        if (records == 0) {
            play_finished(0);
            return;
        }
    }
    if (submode & (submode_eor | submode_trigger)) {
        uint16_t signal = guest_read16(pcb + pcb_field::signal);
        if (signal) queue_signal(play_state.pid, signal);
    }
    if (guest_read32(pcb + pcb_field::records) == 0 || (submode & submode_eof)) play_finished(0);
}
