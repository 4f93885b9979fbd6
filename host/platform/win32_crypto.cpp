// SHA-256 and ECDSA P-256 signature verification with CNG (bcrypt).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "host/platform/win32_crypto.h"

// Hashes a buffer and checks a signature over a 32-byte digest, opening and closing its own CNG
// provider in each call, so no state is kept between calls. The two functions report differently:
// win32_sha256 gives 0 for success and -1 for failure, while win32_verify_p256 gives 1 for a valid
// signature and 0 for anything else, errors included.
static bool succeeded(NTSTATUS status) { return status >= 0; }

int32_t win32_sha256(const uint8_t* data, uint64_t size, uint8_t digest[32]) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return -1;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    uint64_t done = 0;
    while (ok && done < size) {
        // BCryptHashData takes a 32-bit length, so larger input goes in by pieces: 0x90000000
        // bytes become 0x40000000, 0x40000000 and 0x10000000. Size 0 skips the loop and yields the
        // digest of the empty message.
        uint64_t piece = size - done < 0x40000000u ? size - done : 0x40000000u;
        ok = succeeded(BCryptHashData(hash, const_cast<PUCHAR>(data + done), ULONG(piece), 0));
        done += piece;
    }
    ok = ok && succeeded(BCryptFinishHash(hash, digest, 32, 0));
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok ? 0 : -1;
}

int32_t win32_verify_p256(const uint8_t public_key[64], const uint8_t digest[32], const uint8_t signature[64]) {
    uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    BCRYPT_ECCKEY_BLOB header;
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header.cbKey = 32;
    std::memcpy(blob, &header, sizeof header);
    std::memcpy(blob + sizeof header, public_key, 64);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return 0;
    BCRYPT_KEY_HANDLE key = nullptr;
    uint8_t digest_copy[32], signature_copy[64];
    std::memcpy(digest_copy, digest, 32);
    std::memcpy(signature_copy, signature, 64);
    // The && keeps BCryptVerifySignature from running on a key that failed to import.
    bool valid = succeeded(BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob,
                                               ULONG(sizeof blob), 0)) &&
                 BCryptVerifySignature(key, nullptr, digest_copy, 32, signature_copy, 64, 0) == 0;
    if (key) BCryptDestroyKey(key);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return valid ? 1 : 0;
}
