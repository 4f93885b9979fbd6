// init_random and randomize. lib_time fills four locals of init_random's
// frame: the time long at A6-4, the date at A6-8, the day word at A6-10 and
// the ticks at A6-14.
#include "game/playfield/random.h"

#include "game/lib/globals.h"

// init_random's frame: what lib_time gives.
FRAME_LOCAL(packed_time, -4, u32)
FRAME_LOCAL(packed_date, -8, u32)
FRAME_LOCAL(day_of_week, -10, u16)
FRAME_LOCAL(ticks, -14, u32)

// The seed drops the last three decimal digits of the packed time long
// (hours << 16 | minutes << 8 | seconds) and adds 421.
ROUTINE(init_random)
    COUNT(8);
    link_a6(-14);
    push_args({0, packed_time.address(), packed_date.address(), day_of_week.address(), ticks.address()});
    CALL(lib_time);
    COUNT(4);
    A7 += 20;
    D0 = packed_time;
    D1 = 1000;
    CALL(lib_sdiv32);
    COUNT(2);
    D1 = 1000;
    CALL(lib_mul32);
    COUNT(5);
    D0 += random_seed_offset;
    random_seed = D0;
    unlink_a6();
    RTS();
END_ROUTINE(init_random)

// state = (seed × 415,821 + 1) & 0xFFFF; D0 = state >> 2.
ROUTINE(randomize)
    COUNT(3);
    D0 = random_seed;
    D1 = random_multiplier;
    CALL(lib_mul32);
    COUNT(5);
    D0 += 1;
    D0 &= 0xFFFF;
    random_seed = D0;
    D0 >>= 2;
    RTS();
END_ROUTINE(randomize)
