#include "runtime/machine/stack_scan.h"

#include <cstdio>
#include <cstring>

#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

uint32_t stack_return_end() {
    uint32_t end = 0;
    for (size_t i = 0; i < guest_program_count(); i++) {
        const GuestProgram* program = guest_program(i);
        uint32_t own = program->stack_scan_end ? program->stack_scan_end : program->code_end;
        if (own > end) end = own;
    }
    return end;
}

uint32_t stack_return_at(uint32_t k, uint32_t low) {
    uint32_t value = guest_read32(cpu.a[7] + 2 * k);
    return !(value & 1) && value >= low && value < stack_return_end() ? value : 0;
}

uint32_t first_stack_return(uint32_t words, uint32_t low) {
    for (uint32_t k = 0; k < words; k++)
        if (uint32_t value = stack_return_at(k, low)) return value;
    return 0;
}

size_t append_stack_returns(char* text, size_t size, uint32_t words, uint32_t low, size_t limit) {
    size_t length = std::strlen(text);
    for (uint32_t k = 0; k < words && length < limit; k++) {
        uint32_t value = stack_return_at(k, low);
        if (!value) continue;
        int added = std::snprintf(text + length, size - length, " %06x", value);
        if (added > 0) length += size_t(added);
        if (length >= size) length = size - 1;
    }
    return length;
}
