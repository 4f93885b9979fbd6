#include "runtime/machine/alu.h"

#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/shifts.h"

using namespace shift_body;

uint32_t alu_asl(uint32_t value, uint32_t count, uint32_t width) { return asl(value, count, width); }

uint32_t alu_asr_b(uint32_t value, uint32_t count) { return asr(value, count, 8); }
uint32_t alu_asr_w(uint32_t value, uint32_t count) { return asr(value, count, 16); }
uint32_t alu_asr_l(uint32_t value, uint32_t count) { return asr(value, count, 32); }
uint32_t alu_asl_b(uint32_t value, uint32_t count) { return asl(value, count, 8); }
uint32_t alu_asl_w(uint32_t value, uint32_t count) { return asl(value, count, 16); }
uint32_t alu_asl_l(uint32_t value, uint32_t count) { return asl(value, count, 32); }
uint32_t alu_lsr_b(uint32_t value, uint32_t count) { return lsr(value, count, 8); }
uint32_t alu_lsr_w(uint32_t value, uint32_t count) { return lsr(value, count, 16); }
uint32_t alu_lsr_l(uint32_t value, uint32_t count) { return lsr(value, count, 32); }
uint32_t alu_lsl_b(uint32_t value, uint32_t count) { return lsl(value, count, 8); }
uint32_t alu_lsl_w(uint32_t value, uint32_t count) { return lsl(value, count, 16); }
uint32_t alu_lsl_l(uint32_t value, uint32_t count) { return lsl(value, count, 32); }
uint32_t alu_roxr_b(uint32_t value, uint32_t count) { return roxr(value, count, 8); }
uint32_t alu_roxr_w(uint32_t value, uint32_t count) { return roxr(value, count, 16); }
uint32_t alu_roxr_l(uint32_t value, uint32_t count) { return roxr(value, count, 32); }
uint32_t alu_roxl_b(uint32_t value, uint32_t count) { return roxl(value, count, 8); }
uint32_t alu_roxl_w(uint32_t value, uint32_t count) { return roxl(value, count, 16); }
uint32_t alu_roxl_l(uint32_t value, uint32_t count) { return roxl(value, count, 32); }
uint32_t alu_ror_b(uint32_t value, uint32_t count) { return ror(value, count, 8); }
uint32_t alu_ror_w(uint32_t value, uint32_t count) { return ror(value, count, 16); }
uint32_t alu_ror_l(uint32_t value, uint32_t count) { return ror(value, count, 32); }
uint32_t alu_rol_b(uint32_t value, uint32_t count) { return rol(value, count, 8); }
uint32_t alu_rol_w(uint32_t value, uint32_t count) { return rol(value, count, 16); }
uint32_t alu_rol_l(uint32_t value, uint32_t count) { return rol(value, count, 32); }

const ShiftRotateHelper shift_rotate_table[24] = {
    alu_asr_b,  alu_asr_w,  alu_asr_l,  alu_asl_b,  alu_asl_w,  alu_asl_l,
    alu_lsr_b,  alu_lsr_w,  alu_lsr_l,  alu_lsl_b,  alu_lsl_w,  alu_lsl_l,
    alu_roxr_b, alu_roxr_w, alu_roxr_l, alu_roxl_b, alu_roxl_w, alu_roxl_l,
    alu_ror_b,  alu_ror_w,  alu_ror_l,  alu_rol_b,  alu_rol_w,  alu_rol_l,
};

uint8_t alu_abcd(uint8_t destination, uint8_t source) {
    const uint32_t lo = (destination & 0x0Fu) + (source & 0x0Fu) + (cpu.flag_x & 1u);
    uint32_t sum = (destination & 0xF0u) + (source & 0xF0u) + lo;
    if (lo > 9) sum += 6;
    const uint8_t carry = sum > 0x99;
    const uint8_t result = uint8_t(carry ? sum + 0x60 : sum);
    set_cx(carry);
    if (result != 0) cpu.flag_z = 0;
    cpu.flag_v = 0;
    cpu.flag_n = uint8_t(result >> 7);
    return result;
}

uint8_t alu_sbcd(uint8_t destination, uint8_t source) {
    const int32_t lo = int32_t(destination & 0x0F) - int32_t(source & 0x0F) - int32_t(cpu.flag_x & 1);
    int32_t t = int32_t(destination & 0xF0) - int32_t(source & 0xF0) + lo;
    if (lo < 0) t -= 6;
    const uint8_t borrow = t < 0;
    const uint8_t result = uint8_t(uint32_t(borrow ? t - 0x60 : t) & 0xFF);
    set_cx(borrow);
    if (result != 0) cpu.flag_z = 0;
    cpu.flag_v = 0;
    cpu.flag_n = uint8_t(result >> 7);
    return result;
}

// The overflow outcome of both divisions: the register is left as it was.
static inline void division_overflow() {
    cpu.flag_n = 1;
    cpu.flag_z = 0;
    cpu.flag_v = 1;
    cpu.flag_c = 0;
}

void alu_divs_w(int32_t register_number, uint32_t divisor, uint32_t pc) {
    const int32_t q = int16_t(uint16_t(divisor));
    if (q == 0) report_cpu_exception(vector_zero_divide, pc);
    uint32_t& reg = cpu.d[register_number & 7];
    const int32_t x = int32_t(reg);
    if (x == INT32_MIN && q == -1) {
        division_overflow();
        return;
    }
    const int32_t quotient = x / q;
    const int32_t remainder = x % q;
    if (quotient < -32768 || quotient > 32767) {
        division_overflow();
        return;
    }
    const uint32_t low = uint32_t(quotient) & 0xFFFF;
    reg = (uint32_t(remainder) & 0xFFFF) << 16 | low;
    cpu.flag_n = uint8_t(low >> 15);
    cpu.flag_z = low == 0;
    cpu.flag_v = 0;
    cpu.flag_c = 0;
}

void alu_divu_w(int32_t register_number, uint32_t divisor, uint32_t pc) {
    const uint32_t q = divisor & 0xFFFF;
    if (q == 0) report_cpu_exception(vector_zero_divide, pc);
    uint32_t& reg = cpu.d[register_number & 7];
    const uint32_t quotient = reg / q;
    if (quotient > 0xFFFF) {
        division_overflow();
        return;
    }
    reg = (reg % q) << 16 | quotient;
    cpu.flag_n = uint8_t(quotient >> 15);
    cpu.flag_z = quotient == 0;
    cpu.flag_v = 0;
    cpu.flag_c = 0;
}
