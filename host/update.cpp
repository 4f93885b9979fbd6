#include "host/update.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/disc_search.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "runtime/machine/log.h"

// The release service and the repository asked by default; both are settings
// of section "update" of the launcher ini ("api_host", "repo").
static const char default_api_host[] = "api.github.com";
static const char default_repo[] = "tarnwick/gloamhold-static-recomp";

static constexpr uint64_t answer_limit = 4194304;       // 4 MiB
static constexpr int32_t answer_timeout_ms = 5000;
static constexpr uint64_t package_limit = 268435456;    // 256 MiB
static constexpr int32_t package_timeout_ms = 60000;
static constexpr uint64_t signature_limit = 256;        // a DER P-256 signature is at most 72 bytes
static constexpr int32_t signature_timeout_ms = 60000;
static constexpr uint64_t manifest_limit = 4096;        // three short lines

static const char ask_text[] =
    "A new version is available.\n\n    Installed:  v%s\n    Available:  %s\n\nDownload and install it now? Your "
    "saves, settings and disc image are kept.\n\nYes: update now     No: not now     Cancel: skip this version";

const char* program_version() { return program_version_text; }

// snprintf that reports whether the whole text fitted.
template <typename... Args>
static bool format_fits(char* out, size_t size, const char* format, Args... args) {
    int n = std::snprintf(out, size, format, args...);
    return n >= 0 && size_t(n) < size;
}

static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

static bool equal_any_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_letter_or_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---- Text search in the release answer ----

const char* json_string_field(const char* text, const char* key, char* out, int32_t size) {
    if (size <= 0) return nullptr;
    out[0] = 0;
    char quoted[64];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", key);
    const char* found = std::strstr(text, quoted);
    if (!found) return nullptr;
    const char* open = std::strchr(found + std::strlen(quoted), '"');
    if (!open) return nullptr;
    const char* p = open + 1;
    int32_t n = 0;
    while (*p && *p != '"' && n < size - 1) {
        if (*p == '\\') {
            if (!p[1]) break;
            p++;
        }
        out[n++] = *p++;
    }
    out[n] = 0;
    return p;
}

// ---- Versions ----

// A number as "%d" reads it: blanks, an optional sign, at least one digit.
// Null when there is none; values beyond the i32 range give its nearest end.
static const char* read_number(const char* p, int32_t* value) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (!is_digit(*p)) return nullptr;
    int64_t v = 0;
    for (; is_digit(*p); p++)
        if (v <= 0x80000000LL) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    *value = int32_t(v > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : v < -0x80000000LL ? -0x80000000LL : v);
    return p;
}

// major.minor.patch from the first digit of the text; missing numbers are 0.
static void read_version(const char* text, int32_t version[3]) {
    version[0] = version[1] = version[2] = 0;
    while (*text && !is_digit(*text)) text++;
    if (!*text) return;
    const char* p = read_number(text, &version[0]);
    for (int i = 1; i < 3 && p && *p == '.'; i++) p = read_number(p + 1, &version[i]);
}

int32_t version_is_newer(const char* tag, const char* current) {
    int32_t release[3], running[3];
    read_version(tag, release);
    read_version(current, running);
    for (int i = 0; i < 3; i++)
        if (release[i] != running[i]) return release[i] > running[i] ? 1 : 0;
    return 0;
}

// ---- The release's assets ----

int32_t is_package_url(const char* url) {
    static const char suffix[] = "-portable.zip";
    size_t n = std::strlen(url), tail = sizeof suffix - 1;
    return n > 13 && equal_any_case(url + n - tail, suffix) ? 1 : 0;
}

// The asset whose URL is the package's followed by `suffix`, into `out`.
static void find_companion(const char* answer, const char* package, const char* suffix, char* out, size_t size) {
    out[0] = 0;
    char wanted[asset_url_capacity], value[asset_url_capacity];
    if (!package[0] || !format_fits(wanted, sizeof wanted, "%s%s", package, suffix)) return;
    for (const char* p = answer; (p = json_string_field(p, "browser_download_url", value, sizeof value));) {
        if (std::strcmp(value, wanted) == 0) {
            std::snprintf(out, size, "%s", value);
            return;
        }
    }
}

