// The update check against the release service, and the updater.
#pragma once

#include <cstdint>

// "1.0.0".
const char* program_version();

// The whole check, once at start, with the built-in release key. Returns
// normally unless an update was started (then the program has ended with
// status 0).
void check_for_update();
// The same with `public_key`: without a key (all zero) there is nothing a
// package could be verified with, so the check is skipped with a log line.
void check_for_update_with_key(const uint8_t public_key[64]);

struct ReleaseAssets;
// Downloads the release's signed manifest and verifies it with `public_key`;
// only when it names a version newer than this program's (the tag's own),
// downloads the package and checks it against the manifest's SHA-256, writes
// it and the updater script to the work folder, starts the updater and ends
// the program. Returns only when that failed (after telling the user).
void apply_update(const char* tag, const ReleaseAssets* assets, const uint8_t public_key[64]);

// ---- The pieces of the check ----

// The value of the first string field `key` in `text` (a plain text search,
// no JSON parsing): copied into `out` (at most size - 1 characters, a
// backslash taking the next character unchanged) and ended with a zero. The
// position where copying stopped, or null when the key or its value is missing.
const char* json_string_field(const char* text, const char* key, char* out, int32_t size);

// 1 when the release `tag` is a newer major.minor.patch than `current`
// (both read from their first digit, missing numbers counting 0), else 0.
int32_t version_is_newer(const char* tag, const char* current);

// 1 when an asset URL is longer than 13 characters and ends in
// "-portable.zip" (without regard to case).
int32_t is_package_url(const char* url);

inline constexpr int asset_url_capacity = 1024;

// The release's package (the first asset URL that qualifies), its manifest
// (the asset whose URL is the package's followed by ".manifest") and the
// manifest's signature (followed by ".manifest.sig"); an empty text for one
// that is missing.
struct ReleaseAssets {
    char package[asset_url_capacity];
    char manifest[asset_url_capacity];
    char signature[asset_url_capacity];
};
void choose_release_assets(const char* answer, ReleaseAssets* assets);

// The "mode" setting: "off" and "auto" without regard to case; anything else asks.
enum UpdateMode { update_mode_ask, update_mode_auto, update_mode_off };
UpdateMode update_mode_of(const char* text);

// What to do with a release the answer describes.
enum UpdateAction { update_action_none, update_action_ask, update_action_apply };
UpdateAction update_action(UpdateMode mode, const char* tag, const char* skip);

// 1 when `repo` is owner/name, each of letters, digits, '.', '_' and '-'
// (and neither "." nor ".."), else 0.
int32_t valid_repo_name(const char* repo);
// 1 when `host` is a host name of letters, digits, '.' and '-', with an
// optional ":port", else 0.
int32_t valid_api_host(const char* host);
// 1 when the URL starts with "https://" and names a host.
int32_t is_https_url(const char* url);

// One argument in double quotes by the Windows command-line rules (so that
// backslashes before a quote and at the end, as in a drive root, come through
// unchanged): 0, or -1 when it does not fit `out`.
int32_t quote_argument(const char* argument, char* out, int32_t size);

// The updater's command line: the quoted PowerShell path, the fixed options,
// the script, package, program folder, process id, program path and the
// package's SHA-256 in hexadecimal. 0, or -1 when it does not fit.
int32_t updater_command_line(const char* powershell, const char* script, const char* package,
                             const char* folder, uint32_t process_id, const char* program,
                             const char* sha256_hex, char* out, int32_t size);

// An ECDSA signature in DER (SEQUENCE of the INTEGERs r and s, as signing
// tools write it) as r then s, 32 big-endian bytes each: 0, or -1 when it is
// malformed or does not fit P-256.
int32_t signature_from_der(const uint8_t* der, uint64_t size, uint8_t rs[64]);

// The signed statement of a release, which binds its version to its
// package: a text of exactly three lines, each ended by a line feed,
//     "qarvex release manifest 1"
//     "version MAJOR.MINOR.PATCH"   (decimal numbers of 1 to 9 digits)
//     "sha256 HEX"                  (the package's SHA-256, 64 hex digits)
// The release tag is not signed, so only these values are trusted.
struct ReleaseManifest {
    int32_t version[3];
    uint8_t sha256[32];
};
// 0 with the values, or -1 when the text is not such a manifest.
int32_t parse_release_manifest(const uint8_t* text, uint64_t size, ReleaseManifest* manifest);

// 1 when `signature` (DER) is a valid signature of the manifest's SHA-256 by
// `public_key` and the manifest is well formed (its values then in
// `manifest`), else 0.
int32_t manifest_signature_valid(const uint8_t* text, uint64_t size, const uint8_t* signature,
                                 uint64_t signature_size, const uint8_t public_key[64], ReleaseManifest* manifest);

// 1 when every byte of the key is zero (no key is set).
int32_t release_key_unset(const uint8_t public_key[64]);

// The key that release packages are signed with (host/release_key.cpp).
extern const uint8_t release_public_key[64];

// The updater script "apply_update.ps1", written unchanged.
extern const char updater_script[];
