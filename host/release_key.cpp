// The public half of the release signing key pair (ECDSA P-256): the curve
// point's x and then y, 32 big-endian bytes each. A verification key is no
// secret; the private half stays with the release process.
//
// The release process puts its own public key here, in this one place:
//     openssl ecparam -name prime256v1 -genkey -noout -out release_key.pem    (once, kept private)
//     openssl ec -in release_key.pem -pubout -outform DER | tail -c 64 | xxd -i
// (the last 64 bytes of the DER public key are x and y). With each
// "<name>-portable.zip" it publishes the signed manifest that binds the
// release's version to the package, "<name>-portable.zip.manifest":
//     hash=$(sha256sum <name>-portable.zip | cut -c1-64)
//     printf 'qarvex release manifest 1\nversion 1.2.0\nsha256 %s\n' "$hash" > <name>-portable.zip.manifest
// and its signature "<name>-portable.zip.manifest.sig":
//     openssl dgst -sha256 -sign release_key.pem -out <name>-portable.zip.manifest.sig <name>-portable.zip.manifest
// The program installs a package only when the manifest's signature is
// valid, its version is newer than the running one and the tag's own, and
// the package's SHA-256 is the manifest's.
//
// Until a key is set these bytes are zero: the update check is then skipped
// (with a log line), since nothing it found could be verified.
#include "host/update.h"

const uint8_t release_public_key[64] = {};
