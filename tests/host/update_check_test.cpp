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
const std::string signature_url = package_url + ".sig";
const std::string package_bytes = std::string("PK\x03\x04", 4) + std::string(3000, 'p') + std::string(1, '\0') + "end";

std::string signature_of(const std::string& package, const uint8_t* key = release_public_key) {
    uint8_t digest[32], rs[64];
    fake_digest(reinterpret_cast<const uint8_t*>(package.data()), package.size(), digest);
    fake_sign(key, digest, rs);
    return der_signature(rs);
}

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
    // A newer release with its package and signature.
    void offer(const std::string& tag = "v1.2.0") {
        http_answers[request_url] = release(tag, {"https://example.org/src.zip", package_url, signature_url});
        http_answers[package_url] = package_bytes;
        http_answers[signature_url] = signature_of(package_bytes);
    }
    // Runs the check: the exit status it ended the program with, or -1.
    int check(std::string* log = nullptr) {
        LogCapture capture;
        int status = exit_status_of([] { check_for_update(); });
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
    ASSERT_EQ(http_calls.size(), 3u);
    EXPECT_EQ(http_calls[0].url, request_url);
    EXPECT_EQ(http_calls[0].limit, 4194304u);
    EXPECT_EQ(http_calls[0].timeout_ms, 5000);
    EXPECT_EQ(http_calls[1].url, package_url);
    EXPECT_EQ(http_calls[1].limit, 268435456u);
    EXPECT_EQ(http_calls[1].timeout_ms, 60000);
    EXPECT_EQ(http_calls[2].url, signature_url);
    EXPECT_LE(http_calls[2].limit, 1024u);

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
        {release("v1.0.0", {package_url, signature_url}), "latest release v1.0.0"},               // not newer
        {release("v1.0", {package_url, signature_url}), "latest release v1.0"},
        {release("nightly", {package_url, signature_url}), "latest release nightly"},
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

TEST_F(UpdateCheck, EveryFailedDownloadOrVerificationShowsTheMessageAndStoresNothing) {
    uint8_t other_key[64];
    for (int i = 0; i < 64; i++) other_key[i] = uint8_t(i + 1);
    std::string good = signature_of(package_bytes);
    std::string flipped = good;
    flipped[10] = char(flipped[10] ^ 1);
    struct Case {
        const char* name;
        std::vector<std::string> assets;
        bool package_answers;
        std::string signature;   // "" fails to download
    };
    const std::string http_package = "http://example.org/qarvex-1.2.0-portable.zip";
    const Case cases[] = {
        {"no signature asset", {package_url}, true, good},
        {"signature does not download", {package_url, signature_url}, true, ""},
        {"package does not download", {package_url, signature_url}, false, good},
        {"malformed signature", {package_url, signature_url}, true, "not a signature at all"},
        {"changed signature", {package_url, signature_url}, true, flipped},
        {"signature of another package", {package_url, signature_url}, true, signature_of(package_bytes + "x")},
        {"signature by another key", {package_url, signature_url}, true, signature_of(package_bytes, other_key)},
        {"package not over HTTPS", {http_package, http_package + ".sig"}, true, good},
    };
    ini("mode", "auto");
    for (const Case& c : cases) {
        http_answers.clear();
        http_calls.clear();
        boxes.clear();
        http_answers[request_url] = release("v1.2.0", c.assets);
        for (const std::string& url : c.assets)
            if (url.find(".sig") == std::string::npos) {
                if (c.package_answers) http_answers[url] = package_bytes;
            } else {
                http_answers[url] = c.signature;
            }
        EXPECT_EQ(check(), -1) << c.name;
        EXPECT_EQ(boxes, std::vector<std::string>{failed_download_box("v1.2.0")}) << c.name;
        EXPECT_FALSE(fs::exists(dir / "update")) << c.name;   // nothing written, the empty work folder removed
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