void choose_release_assets(const char* answer, ReleaseAssets* assets) {
    assets->package[0] = 0;
    char value[asset_url_capacity];
    for (const char* p = answer; (p = json_string_field(p, "browser_download_url", value, sizeof value));) {
        if (is_package_url(value)) {
            std::snprintf(assets->package, sizeof assets->package, "%s", value);
            break;
        }
    }
    find_companion(answer, assets->package, ".manifest", assets->manifest, sizeof assets->manifest);
    find_companion(answer, assets->package, ".manifest.sig", assets->signature, sizeof assets->signature);
}

// ---- Settings and decisions ----

UpdateMode update_mode_of(const char* text) {
    if (equal_any_case(text, "off")) return update_mode_off;
    if (equal_any_case(text, "auto")) return update_mode_auto;
    return update_mode_ask;
}

UpdateAction update_action(UpdateMode mode, const char* tag, const char* skip) {
    if (mode == update_mode_off || equal_any_case(tag, skip)) return update_action_none;
    return mode == update_mode_auto ? update_action_apply : update_action_ask;
}

static bool valid_repo_part(const char* part, size_t n) {
    if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return false;
    for (size_t i = 0; i < n; i++)
        if (!is_letter_or_digit(part[i]) && part[i] != '.' && part[i] != '_' && part[i] != '-') return false;
    return true;
}

int32_t valid_repo_name(const char* repo) {
    const char* slash = std::strchr(repo, '/');
    if (!slash) return 0;
    return valid_repo_part(repo, size_t(slash - repo)) && valid_repo_part(slash + 1, std::strlen(slash + 1)) ? 1 : 0;
}

int32_t valid_api_host(const char* host) {
    const char* p = host;
    for (; is_letter_or_digit(*p) || *p == '.' || *p == '-'; p++) {}
    if (p == host) return 0;
    if (*p == ':') {
        const char* digits = ++p;
        for (; is_digit(*p); p++) {}
        if (p == digits || p - digits > 5) return 0;
    }
    return *p == 0 ? 1 : 0;
}

int32_t is_https_url(const char* url) {
    static const char scheme[] = "https://";
    for (size_t i = 0; i < sizeof scheme - 1; i++)
        if (lower(url[i]) != scheme[i]) return 0;
    char first = url[sizeof scheme - 1];
    return first != 0 && first != '/' ? 1 : 0;
}

// ---- The updater's command line ----

int32_t quote_argument(const char* argument, char* out, int32_t size) {
    if (size <= 0) return -1;
    int32_t n = 0;
    auto put = [&](char c, size_t count) {
        for (size_t i = 0; i < count; i++) {
            if (n >= size - 1) return false;
            out[n++] = c;
        }
        return true;
    };
    bool ok = put('"', 1);
    for (const char* p = argument; ok && *p;) {
        size_t backslashes = 0;
        while (p[backslashes] == '\\') backslashes++;
        char next = p[backslashes];
        if (next == 0) {
            ok = put('\\', backslashes * 2);   // before the closing quote
            p += backslashes;
        } else if (next == '"') {
            ok = put('\\', backslashes * 2 + 1) && put('"', 1);
            p += backslashes + 1;
        } else {
            ok = put('\\', backslashes) && put(next, 1);
            p += backslashes + 1;
        }
    }
    ok = ok && put('"', 1);
    out[n] = 0;
    return ok ? 0 : -1;
}

int32_t updater_command_line(const char* powershell, const char* script, const char* package, const char* folder,
                             uint32_t process_id, const char* program, const char* sha256_hex, char* out,
                             int32_t size) {
    static constexpr int32_t part_capacity = 1400;
    char q_powershell[part_capacity], q_script[part_capacity], q_package[part_capacity], q_folder[part_capacity],
        q_program[part_capacity];
    if (size <= 0 || quote_argument(powershell, q_powershell, part_capacity) != 0 ||
        quote_argument(script, q_script, part_capacity) != 0 ||
        quote_argument(package, q_package, part_capacity) != 0 ||
        quote_argument(folder, q_folder, part_capacity) != 0 ||
        quote_argument(program, q_program, part_capacity) != 0)
        return -1;
    for (const char* p = sha256_hex; *p; p++)
        if (!is_letter_or_digit(*p)) return -1;
    return format_fits(out, size_t(size),
                       "%s -NoProfile -ExecutionPolicy Bypass -File %s -Zip %s -Dir %s -ProcessId %u -Relaunch %s "
                       "-Sha256 %s",
                       q_powershell, q_script, q_package, q_folder, unsigned(process_id), q_program, sha256_hex)
               ? 0
               : -1;
}

