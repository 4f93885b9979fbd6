// 68000 operations whose flag rules are spelled out once: BCD arithmetic, the
// shifts and rotates, and the 32-by-16-bit divisions. They work on `cpu`.
#pragma once

#include <cstdint>

using ShiftRotateHelper = uint32_t (*)(uint32_t value, uint32_t count);

// Operand sizes: 0 byte, 1 word, 2 long.
inline constexpr uint32_t size_masks[3] = {0xFF, 0xFFFF, 0xFFFFFFFF};
inline constexpr uint32_t sign_bits[3] = {0x80, 0x8000, 0x80000000};

uint8_t alu_abcd(uint8_t destination, uint8_t source);
uint8_t alu_sbcd(uint8_t destination, uint8_t source);

// The common body of ASL at width 8, 16 or 32.
uint32_t alu_asl(uint32_t value, uint32_t count, uint32_t width);

uint32_t alu_asr_b(uint32_t value, uint32_t count);
uint32_t alu_asr_w(uint32_t value, uint32_t count);
uint32_t alu_asr_l(uint32_t value, uint32_t count);
uint32_t alu_asl_b(uint32_t value, uint32_t count);
uint32_t alu_asl_w(uint32_t value, uint32_t count);
uint32_t alu_asl_l(uint32_t value, uint32_t count);
uint32_t alu_lsr_b(uint32_t value, uint32_t count);
uint32_t alu_lsr_w(uint32_t value, uint32_t count);
uint32_t alu_lsr_l(uint32_t value, uint32_t count);
uint32_t alu_lsl_b(uint32_t value, uint32_t count);
uint32_t alu_lsl_w(uint32_t value, uint32_t count);
uint32_t alu_lsl_l(uint32_t value, uint32_t count);
uint32_t alu_roxr_b(uint32_t value, uint32_t count);
uint32_t alu_roxr_w(uint32_t value, uint32_t count);
uint32_t alu_roxr_l(uint32_t value, uint32_t count);
uint32_t alu_roxl_b(uint32_t value, uint32_t count);
uint32_t alu_roxl_w(uint32_t value, uint32_t count);
uint32_t alu_roxl_l(uint32_t value, uint32_t count);
uint32_t alu_ror_b(uint32_t value, uint32_t count);
uint32_t alu_ror_w(uint32_t value, uint32_t count);
uint32_t alu_ror_l(uint32_t value, uint32_t count);
uint32_t alu_rol_b(uint32_t value, uint32_t count);
uint32_t alu_rol_w(uint32_t value, uint32_t count);
uint32_t alu_rol_l(uint32_t value, uint32_t count);

// Indexed (type * 2 + direction) * 3 + size, straight from the opcode fields:
// type 0 AS, 1 LS, 2 ROX, 3 RO; direction 0 right, 1 left.
extern const ShiftRotateHelper shift_rotate_table[24];

// Divide D<register> in place by the low 16 bits of `divisor`. `pc` names the
// instruction in the report of a division by zero, which is fatal.
void alu_divs_w(int32_t register_number, uint32_t divisor, uint32_t pc);
void alu_divu_w(int32_t register_number, uint32_t divisor, uint32_t pc);
