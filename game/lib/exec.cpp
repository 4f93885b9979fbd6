#include "game/lib/exec.h"

#include "game/lib/globals.h"

namespace {

constexpr uint8_t carriage_return = 0x0D;
constexpr uint16_t exec_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4;
constexpr uint16_t load_saved = reg_d2 | reg_d3 | reg_d4 | reg_a2 | reg_a3 | reg_a4;
constexpr uint16_t getenv_saved = reg_a2 | reg_a3 | reg_a4;

// lib_exec's frame below A6.
constexpr int32_t frame_size = -32;
constexpr uint32_t f_size = uint32_t(-4);       // S, the block's size
constexpr uint32_t f_block = uint32_t(-8);      // the block's address
constexpr uint32_t f_result = uint32_t(-12);    // the start's result
constexpr uint32_t f_loaded = uint32_t(-16);    // module loaded for the retry, or 0
constexpr uint32_t f_tried = uint32_t(-20);     // 1 once the module was loaded
constexpr uint32_t f_value = uint32_t(-24);     // a long for exec_copy_bytes
constexpr uint32_t f_marker = uint32_t(-28);    // 0xFC 0x01 0, the name marker as a string

}  // namespace

// exec_append_word(dst, src): src and a blank in place of its 0; D0 = past the blank.
ROUTINE(exec_append_word)
    COUNT(2);
    A0 = arg(1);
    A1 = arg(2);
  LOOP(copy);
    COUNT(2);
    {
        uint8_t b = read8(A1);
        write8(A0, b);
        A0 += 1;
        A1 += 1;
        if (b != 0) AGAIN(copy);
    }
    COUNT(3);
    write8(A0 - 1, ' ');
    D0 = A0;
    RTS();
END_ROUTINE(exec_append_word)

// exec_copy_bytes(dst, src, count): the low word of count, taken as signed,
// bytes ascending; none when it is 0 or negative. D0 = dst + the bytes copied.
ROUTINE(exec_copy_bytes)
    COUNT(4);
    A0 = arg(1);
    A1 = arg(2);
    D1 = sign_extend16(arg(3));
    if (int32_t(D1) <= 0) goto done;
  LOOP(copy);
    COUNT(2);
    write8(A0, read8(A1));
    A0 += 1;
    A1 += 1;
    D1 -= 1;
    if (D1 != 0) AGAIN(copy);
  done:
    COUNT(2);
    D0 = A0;
    RTS();
END_ROUTINE(exec_copy_bytes)