// ---- Verification ----

// One DER INTEGER of at most 32 significant bytes at `*p`, right-aligned in
// `value`; advances `*p`.
static bool der_integer(const uint8_t** p, const uint8_t* end, uint8_t value[32]) {
    if (end - *p < 2 || (*p)[0] != 0x02) return false;
    size_t n = (*p)[1];
    const uint8_t* bytes = *p + 2;
    if (n == 0 || n > 33 || size_t(end - bytes) < n) return false;
    if (bytes[0] & 0x80) return false;                          // negative
    if (n > 1 && bytes[0] == 0 && !(bytes[1] & 0x80)) return false;   // not the shortest form
    if (n == 33) {
        if (bytes[0] != 0) return false;   // above 256 bits
        bytes++;
        n--;
    }
    std::memset(value, 0, 32);
    std::memcpy(value + 32 - n, bytes, n);
    *p = bytes + n;
    return true;
}

int32_t signature_from_der(const uint8_t* der, uint64_t size, uint8_t rs[64]) {
    if (!der || size < 8 || size > 72 || der[0] != 0x30 || der[1] != size - 2) return -1;
    const uint8_t* p = der + 2;
    const uint8_t* end = der + size;
    if (!der_integer(&p, end, rs) || !der_integer(&p, end, rs + 32) || p != end) return -1;
    return 0;
}

static int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t parse_release_manifest(const uint8_t* text, uint64_t size, ReleaseManifest* manifest) {
    static const char first[] = "qarvex release manifest 1\nversion ";
    const uint8_t* p = text;
    const uint8_t* end = text + size;
    if (!text || size < sizeof first - 1 || std::memcmp(p, first, sizeof first - 1) != 0) return -1;
    p += sizeof first - 1;
    for (int i = 0; i < 3; i++) {
        int64_t value = 0;
        int digits = 0;
        for (; p < end && is_digit(char(*p)) && digits < 10; p++, digits++) value = value * 10 + (*p - '0');
        if (digits == 0 || digits > 9) return -1;
        manifest->version[i] = int32_t(value);
        char separator = i < 2 ? '.' : '\n';
        if (p == end || *p != separator) return -1;
        p++;
    }
    static const char hash[] = "sha256 ";
    if (uint64_t(end - p) != sizeof hash - 1 + 64 + 1 || std::memcmp(p, hash, sizeof hash - 1) != 0) return -1;
    p += sizeof hash - 1;
    for (int i = 0; i < 32; i++) {
        int high = hex_value(p[2 * i]), low = hex_value(p[2 * i + 1]);
        if (high < 0 || low < 0) return -1;
        manifest->sha256[i] = uint8_t(high << 4 | low);
    }
    return p[64] == '\n' ? 0 : -1;
}

int32_t manifest_signature_valid(const uint8_t* text, uint64_t size, const uint8_t* signature,
                                 uint64_t signature_size, const uint8_t public_key[64], ReleaseManifest* manifest) {
    uint8_t rs[64], digest[32];
    if (!text || signature_from_der(signature, signature_size, rs) != 0) return 0;
    if (platform.sha256(text, size, digest) != 0) return 0;
    if (platform.verify_p256(public_key, digest, rs) != 1) return 0;
    return parse_release_manifest(text, size, manifest) == 0 ? 1 : 0;
}

int32_t release_key_unset(const uint8_t public_key[64]) {
    for (int i = 0; i < 64; i++)
        if (public_key[i] != 0) return 0;
    return 1;
}

// ---- Download, verify, write, start ----

static bool write_whole_file(const char* path, const void* bytes, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path);
    return ok;
}

