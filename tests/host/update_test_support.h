// Helpers for the update tests: DER signatures and a test platform's stand-in
// for SHA-256 and signatures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace update_test {

// One 32-byte big-endian number as a DER INTEGER (shortest form, a zero byte
// in front when the top bit is set).
inline std::string der_integer(const uint8_t* value) {
    size_t first = 0;
    while (first < 31 && value[first] == 0) first++;
    bool pad = (value[first] & 0x80) != 0;
    std::string out;
    out += '\x02';
    out += char(32 - first + (pad ? 1 : 0));
    if (pad) out += '\0';
    out.append(reinterpret_cast<const char*>(value) + first, 32 - first);
    return out;
}

// r then s as the DER SEQUENCE signing tools write.
inline std::string der_signature(const uint8_t rs[64]) {
    std::string body = der_integer(rs) + der_integer(rs + 32);
    return std::string("\x30", 1) + char(body.size()) + body;
}

// The test platform's digest: not SHA-256, but different for different
// bytes (four seeded FNV-1a hashes over the bytes and the length).
inline void fake_digest(const uint8_t* data, uint64_t size, uint8_t digest[32]) {
    for (int part = 0; part < 4; part++) {
        uint64_t h = 14695981039346656037ull ^ uint64_t(part * 0x9E3779B9u);
        for (uint64_t i = 0; i < size; i++) h = (h ^ data[i]) * 1099511628211ull;
        h = (h ^ size) * 1099511628211ull;
        for (int b = 0; b < 8; b++) digest[part * 8 + b] = uint8_t(h >> (56 - 8 * b));
    }
}

// The test platform's signature of a digest by a key: r and s are the digest
// mixed with the key's x and y.
inline void fake_sign(const uint8_t public_key[64], const uint8_t digest[32], uint8_t rs[64]) {
    for (int i = 0; i < 64; i++) rs[i] = uint8_t(digest[i % 32] ^ public_key[i] ^ (i < 32 ? 0x5A : 0xA5));
}

inline int32_t fake_verify(const uint8_t public_key[64], const uint8_t digest[32], const uint8_t signature[64]) {
    uint8_t expected[64];
    fake_sign(public_key, digest, expected);
    return std::memcmp(expected, signature, 64) == 0 ? 1 : 0;
}

inline int32_t fake_sha256(const uint8_t* data, uint64_t size, uint8_t digest[32]) {
    fake_digest(data, size, digest);
    return 0;
}

}  // namespace update_test
