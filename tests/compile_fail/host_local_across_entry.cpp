// Must not compile: a host local that lives across a return point or a loop
// head would be lost when the routine is re-entered there.
#include "runtime/machine/translated.h"

ROUTINE_DECL(cf_callee, 0x0E1000);
ROUTINE_DECL(cf_caller, 0x0E1100);

ROUTINE(cf_caller)
    uint32_t saved = D2;
#if defined(ACROSS_CALL)
    CALL(cf_callee);
#elif defined(ACROSS_LOOP_HEAD)
  LOOP(again);
    D3 -= 1;
    if (D3 != 0) AGAIN(again);
#endif
    D2 = saved;
    RTS();
END_ROUTINE(cf_caller)
