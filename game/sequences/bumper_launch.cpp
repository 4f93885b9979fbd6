// The intro program: prepare_mod_dir registers two module files in the module
// directory while the display is built; play_bumper loads the intro, fills its
// parameter record with the game's display and play structures, forks it and
// waits for it.
#include "game/sequences/bumper_launch.h"

#include "game/lib/globals.h"

namespace {
constexpr uint16_t kept = reg_a3 | reg_a4;
constexpr uint32_t load_mode = 0, load_memory_type = 0x80;
constexpr uint32_t exec_paths = 4;
constexpr uint32_t status_word = uint32_t(-4);   // play_bumper's local below A6

// The record's device name: at most its field's 12 characters and the
// terminator, which may fall on `result` (the intro clears it first).
void copy_device_name(uint32_t to, uint32_t from) {
    for (uint32_t i = 0; i <= bumper_device_field; i++) {
        uint8_t c = i < bumper_device_field ? read8(from + i) : 0;
        write8(to + i, c);
        if (c == 0) return;
    }
}
}  // namespace

// prepare_mod_dir(): A3 and A4 the two module headers.
ROUTINE(prepare_mod_dir)
    COUNT(6);
    link_a6(0);
    save_registers(kept);
    push_args({preload_module_name_1.address(), load_mode, load_memory_type});
    CALL(lib_load);
    COUNT(4);
    A7 += 12;
    A3 = D0;
    if (D0 == minus_one) goto failed;
    COUNT(4);
    push_args({preload_module_name_2.address(), load_mode, load_memory_type});
    CALL(lib_load);
    COUNT(4);
    A7 += 12;
    A4 = D0;
    if (D0 == minus_one) goto failed;
    COUNT(2);
    push_args({A3});
    CALL(lib_detach);
    COUNT(3);
    A7 += 4;
    if (D0 == minus_one) goto failed;
    COUNT(2);
    push_args({A4});
    CALL(lib_detach);
    COUNT(3);
    A7 += 4;
    if (D0 == minus_one) goto failed;
    COUNT(3);
    restore_registers(kept);
    unlink_a6();
    RTS();
  failed:
    COUNT(4);
    D0 = lib_errno;
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(prepare_mod_dir)

// play_bumper(): A4 the parameter module's header, A3 its record; the
// status word the local at -4(A6).
ROUTINE(play_bumper)
    COUNT(6);
    link_a6(-4);
    save_registers(kept);
    push_args({bumper_module_name.address(), load_mode, load_memory_type});
    CALL(lib_load);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto failed;
    COUNT(3);
    push_args({bumper_params_module_name.address(), 0});
    CALL(lib_attach);
    COUNT(4);
    A7 += 8;
    A4 = D0;
    if (D0 == minus_one) goto failed;
    COUNT(13);
    A3 = A4 + read32(A4 + module_exec_offset);
    write32(A3 + bumper_params::fct_A, fct_A);
    write32(A3 + bumper_params::fct_B, fct_B);
    write32(A3 + bumper_params::lct_A0, lct_A0);
    write32(A3 + bumper_params::lct_B0, lct_B0);
    write32(A3 + bumper_params::line_count, bumper_line_count);
    write32(A3 + bumper_params::tall_display, tall_display);
    write32(A3 + bumper_params::pcb, play_pcb);
    write32(A3 + bumper_params::skip_sector, 0);
    write32(A3 + bumper_params::plane_A_buffer, plane_A_buf0);
    write32(A3 + bumper_params::plane_B_buffer, plane_B_buf0);
    copy_device_name(A3 + bumper_params::video_device, video_device_name);
    COUNT(9);
    push_args({jt_fork.address(), bumper_argv[0], bumper_argv.address(), lib_environ, 0, 0, exec_paths});
    CALL(lib_exec);
    COUNT(4);
    A7 += 28;
    write32(A6 + status_word, D0);
    push_args({A6 + status_word});
    CALL(lib_wait);
    COUNT(3);
    A7 += 4;
    push_args({A4});
    CALL(lib_detach);
    COUNT(4);
    A7 += 4;
    write32(A6 + status_word, D0);
    push_args({bumper_release_arg.address()});
    CALL(lib_detach);
    COUNT(6);
    A7 += 4;
    write32(A6 + status_word, D0);
    D0 = read32(A6 + status_word);
    restore_registers(kept);
    unlink_a6();
    RTS();
  failed:
    COUNT(4);
    D0 = lib_errno;
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(play_bumper)