// The release's manifest when its signature by `public_key` is valid.
static bool download_verified_manifest(const char* tag, const ReleaseAssets* assets, const uint8_t public_key[64],
                                       ReleaseManifest* manifest) {
    if (!assets->manifest[0] || !assets->signature[0]) {
        log_message(1, "update %s: the release has no signed manifest for its package", tag);
        return false;
    }
    if (!is_https_url(assets->manifest) || !is_https_url(assets->signature)) {
        log_message(1, "update %s: the manifest is not offered over HTTPS", tag);
        return false;
    }
    uint64_t text_size = 0, signature_size = 0;
    char* text = platform.http_get(assets->manifest, manifest_limit, &text_size, signature_timeout_ms);
    char* signature = text ? platform.http_get(assets->signature, signature_limit, &signature_size,
                                               signature_timeout_ms)
                           : nullptr;
    bool valid = signature && manifest_signature_valid(reinterpret_cast<const uint8_t*>(text), text_size,
                                                       reinterpret_cast<const uint8_t*>(signature), signature_size,
                                                       public_key, manifest);
    std::free(text);
    std::free(signature);
    if (!valid) log_message(1, "update %s: the manifest could not be downloaded or its signature is not valid", tag);
    return valid;
}

// The package the verified manifest names, or null.
static char* download_verified_package(const char* tag, const char* package_url, const ReleaseManifest& manifest,
                                       uint64_t* size) {
    if (!is_https_url(package_url)) {
        log_message(1, "update %s: the package is not offered over HTTPS", tag);
        return nullptr;
    }
    char* package = platform.http_get(package_url, package_limit, size, package_timeout_ms);
    if (!package) {
        log_message(1, "update %s: the package could not be downloaded", tag);
        return nullptr;
    }
    uint8_t digest[32];
    if (platform.sha256(reinterpret_cast<const uint8_t*>(package), *size, digest) != 0 ||
        std::memcmp(digest, manifest.sha256, 32) != 0) {
        log_message(1, "update %s: the package is not the one its signed manifest names", tag);
        std::free(package);
        return nullptr;
    }
    return package;
}

// Only a signed version newer than this program's is installed, and only the
// one the release says it is.
static bool manifest_version_acceptable(const char* tag, const ReleaseManifest& manifest) {
    char signed_version[40];
    std::snprintf(signed_version, sizeof signed_version, "%d.%d.%d", int(manifest.version[0]),
                  int(manifest.version[1]), int(manifest.version[2]));
    if (!version_is_newer(signed_version, program_version())) {
        log_message(1, "update %s: its signed version %s is not newer than v%s", tag, signed_version,
                    program_version());
        return false;
    }
    if (version_is_newer(signed_version, tag) || version_is_newer(tag, signed_version)) {
        log_message(1, "update %s: its signed version is %s", tag, signed_version);
        return false;
    }
    return true;
}

struct UpdaterFiles {
    char folder[600];    // the program folder, "C:\" rather than "C:" at a drive root
    char work[600];      // "update" in it
    char package[700];
    char script[700];
};

static bool form_updater_files(UpdaterFiles* files) {
    const char* root = std::strlen(exe_dir) == 2 && exe_dir[1] == ':' ? "\\" : "";
    return format_fits(files->folder, sizeof files->folder, "%s%s", exe_dir, root) &&
           format_fits(files->work, sizeof files->work, "%s%cupdate", exe_dir, path_separator) &&
           format_fits(files->package, sizeof files->package, "%s%cpackage.zip", files->work, path_separator) &&
           format_fits(files->script, sizeof files->script, "%s%capply_update.ps1", files->work, path_separator);
}

static void remove_updater_files(const UpdaterFiles* files) {
    std::remove(files->package);
    std::remove(files->script);
    platform.remove_empty_folder(files->work);
}

static int32_t start_updater(const UpdaterFiles* files, const char* sha256_hex) {
    char system[400], powershell[500], program[600];
    int32_t program_length = platform.module_path(program, int32_t(sizeof program));
    if (platform.system_folder(system, int32_t(sizeof system)) != 0 || program_length <= 0 ||
        program_length >= int32_t(sizeof program) ||
        !format_fits(powershell, sizeof powershell, "%s\\WindowsPowerShell\\v1.0\\powershell.exe", system))
        return -1;
    program[program_length] = 0;
    char command_line[4096];
    if (updater_command_line(powershell, files->script, files->package, files->folder, platform.process_id(),
                             program, sha256_hex, command_line, int32_t(sizeof command_line)) != 0)
        return -1;
    return platform.start_process(powershell, command_line, files->folder);
}

