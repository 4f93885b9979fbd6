// The whole update check through a test platform: the release request, the
// question, the skip, the download with its verification, the files written
// for the updater, its start and the program's exit, and every failure that
// falls back to the normal start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/disc_search.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "host/update.h"
#include "tests/host/host_test_support.h"
#include "tests/host/update_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;
using namespace update_test;

namespace {

struct HttpCall {
    std::string url;
    uint64_t limit;
    int32_t timeout_ms;
};

std::vector<HttpCall> http_calls;
std::map<std::string, std::string> http_answers;   // a URL without an answer fails
std::vector<std::string> boxes;                    // caption|text|icon
std::vector<std::string> questions;                // caption|text
AskAnswer answer = ask_no;
struct Start {
    std::string program, command_line, folder;
};
std::vector<Start> starts;
int32_t start_result = 0;
std::string module_file;

char* fake_http(const char* url, uint64_t limit, uint64_t* length, int32_t timeout_ms) {
    http_calls.push_back({url, limit, timeout_ms});
    if (length) *length = 0;
    auto found = http_answers.find(url);
    if (found == http_answers.end() || found->second.empty() || found->second.size() > limit) return nullptr;
    char* body = static_cast<char*>(std::malloc(found->second.size() + 1));
    std::memcpy(body, found->second.data(), found->second.size());
    body[found->second.size()] = 0;
    if (length) *length = found->second.size();
    return body;
}
void record_box(const char* caption, const char* text, MessageIcon icon) {
    boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(int(icon)));
}
AskAnswer record_question(const char* caption, const char* text) {
    questions.push_back(std::string(caption) + "|" + text);
    return answer;
}
int32_t record_start(const char* program, const char* command_line, const char* folder) {
    starts.push_back({program, command_line, folder});
    return start_result;
}
int32_t fake_system_folder(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "C:\\Windows\\system32");
    return 0;
}
uint32_t fake_process_id() { return 4242; }
int32_t fake_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", module_file.c_str());
    return int32_t(module_file.size());
}

const std::string request_url = "https://api.github.com/repos/tarnwick/gloamhold-static-recomp/releases/latest";
const std::string package_url =
    "https://github.com/tarnwick/gloamhold-static-recomp/releases/download/v1.2.0/qarvex-1.2.0-portable.zip";
const std::string manifest_url = package_url + ".manifest";
const std::string signature_url = package_url + ".manifest.sig";
const std::string package_bytes = std::string("PK\x03\x04", 4) + std::string(3000, 'p') + std::string(1, '\0') + "end";

// The key the test releases are signed with (the built-in one is unset).
const uint8_t test_key[64] = {0x11, 0x22, 0x33, 0x44, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                              23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                              45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};

std::string sha256_hex_of(const std::string& package) {
    uint8_t digest[32];
    fake_digest(reinterpret_cast<const uint8_t*>(package.data()), package.size(), digest);
    std::string hex;
    for (uint8_t b : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", unsigned(b));
        hex += pair;
    }
    return hex;
}

// The release's signed statement: its version and its package's SHA-256.
std::string manifest_of(const std::string& version, const std::string& package) {
    return "qarvex release manifest 1\nversion " + version + "\nsha256 " + sha256_hex_of(package) + "\n";
}

std::string signature_of(const std::string& manifest, const uint8_t* key = test_key) {
    uint8_t digest[32], rs[64];
    fake_digest(reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size(), digest);
    fake_sign(key, digest, rs);
    return der_signature(rs);
}

std::string release(const std::string& tag, const std::vector<std::string>& urls) {
    std::string text = "{\n  \"url\": \"https://api.github.com/repos/x/y/releases/1\",\n  \"tag_name\": \"" + tag +
                       "\",\n  \"name\": \"Release " + tag + "\",\n  \"assets\": [\n";
    for (const std::string& url : urls)
        text += "    {\"name\": \"asset\", \"size\": 10, \"browser_download_url\": \"" + url + "\"},\n";
    return text + "  ]\n}\n";
}

}  // namespace