// lib_exec(fork_fn, name, argv, envp, extra memory, priority, paths).
// Registers: D7 = length(N) + 1, D6 = n, D5 = A, D4 = m, D3 = V, D2 = p,
// A2 the vector walk, A3 the current string, A4 the write position.
ROUTINE(lib_exec)
    COUNT(3);
    link_a6(frame_size);
    save_registers(exec_saved);
    write32(A6 + f_loaded, 0);
    write32(A6 + f_tried, 0);
    push_args({read32(frame_arg(3))});
    CALL(lib_strlen);
    COUNT(4);
    A7 += 4;
    D7 = D0 + 1;
    // Number and total length of the arguments after argv[0].
    D6 = 0;
    D5 = 0;
    A2 = frame_arg(3) + 4;
  LOOP(count_arguments);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto arguments_counted;
    COUNT(2);
    push_args({A3});
    CALL(lib_strlen);
    COUNT(5);
    A7 += 4;
    D5 += D0;
    set_word(D6, D6 + 1);
    A2 += 4;
    AGAIN(count_arguments);
  arguments_counted:
    // The same for the environment strings; an envp of 0 has none.
    COUNT(4);
    D4 = 0;
    D3 = 0;
    A2 = frame_arg(4);
    if (A2 == 0) goto environment_counted;
  LOOP(count_environment);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto environment_counted;
    COUNT(2);
    push_args({A3});
    CALL(lib_strlen);
    COUNT(5);
    A7 += 4;
    D3 += D0;
    set_word(D4, D4 + 1);
    A2 += 4;
    AGAIN(count_environment);
  environment_counted:
    COUNT(12);
    D6 &= 0xFFFF;
    D4 &= 0xFFFF;
    D5 = D5 + D6 + 1;
    D3 = D3 + D4;
    D2 = (D5 + D3) & 1;
    write32(A6 + f_size, D5 + D2 + D3 + 6 + D7 + (D7 & 1) + 4 * (D6 + 1) + 2 + 4 * D4 + 8);
    push_args({read32(A6 + f_size), exec_granted_size.address()});
    CALL(lib_srqmem_size);
    COUNT(3);
    A7 += 8;
    if (D0 == minus_one) goto leave;
    COUNT(3);
    write32(A6 + f_block, D0);
    A4 = D0;
    // The argument text.
    A2 = frame_arg(3) + 4;
  LOOP(write_arguments);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto arguments_written;
    COUNT(3);
    push_args({A4, A3});
    CALL(exec_append_word);
    COUNT(4);
    A7 += 8;
    A4 = D0;
    A2 += 4;
    AGAIN(write_arguments);
  arguments_written:
    COUNT(4);
    if (D6 != 0) {
        COUNT(1);
        write8(A4 - 1, 0);
    }
    write8(A4, carriage_return);
    A4 += 1;
    if (D2 != 0) {
        COUNT(1);
        write8(A4, 0);
        A4 += 1;
    }
    // The environment text.
    COUNT(3);
    A2 = frame_arg(4);
    if (A2 == 0) goto environment_written;
  LOOP(write_environment);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto environment_written;
    COUNT(3);
    push_args({A4, A3});
    CALL(exec_append_word);
    COUNT(4);
    A7 += 8;
    A4 = D0;
    A2 += 4;
    AGAIN(write_environment);
  environment_written:
    // Last blank (or the byte before the marker) to 0, the marker, the name's offset.
    COUNT(9);
    write8(A4 - 1, 0);
    write8(A6 + f_marker, 0xFC);
    write8(A6 + f_marker + 1, 0x01);
    write8(A6 + f_marker + 2, 0);
    push_args({A4, A6 + f_marker});
    CALL(exec_append_word);
    COUNT(8);
    A7 += 8;
    A4 = D0 - 1;
    write32(A6 + f_value, D5 + D2 + D3 + 6);
    push_args({A4, A6 + f_value, 4});
    CALL(exec_copy_bytes);
    COUNT(5);
    A7 += 12;
    A4 = D0;
    push_args({A4, frame_arg(2)});
    CALL(exec_append_word);
    COUNT(5);
    A7 += 8;
    A4 = D0;
    write8(A4 - 1, 0);
    if (D7 & 1) {
        COUNT(2);
        write8(A4, 0);
        A4 += 1;
    }
    COUNT(6);
    write8(A4, 0x00);
    write8(A4 + 1, carriage_return);
    write32(A4 + 2, 0);
    A4 += 6;
    // The argument offsets from 0, each the previous plus its argument's length + 1.
    write32(A6 + f_value, 0);
    A2 = frame_arg(3) + 4;
  LOOP(argument_offsets);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto argument_offsets_done;
    COUNT(4);
    push_args({A4, A6 + f_value, 4});
    CALL(exec_copy_bytes);
    COUNT(4);
    A7 += 12;
    A4 = D0;
    push_args({A3});
    CALL(lib_strlen);
    COUNT(5);
    A7 += 4;
    write32(A6 + f_value, read32(A6 + f_value) + D0 + 1);
    A2 += 4;
    AGAIN(argument_offsets);
  argument_offsets_done:
    COUNT(5);
    write32(A6 + f_value, 0);
    push_args({A4, A6 + f_value, 4});
    CALL(exec_copy_bytes);
    COUNT(5);
    A7 += 12;
    A4 = D0;
    // The environment offsets from A + p.
    write32(A6 + f_value, D5 + D2);
    A2 = frame_arg(4);
    if (A2 == 0) goto environment_offsets_done;
  LOOP(environment_offsets);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto environment_offsets_done;
    COUNT(4);
    push_args({A4, A6 + f_value, 4});
    CALL(exec_copy_bytes);
    COUNT(4);
    A7 += 12;
    A4 = D0;
    push_args({A3});
    CALL(lib_strlen);
    COUNT(5);
    A7 += 4;
    write32(A6 + f_value, read32(A6 + f_value) + D0 + 1);
    A2 += 4;
    AGAIN(environment_offsets);
  environment_offsets_done:
    COUNT(5);
    write32(A6 + f_value, 0);
    push_args({A4, A6 + f_value, 4});
    CALL(exec_copy_bytes);
    COUNT(2);
    A7 += 12;
    // The start, and once more after a load when the module was not known.
  LOOP(start);
    COUNT(9);
    push_args({frame_arg(2), read32(A6 + f_size), read32(A6 + f_block), 0, 0, frame_arg(5), frame_arg(6), frame_arg(7)});
    CALL_GUEST(frame_arg(1));
    COUNT(4);
    A7 += 32;
    write32(A6 + f_result, D0);
    if (D0 != minus_one || lib_errno != exec_retry_error || read32(A6 + f_tried) != 0) goto started;
    COUNT(5);
    write32(A6 + f_tried, 1);
    push_args({frame_arg(2), 0, 0});
    CALL(exec_load_module);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto started;
    COUNT(1);
    write32(A6 + f_loaded, D0);
    AGAIN(start);
  started:
    COUNT(2);
    if (read32(A6 + f_loaded) == 0) goto release_block;
    COUNT(1);
    push_args({read32(A6 + f_loaded)});
    CALL(lib_detach);
    COUNT(1);
    A7 += 4;
  release_block:
    COUNT(3);
    push_args({exec_granted_size, read32(A6 + f_block)});
    CALL(lib_srtmem_quiet);
    COUNT(2);
    A7 += 8;
    D0 = read32(A6 + f_result);
  leave:
    COUNT(3);
    restore_registers(exec_saved);
    unlink_a6();
    RTS();
