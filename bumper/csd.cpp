// The intro program's device lookup in the CSD file: the index-th line of a
// device type, its name field, and a heap copy of it.
#include "bumper/csd.h"

#include "bumper/frame.h"
#include "bumper/globals.h"
#include "game/lib/c_library.h"

namespace {

constexpr uint16_t m_devname = reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0;
constexpr uint16_t m_field = reg_d1 | reg_a2 | reg_a3;
constexpr uint32_t line_bytes = 256;

}  // namespace

// (type, index): a heap copy of the device name, 0 when there is none, -1
// when the copy cannot be had. D4 = type, D5 = index, D6 = path, D7 = count.
ROUTINE(bumper_csd_devname)
    COUNT(7);
    bumper_enter(m_devname);
    D4 = D0;
    D5 = D1;
    D0 = bumper_csd_path_name;
    D1 = 1;
    CALL(bumper_open);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(2);
    D6 = D0;
    D7 = 1;
  LOOP(read);
    COUNT(5);
    D0 = D6;
    D1 = bumper_csd_line.address();
    push_args({line_bytes});
    CALL(bumper_readln);
    COUNT(3);
    A7 += 4;
    if (int32_t(D0) <= 0) {
        COUNT(3);
        D0 = D6;
        CALL(bumper_close);
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(2);
    D0 = bumper_csd_line.address();
    CALL(bumper_atoi);
    COUNT(2);
    if (D0 != D4) AGAIN(read);
    COUNT(3);
    D7 += 1;
    if (D7 - 1 != D5) AGAIN(read);
    COUNT(2);
    D0 = D6;
    CALL(bumper_close);
    COUNT(2);
    D0 = bumper_csd_line.address();
    CALL(bumper_csd_field);
    COUNT(1);
    if (D0 == 0) goto done;   // a line without its two field marks
    COUNT(1);
    CALL(bumper_strdup);
done:
    COUNT(3);
    bumper_leave(m_devname);
    RTS();
END_ROUTINE(bumper_csd_devname)

// (line): the name field between the first two ':', its end overwritten with
// 0; 0 when the 256-byte line holds no such field. D1 = the line, A2 scans,
// A3 = the field.
ROUTINE(bumper_csd_field)
    COUNT(4);
    bumper_enter(m_field);
    D1 = D0;
    A2 = D0;
  LOOP(first);
    COUNT(3);
    if (A2 - D1 >= line_bytes) goto none;
    A2 += 1;
    if (read8(A2 - 1) != clib_csd_field_mark) AGAIN(first);
    COUNT(1);
    A3 = A2;
  LOOP(second);
    COUNT(3);
    A2 += 1;
    if (A2 - D1 >= line_bytes) goto none;
    if (read8(A2) != clib_csd_field_mark) AGAIN(second);
    COUNT(2);
    write8(A2, 0);
    D0 = A3;
    goto done;
none:
    COUNT(1);
    D0 = 0;
done:
    COUNT(3);
    bumper_leave(m_field);
    RTS();
END_ROUTINE(bumper_csd_field)

// (string): a new heap copy, or -1.
ROUTINE(bumper_strdup)
    COUNT(4);
    bumper_enter(m_field);
    A2 = D0;
    CALL(bumper_strlen);
    COUNT(2);
    D0 += 1;
    CALL(bumper_alloc);
    COUNT(2);
    if (D0 == 0) {
        COUNT(1);
        D0 = minus_one;
        goto done;
    }
    COUNT(3);
    A3 = D0;
    D1 = A2;
    CALL(bumper_strcpy);
    COUNT(1);
    D0 = A3;
done:
    COUNT(3);
    bumper_leave(m_field);
    RTS();
END_ROUTINE(bumper_strdup)