class UpdateCheck : public ::testing::Test {
  protected:
    fs::path dir;
    std::string folder;

    void SetUp() override {
        dir = fresh_folder("update");
        folder = native(dir);
        module_file = folder + path_separator + "qarvex.exe";
        std::snprintf(exe_dir, sizeof exe_dir, "%s", folder.c_str());
        set_ini_path(exe_dir);
        http_calls.clear();
        http_answers.clear();
        boxes.clear();
        questions.clear();
        starts.clear();
        answer = ask_no;
        start_result = 0;
        platform = native_platform();
        platform.http_get = fake_http;
        platform.message_box = record_box;
        platform.ask_box = record_question;
        platform.start_process = record_start;
        platform.system_folder = fake_system_folder;
        platform.process_id = fake_process_id;
        platform.module_path = fake_module_path;
        platform.sha256 = fake_sha256;
        platform.verify_p256 = fake_verify;
        platform.exit_process = throw_exit;
    }
    void TearDown() override {
        platform = headless_platform();
        std::snprintf(exe_dir, sizeof exe_dir, ".");
        set_ini_path(".");
        fs::remove_all(dir);
    }

    void ini(const char* key, const char* value) {
        ASSERT_EQ(platform.ini_write(ini_path, "update", key, value), 0);
    }
    std::string ini_value(const char* key) {
        char out[256];
        platform.ini_read(ini_path, "update", key, "(none)", out, int32_t(sizeof out));
        return out;
    }
    // A newer release with its package, its manifest and the manifest's signature.
    void offer(const std::string& tag = "v1.2.0", const std::string& signed_version = "1.2.0") {
        http_answers[request_url] =
            release(tag, {"https://example.org/src.zip", package_url, manifest_url, signature_url});
        http_answers[package_url] = package_bytes;
        http_answers[manifest_url] = manifest_of(signed_version, package_bytes);
        http_answers[signature_url] = signature_of(http_answers[manifest_url]);
    }
    // Runs the check with the test key: the exit status it ended the program with, or -1.
    int check(std::string* log = nullptr) {
        LogCapture capture;
        int status = exit_status_of([] { check_for_update_with_key(test_key); });
        if (log) *log = capture.text();
        return status;
    }
    std::string question_text(const std::string& tag) {
        return "Gloamhold - update|A new version is available.\n\n    Installed:  v1.0.0\n    Available:  " + tag +
               "\n\nDownload and install it now? Your saves, settings and disc image are kept.\n\nYes: update now     "
               "No: not now     Cancel: skip this version";
    }
    std::string failed_download_box(const std::string& tag) {
        return "Gloamhold|The update to " + tag + " could not be downloaded or saved in\n" + folder +
               "\n\nThe game will start normally.|" + std::to_string(int(message_icon_warning));
    }
    std::vector<std::string> urls_asked() {
        std::vector<std::string> urls;
        for (const HttpCall& call : http_calls) urls.push_back(call.url);
        return urls;
    }
};