END_ROUTINE(lib_exec)

// exec_load_module(name, type, buffer) -> module header, or -1 with lib_errno.
// Registers: A4 = name, D3 = type (sign-extended word), A2 = path buffer,
// A3 = the list position, D4 = the entry's ':' (0 for the last entry), D2 =
// length(name). A candidate path that would not fit 255 characters is skipped.
ROUTINE(exec_load_module)
    COUNT(7);
    link_a6(-int32_t(exec_path_buffer_size));
    save_registers(load_saved);
    A4 = frame_arg(1);
    D3 = sign_extend16(frame_arg(2));
    A2 = frame_arg(3);
    if (A2 == 0) {
        COUNT(1);
        A2 = A6 - exec_path_buffer_size;
    }
    COUNT(2);
    push_args({A4, D3});
    CALL(lib_load_module);
    COUNT(3);
    A7 += 8;
    if (D0 == minus_one) goto search;
    COUNT(4);
    push32(D0);
    push_args({A2, A4});
    CALL(lib_strcpy);
    COUNT(3);
    A7 += 8;
    D0 = pop32();
    goto leave;
  search:
    COUNT(4);
    if (lib_errno != exec_retry_error || read8(A4) == '/') goto not_found;
    COUNT(2);
    push_args({exec_path_variable.address()});
    CALL(lib_getenv);
    COUNT(3);
    A7 += 4;
    A3 = D0;
    if (A3 == 0) goto not_found;
    COUNT(2);
    push_args({A4});
    CALL(lib_strlen);
    COUNT(2);
    A7 += 4;
    D2 = D0;
  LOOP(entry);
    COUNT(3);
    push_args({A3, ':'});
    CALL(lib_strchr);
    COUNT(4);
    A7 += 8;
    D4 = D0;
    if (D4 == 0) goto last_entry;
    COUNT(1);
    D0 = D4 - A3;
    goto have_length;
  last_entry:
    COUNT(1);
    push_args({A3});
    CALL(lib_strlen);
    COUNT(1);
    A7 += 4;
  have_length:
    COUNT(2);
    if (D0 + 1 + D2 > exec_path_buffer_size - 1) goto next_entry;
    COUNT(4);
    push_args({A2, A3, D0});
    CALL(lib_strncpy);
    COUNT(5);
    A7 += 8;
    D0 = pop32();
    write8(A2 + D0, '/');
    write8(A2 + D0 + 1, 0);
    push_args({A2, A4});
    CALL(lib_strcat);
    COUNT(4);
    A7 += 8;
    push_args({A2, D3});
    CALL(lib_load_module);
    COUNT(3);
    A7 += 8;
    if (D0 != minus_one) goto leave;
    COUNT(2);
    if (lib_errno != exec_retry_error) goto not_found;
  next_entry:
    COUNT(2);
    if (D4 == 0) goto not_found;
    COUNT(1);
    A3 = D4 + 1;
    AGAIN(entry);
  not_found:
    COUNT(2);
    write8(A2, 0);
    D0 = minus_one;
  leave:
    COUNT(3);
    restore_registers(load_saved);
    unlink_a6();
    RTS();
END_ROUTINE(exec_load_module)

// env_match(name, entry): past the '=' of entry when entry is name=..., else 0.
ROUTINE(env_match)
    COUNT(2);
    A0 = arg(1);
    A1 = arg(2);
  LOOP(compare);
    COUNT(4);
    D0 = read8(A0);
    D1 = read8(A1);
    A0 += 1;
    A1 += 1;
    if (D0 != D1) goto differ;
    COUNT(2);
    if (D0 == '=') goto matched;
    COUNT(1);
    if (D0 != 0) AGAIN(compare);
    COUNT(2);
    D0 = 0;
    RTS();
  differ:
    COUNT(2);
    if (D0 == 0 && D1 == '=') goto matched;
    COUNT(2);
    D0 = 0;
    RTS();
  matched:
    COUNT(2);
    D0 = A1;
    RTS();
END_ROUTINE(env_match)

// lib_getenv(name): the value of the first environ entry env_match accepts, or 0.
ROUTINE(lib_getenv)
    COUNT(4);
    save_registers(getenv_saved);
    A4 = saved_arg(getenv_saved, 1);
    A2 = lib_environ;
    if (A2 == 0) goto none;
  LOOP(next);
    COUNT(3);
    A3 = read32(A2);
    if (A3 == 0) goto none;
    COUNT(3);
    push_args({A4, A3});
    CALL(env_match);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto leave;
    COUNT(1);
    A2 += 4;
    AGAIN(next);
  none:
    COUNT(1);
    D0 = 0;
  leave:
    COUNT(2);
    restore_registers(getenv_saved);
    RTS();
END_ROUTINE(lib_getenv)
