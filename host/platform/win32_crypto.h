// SHA-256 and ECDSA P-256 verification through the system's cryptography (CNG).
#pragma once

#include <cstdint>

int32_t win32_sha256(const uint8_t* data, uint64_t size, uint8_t digest[32]);
int32_t win32_verify_p256(const uint8_t public_key[64], const uint8_t digest[32], const uint8_t signature[64]);