TEST_F(UpdateCheck, YesDownloadsVerifiesWritesAndStartsTheUpdaterThenExits) {
    offer();
    answer = ask_yes;
    std::string log;
    EXPECT_EQ(check(&log), 0);
    EXPECT_EQ(questions, std::vector<std::string>{question_text("v1.2.0")});
    ASSERT_EQ(http_calls.size(), 4u);
    EXPECT_EQ(http_calls[0].url, request_url);
    EXPECT_EQ(http_calls[0].limit, 4194304u);
    EXPECT_EQ(http_calls[0].timeout_ms, 5000);
    // The signed manifest first, so that nothing large is fetched for a release that is refused.
    EXPECT_EQ(http_calls[1].url, manifest_url);
    EXPECT_LE(http_calls[1].limit, 4096u);
    EXPECT_EQ(http_calls[2].url, signature_url);
    EXPECT_LE(http_calls[2].limit, 1024u);
    EXPECT_EQ(http_calls[3].url, package_url);
    EXPECT_EQ(http_calls[3].limit, 268435456u);
    EXPECT_EQ(http_calls[3].timeout_ms, 60000);

    std::string work = folder + path_separator + "update";
    std::string package = work + path_separator + "package.zip";
    std::string script = work + path_separator + "apply_update.ps1";
    EXPECT_EQ(file_text(package), package_bytes);
    EXPECT_EQ(file_text(script), std::string(updater_script));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(starts[0].command_line,
              "\"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe\" -NoProfile -ExecutionPolicy Bypass "
              "-File \"" + script + "\" -Zip \"" + package + "\" -Dir \"" + folder + "\" -ProcessId 4242 -Relaunch \"" +
                  module_file + "\" -Sha256 " + sha256_hex_of(package_bytes));
    EXPECT_EQ(starts[0].folder, folder);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(log.find("update check: this build v1.0.0, latest release v1.2.0"), std::string::npos) << log;
    EXPECT_NE(log.find("update v1.2.0 downloaded; restarting into the updater"), std::string::npos) << log;
}

