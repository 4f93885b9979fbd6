// The intro program's main: the parameter record, the video device, the
// player, the result, the exit.
#include "bumper/main.h"

#include "bumper/globals.h"
#include "runtime/machine/log.h"

namespace {

// The frame: D0 (argc) at A5-12, D1 (argv) at A5-8, A0 at A5-4, then the locals.
INTRO_FRAME_LOCAL(f_argv, -8, u32)
INTRO_FRAME_LOCAL(f_path, -16, u32)
INTRO_FRAME_LOCAL(f_header, -20, u32)
INTRO_FRAME_LOCAL(f_record, -24, u32)
INTRO_FRAME_LOCAL(f_name, -28, u32)
constexpr int32_t frame_size = 132;
// Below the 12 bytes of saved registers, these put A7 at A5-40, which leaves f_name at A5-28
// inside the frame.
constexpr uint32_t locals = 28;

// bumper_params fields.
constexpr uint32_t p_video_device = 40;
constexpr uint32_t p_result = 52;

// Usable only once f_record is set, so a failed attach leaves no code, only the exit status.
void set_result(uint32_t code) { write32(f_record + p_result, code); }

}  // namespace

// (argc, argv, envp): never returns; the exit status is bumper_errno.
ROUTINE(bumper_main)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0);
    D0 = uint32_t(-frame_size);
    CALL(bumper_stack_check);
    COUNT(4);
    A7 -= locals;
    // Cleared first, so the exit status stays 0 unless something later sets it.
    bumper_errno = 0;
    // With argc of 1 or less, the name already in the global stands.
    if (int32_t(read32(A5 - 12)) > 1) {
        COUNT(2);
        bumper_data_module_name = read32(f_argv + 4);
    }
    COUNT(3);
    D0 = bumper_data_module_name;
    D1 = 0;
    CALL(bumper_attach);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(2);
        D0 = bumper_errno;
        CALL(bumper_exit);
    }
    COUNT(8);
    f_header = D0;
    // The long at header + 0x30 is an offset from the header, so the record's address is their
    // sum.
    f_record = D0 + read32(D0 + 0x30);
    set_result(0);
    D0 = read32(f_argv);
    D1 = 0;
    CALL(bumper_unload);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(3);
        set_result(0x991);
        D0 = bumper_errno;
        CALL(bumper_exit);
    }
    COUNT(2);
    // The name is held in the record itself, so its address goes to bumper_open; a zero first long
    // selects the looked-up device name instead.
    if (read32(f_record + p_video_device) != 0) {
        COUNT(3);
        D0 = f_record + p_video_device;
        D1 = 3;
        CALL(bumper_open);
        COUNT(2);
        if (D0 == minus_one) goto no_device;
        COUNT(1);
        f_path = D0;
        goto play;
    }
    COUNT(3);
    D0 = 3;
    D1 = 1;
    CALL(bumper_csd_devname);
    COUNT(2);
    if (D0 == 0) {
        COUNT(3);
        set_result(0x993);
        D0 = bumper_errno;
        CALL(bumper_exit);
    }
    COUNT(3);
    f_name = D0;
    D1 = 3;
    CALL(bumper_open);
    COUNT(2);
    if (D0 == minus_one) goto no_device;
    COUNT(3);
    f_path = D0;
    D0 = f_name;
    CALL(bumper_free);
play:
    COUNT(13);
    {
        const uint32_t r = f_record;
        // The record's first long goes in D1 and the next nine on the stack: 9 x 4 = 36 bytes,
        // dropped after the call.
        push_args({read32(r + 4), read32(r + 8), read32(r + 12), read32(r + 16), read32(r + 20), read32(r + 24),
                   read32(r + 28), read32(r + 32), read32(r + 36)});
        D0 = f_path;
        D1 = read32(r + 0);
    }
    CALL(bumper_play_intro);
    COUNT(4);
    A7 += 36;
    // Stored before the unload below, since the record is reached through the attached data module
    // and may not outlast it.
    set_result(D0);
    D0 = f_path;
    CALL(bumper_close);
    COUNT(3);
    D0 = bumper_data_module_name;
    D1 = 0;
    CALL(bumper_unload);
    COUNT(2);
    D0 = bumper_errno;
    CALL(bumper_exit);
    fatal_error("bumper_exit returned to bumper_main");
no_device:
    COUNT(3);
    set_result(0x992);
    D0 = bumper_errno;
    CALL(bumper_exit);
    fatal_error("bumper_exit returned to bumper_main");
END_ROUTINE(bumper_main)