void apply_update(const char* tag, const ReleaseAssets* assets, const uint8_t public_key[64]) {
    UpdaterFiles files = {};
    bool ok = form_updater_files(&files);
    if (ok) platform.make_folder(files.work);
    uint64_t size = 0;
    ReleaseManifest manifest = {};
    ok = ok && download_verified_manifest(tag, assets, public_key, &manifest) &&
         manifest_version_acceptable(tag, manifest);
    char* package = ok ? download_verified_package(tag, assets->package, manifest, &size) : nullptr;
    char sha256_hex[65];
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 32; i++) {
        sha256_hex[2 * i] = hex[manifest.sha256[i] >> 4];
        sha256_hex[2 * i + 1] = hex[manifest.sha256[i] & 15];
    }
    sha256_hex[64] = 0;
    ok = package && write_whole_file(files.package, package, size_t(size)) &&
         write_whole_file(files.script, updater_script, std::strlen(updater_script));
    std::free(package);
    if (!ok) {
        if (files.work[0]) remove_updater_files(&files);
        char text[1400];
        std::snprintf(text, sizeof text,
                      "The update to %s could not be downloaded or saved in\n%s\n\nThe game will start normally.",
                      tag, exe_dir);
        platform.message_box("Gloamhold", text, message_icon_warning);
        return;
    }
    if (start_updater(&files, sha256_hex) != 0) {
        remove_updater_files(&files);
        platform.message_box("Gloamhold",
                             "The updater could not be started (PowerShell is required).\n\nThe game will start "
                             "normally.",
                             message_icon_warning);
        return;
    }
    log_message(1, "update %s downloaded; restarting into the updater", tag);
    platform.exit_process(0);
}

// ---- The check ----

void check_for_update() { check_for_update_with_key(release_public_key); }

void check_for_update_with_key(const uint8_t public_key[64]) {
    char mode_text[16], repo[200], skip[64], api_host[200];
    platform.ini_read(ini_path, "update", "mode", "ask", mode_text, int32_t(sizeof mode_text));
    platform.ini_read(ini_path, "update", "repo", default_repo, repo, int32_t(sizeof repo));
    platform.ini_read(ini_path, "update", "skip", "", skip, int32_t(sizeof skip));
    platform.ini_read(ini_path, "update", "api_host", default_api_host, api_host, int32_t(sizeof api_host));
    UpdateMode mode = update_mode_of(mode_text);
    if (mode == update_mode_off || repo[0] == 0) return;
    if (release_key_unset(public_key)) {
        log_message(1, "update check: skipped, this build has no release key to verify an update with");
        return;
    }
    if (!valid_repo_name(repo)) {
        log_message(1, "update check: repo \"%s\" is not owner/name", repo);
        return;
    }
    if (!valid_api_host(api_host)) {
        log_message(1, "update check: api_host \"%s\" is not a host name", api_host);
        return;
    }
    char url[400];
    if (!format_fits(url, sizeof url, "https://%s/repos/%s/releases/latest", api_host, repo)) return;
    char* answer = platform.http_get(url, answer_limit, nullptr, answer_timeout_ms);
    if (!answer) {
        log_message(1, "update check: no release information (offline or no releases)");
        return;
    }
    char tag[64];
    ReleaseAssets assets;
    bool has_tag = json_string_field(answer, "tag_name", tag, int32_t(sizeof tag)) != nullptr;
    assets.package[0] = assets.manifest[0] = assets.signature[0] = 0;
    if (has_tag) choose_release_assets(answer, &assets);
    std::free(answer);
    log_message(1, "update check: this build v%s, latest release %s", program_version(), has_tag ? tag : "?");
    if (!has_tag || !assets.package[0] || !version_is_newer(tag, program_version())) return;

    switch (update_action(mode, tag, skip)) {
    case update_action_none: return;
    case update_action_apply: apply_update(tag, &assets, public_key); return;
    case update_action_ask: break;
    }
    char text[600];
    std::snprintf(text, sizeof text, ask_text, program_version(), tag);
    switch (platform.ask_box("Gloamhold - update", text)) {
    case ask_yes: apply_update(tag, &assets, public_key); return;
    case ask_cancel: platform.ini_write(ini_path, "update", "skip", tag); return;
    case ask_no: return;
    }
}
