// The public half of the release signing key pair (ECDSA P-256): the curve
// point's x and then y, 32 big-endian bytes each. A verification key is no
// secret; the private half stays with the release process.
//
// The release process puts its own public key here, in this one place:
//     openssl ecparam -name prime256v1 -genkey -noout -out release_key.pem    (once, kept private)
//     openssl ec -in release_key.pem -pubout -outform DER | tail -c 64 | xxd -i
// (the last 64 bytes of the DER public key are x and y), and publishes with
// each "<name>-portable.zip" the asset "<name>-portable.zip.sig":
//     openssl dgst -sha256 -sign release_key.pem -out <name>-portable.zip.sig <name>-portable.zip
//
// Until a key is set these bytes are zero, which is no point of the curve:
// every package then fails verification and nothing is installed.
#include "host/update.h"

const uint8_t release_public_key[64] = {};