TEST_F(UpdateCheck, AutoUpdatesWithoutAsking) {
    ini("mode", "AUTO");
    offer();
    EXPECT_EQ(check(), 0);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(UpdateCheck, NoLeavesEverythingAndCancelSkipsThatReleaseOnly) {
    offer();
    answer = ask_no;
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(urls_asked(), std::vector<std::string>{request_url});
    EXPECT_EQ(ini_value("skip"), "(none)");
    EXPECT_FALSE(fs::exists(dir / "update"));

    answer = ask_cancel;
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(ini_value("skip"), "v1.2.0");
    EXPECT_TRUE(starts.empty());

    answer = ask_yes;   // never asked again for the skipped release, also as "auto"
    EXPECT_EQ(check(), -1);
    ini("mode", "auto");
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(starts.empty());

    ini("mode", "ask");
    offer("v1.3.0");   // a later release is offered
    answer = ask_cancel;
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(questions.back(), question_text("v1.3.0"));
    EXPECT_EQ(ini_value("skip"), "v1.3.0");
}

TEST_F(UpdateCheck, OffAnEmptyRepoOrABadSettingAsksNothing) {
    offer();
    answer = ask_yes;
    ini("mode", "Off");
    EXPECT_EQ(check(), -1);
    ini("mode", "ask");
    ini("repo", "");
    EXPECT_EQ(check(), -1);
    EXPECT_TRUE(http_calls.empty());
    for (const char* repo : {"owner", "a/b/c", "../x", "a/..", "a b/c", "a/b?per_page=1", "a/b#c"}) {
        ini("repo", repo);
        std::string log;
        EXPECT_EQ(check(&log), -1);
        EXPECT_NE(log.find("is not owner/name"), std::string::npos) << repo;
    }
    ini("repo", "tarnwick/gloamhold-static-recomp");
    for (const char* host : {"evil.example/x?", "user@host", "host:99999999"}) {
        ini("api_host", host);
        std::string log;
        EXPECT_EQ(check(&log), -1);
        EXPECT_NE(log.find("is not a host name"), std::string::npos) << host;
    }
    EXPECT_TRUE(http_calls.empty());
    EXPECT_TRUE(questions.empty());
}

TEST_F(UpdateCheck, TheRepoAndTheApiHostAreSettings) {
    ini("repo", "someone/fork.of_it-2");
    ini("api_host", "releases.example.org:8443");
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(urls_asked(), std::vector<std::string>{"https://releases.example.org:8443/repos/someone/fork.of_it-2/releases/latest"});
}

TEST_F(UpdateCheck, NoAnswerLogsAndReturns) {
    std::string log;
    EXPECT_EQ(check(&log), -1);
    EXPECT_EQ(urls_asked(), std::vector<std::string>{request_url});
    EXPECT_NE(log.find("update check: no release information (offline or no releases)"), std::string::npos);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateCheck, ReleasesThatAreNotOfferedOnlyLogTheirTag) {
    struct Case {
        std::string answer;
        std::string logged;
    };
    const Case cases[] = {
        {release("v1.2.0", {"https://example.org/qarvex-1.2.0.zip"}), "latest release v1.2.0"},   // no package
        {release("v1.0.0", {package_url, manifest_url, signature_url}), "latest release v1.0.0"},   // not newer
        {release("v1.0", {package_url, manifest_url, signature_url}), "latest release v1.0"},
        {release("nightly", {package_url, manifest_url, signature_url}), "latest release nightly"},
        {"{\"assets\": [{\"browser_download_url\": \"" + package_url + "\"}]}", "latest release ?"},   // no tag
    };
    answer = ask_yes;
    for (const Case& c : cases) {
        http_answers[request_url] = c.answer;
        std::string log;
        EXPECT_EQ(check(&log), -1);
        EXPECT_NE(log.find("update check: this build v1.0.0, " + c.logged), std::string::npos) << log;
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(http_calls.size(), std::size(cases));   // only the release requests
}

// Without a release key nothing could be verified: the check is skipped with
// a line saying why, before anything is asked of the service or the player.
TEST_F(UpdateCheck, WithoutAReleaseKeyTheCheckIsSkipped) {
    ASSERT_EQ(release_key_unset(release_public_key), 1);   // this build's key is not set
    offer();
    answer = ask_yes;
    LogCapture capture;
    EXPECT_EQ(exit_status_of([] { check_for_update(); }), -1);
    EXPECT_NE(capture.text().find("update check: skipped, this build has no release key to verify an update with"),
              std::string::npos)
        << capture.text();
    EXPECT_TRUE(http_calls.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(release_key_unset(test_key), 0);
}

// The tag is not signed: what is installed is decided by the signed manifest.
// A validly signed older package served under a newer tag, a manifest that
// names another version than the tag, a package the manifest does not name,
// or any missing or bad piece: the message for a failed download, nothing
// stored, nothing started.
TEST_F(UpdateCheck, EveryFailedDownloadOrVerificationShowsTheMessageAndStoresNothing) {
    uint8_t other_key[64];
    for (int i = 0; i < 64; i++) other_key[i] = uint8_t(i + 1);
    const std::string old_package = std::string("PK\x03\x04", 4) + "the package of 1.0.0";
    const std::string good_manifest = manifest_of("1.2.0", package_bytes);
    const std::string good = signature_of(good_manifest);
    std::string flipped = good;
    flipped[10] = char(flipped[10] ^ 1);
    struct Case {
        const char* name;
        std::vector<std::string> assets;
        std::string package;     // "" fails to download
        std::string manifest;    // "" fails to download
        std::string signature;   // "" fails to download
        const char* logged;
    };
    const std::string http_package = "http://example.org/qarvex-1.2.0-portable.zip";
    const std::vector<std::string> all = {package_url, manifest_url, signature_url};
    const Case cases[] = {
        {"no manifest asset", {package_url, signature_url}, package_bytes, good_manifest, good, "no signed manifest"},
        {"no signature asset", {package_url, manifest_url}, package_bytes, good_manifest, good, "no signed manifest"},
        {"manifest does not download", all, package_bytes, "", good, "signature is not valid"},
        {"signature does not download", all, package_bytes, good_manifest, "", "signature is not valid"},
        {"package does not download", all, "", good_manifest, good, "the package could not be downloaded"},
        {"malformed signature", all, package_bytes, good_manifest, "not a signature at all", "signature is not valid"},
        {"changed signature", all, package_bytes, good_manifest, flipped, "signature is not valid"},
        {"changed manifest", all, package_bytes, manifest_of("1.3.0", package_bytes), good, "signature is not valid"},
        {"signature by another key", all, package_bytes, good_manifest, signature_of(good_manifest, other_key),
         "signature is not valid"},
        {"malformed manifest, validly signed", all, package_bytes, "version 1.2.0\n",
         signature_of("version 1.2.0\n"), "signature is not valid"},
        {"an older package signed as what it is, under a newer tag", all, old_package, manifest_of("1.0.0", old_package),
         signature_of(manifest_of("1.0.0", old_package)), "its signed version 1.0.0 is not newer than v1.0.0"},
        {"a signed version older than the running one", all, old_package, manifest_of("0.9.9", old_package),
         signature_of(manifest_of("0.9.9", old_package)), "its signed version 0.9.9 is not newer"},
        {"a signed version other than the tag's", all, package_bytes, manifest_of("1.1.0", package_bytes),
         signature_of(manifest_of("1.1.0", package_bytes)), "its signed version is 1.1.0"},
        {"a package the manifest does not name", all, package_bytes + "x", good_manifest, good,
         "the package is not the one its signed manifest names"},
        {"package not over HTTPS", {http_package, manifest_url, signature_url}, package_bytes, good_manifest, good,
         "no signed manifest"},
        {"manifest not over HTTPS", {http_package, http_package + ".manifest", http_package + ".manifest.sig"},
         package_bytes, good_manifest, good, "the manifest is not offered over HTTPS"},
    };
    ini("mode", "auto");
    for (const Case& c : cases) {
        http_answers.clear();
        http_calls.clear();
        boxes.clear();
        http_answers[request_url] = release("v1.2.0", c.assets);
        for (const std::string& url : c.assets) {
            bool is_signature = url.size() > 4 && url.compare(url.size() - 4, 4, ".sig") == 0;
            bool is_manifest = url.size() > 9 && url.compare(url.size() - 9, 9, ".manifest") == 0;
            http_answers[url] = is_signature ? c.signature : is_manifest ? c.manifest : c.package;
        }
        std::string log;
        EXPECT_EQ(check(&log), -1) << c.name;
        EXPECT_EQ(boxes, std::vector<std::string>{failed_download_box("v1.2.0")}) << c.name;
        EXPECT_FALSE(fs::exists(dir / "update")) << c.name;   // nothing written, the empty work folder removed
        size_t line = log.find("update v1.2.0: ");
        EXPECT_TRUE(line != std::string::npos && log.find(c.logged, line) != std::string::npos) << c.name << "\n" << log;
        for (const HttpCall& call : http_calls) EXPECT_EQ(call.url.rfind("https://", 0), 0u) << c.name;
    }
    EXPECT_TRUE(starts.empty());
}

TEST_F(UpdateCheck, AWorkFolderThatCannotBeWrittenIsAFailedDownload) {
    write_file(dir / "update", "a file in the way");
    ini("mode", "auto");
    offer();
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(boxes, std::vector<std::string>{failed_download_box("v1.2.0")});
    EXPECT_EQ(file_text(dir / "update"), "a file in the way");
    EXPECT_TRUE(starts.empty());
}

TEST_F(UpdateCheck, AnUpdaterThatDoesNotStartFallsBackToTheNormalStart) {
    ini("mode", "auto");
    offer();
    start_result = -1;
    std::string log;
    EXPECT_EQ(check(&log), -1);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(boxes, std::vector<std::string>{"Gloamhold|The updater could not be started (PowerShell is required).\n\n"
                                              "The game will start normally.|" +
                                              std::to_string(int(message_icon_warning))});
    EXPECT_FALSE(fs::exists(dir / "update"));
    EXPECT_EQ(log.find("restarting into the updater"), std::string::npos);

    // No system folder: PowerShell is never looked for on the search path.
    starts.clear();
    boxes.clear();
    platform.system_folder = [](char* out, int32_t size) {
        if (size > 0) out[0] = 0;
        return int32_t(-1);
    };
    EXPECT_EQ(check(), -1);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(boxes.size(), 1u);
}
