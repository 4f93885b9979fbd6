// The platform's side of the update: HTTPS GET, SHA-256 and P-256
// verification. Under wine these run against WinHTTP and CNG with a loopback
// HTTP server and a key made for the test; the headless platform answers none.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/platform/platform.h"
#include "host/update.h"
#include "tests/host/update_test_support.h"
#include "tests/support/test_folder.h"
#ifdef _WIN32
#include "host/platform/win32_test_support.h"
#endif

using namespace update_test;

TEST(UpdatePlatform, TheHeadlessPlatformHasNoNetworkProcessOrCryptography) {
    Platform p = headless_platform();
    uint64_t length = 99;
    EXPECT_EQ(p.http_get("https://api.github.com/", 100, &length, 100), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(p.start_process("/bin/true", "true", "."), -1);
    char folder[64];
    EXPECT_EQ(p.system_folder(folder, int32_t(sizeof folder)), -1);
    uint8_t digest[32], key[64] = {}, signature[64] = {};
    EXPECT_EQ(p.sha256(reinterpret_cast<const uint8_t*>("abc"), 3, digest), -1);
    EXPECT_EQ(p.verify_p256(key, digest, signature), 0);
}

#ifdef _WIN32

static std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", unsigned(bytes[i]));
        out += pair;
    }
    return out;
}

TEST(UpdatePlatform, Sha256) {
    Platform p = win32_platform();
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        uint8_t digest[32];
        ASSERT_EQ(p.sha256(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), digest), 0);
        EXPECT_EQ(hex(digest, 32), c.digest) << c.text.size();
    }
}

TEST(UpdatePlatform, StartsAProgramByItsFullPathInTheGivenFolder) {
    Platform p = win32_platform();
    char system[400];
    ASSERT_EQ(p.system_folder(system, int32_t(sizeof system)), 0);
    std::string folder_name = system;
    for (char& c : folder_name) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(folder_name.substr(folder_name.size() - 9), "\\system32") << system;
    char small[4];
    EXPECT_EQ(p.system_folder(small, int32_t(sizeof small)), -1);
    EXPECT_NE(p.process_id(), 0u);

    std::filesystem::path dir = make_test_folder("start_process");
    std::string cmd = std::string(system) + "\\cmd.exe";
    std::string line = "\"" + cmd + "\" /c echo started> out.txt";
    ASSERT_EQ(p.start_process(cmd.c_str(), line.c_str(), dir.string().c_str()), 0);
    std::filesystem::path out = dir / "out.txt";   // written in the working folder
    for (int i = 0; i < 200 && !(std::filesystem::exists(out) && std::filesystem::file_size(out) >= 7); i++)
        p.sleep_ms(50);
    EXPECT_TRUE(std::filesystem::exists(out));
    std::string missing = std::string(system) + "\\no_such_program.exe";
    EXPECT_EQ(p.start_process(missing.c_str(), "\"no_such_program.exe\"", dir.string().c_str()), -1);
    EXPECT_EQ(p.start_process(cmd.c_str(), "cmd.exe /c exit", (dir / "missing").string().c_str()), -1);
    p.sleep_ms(200);
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

// A release manifest signed with a key made for the test, verified with CNG.
class SignedPackage : public ::testing::Test {
  protected:
    Platform saved;
    uint8_t key[64];
    std::string package = std::string("PK\x03\x04", 4) + std::string(70000, 'z') + "tail";
    std::string manifest;

    void SetUp() override {
        saved = platform;
        platform = win32_platform();
        ASSERT_EQ(test_key_make(key), 0);
        uint8_t digest[32];
        ASSERT_EQ(platform.sha256(reinterpret_cast<const uint8_t*>(package.data()), package.size(), digest), 0);
        manifest = "qarvex release manifest 1\nversion 1.2.3\nsha256 " + hex(digest, 32) + "\n";
    }
    void TearDown() override { platform = saved; }

    std::string signature_of(const std::string& bytes) {
        uint8_t digest[32], rs[64];
        EXPECT_EQ(platform.sha256(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest), 0);
        EXPECT_EQ(test_key_sign(digest, rs), 0);
        return der_signature(rs);
    }
    int32_t valid(const std::string& bytes, const std::string& signature, const uint8_t* public_key,
                  ReleaseManifest* out) {
        return manifest_signature_valid(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                        reinterpret_cast<const uint8_t*>(signature.data()), signature.size(),
                                        public_key, out);
    }
};

TEST_F(SignedPackage, OnlyAGoodSignatureOfThisManifestByThisKeyIsAccepted) {
    std::string good = signature_of(manifest);
    ReleaseManifest m;
    ASSERT_EQ(valid(manifest, good, key, &m), 1);
    EXPECT_EQ(m.version[0], 1);
    EXPECT_EQ(m.version[1], 2);
    EXPECT_EQ(m.version[2], 3);
    uint8_t digest[32];
    platform.sha256(reinterpret_cast<const uint8_t*>(package.data()), package.size(), digest);
    EXPECT_EQ(hex(m.sha256, 32), hex(digest, 32));

    std::string changed_manifest = manifest;
    changed_manifest[38] = '9';   // the patch number
    std::string flipped = good;
    flipped[good.size() - 1] = char(flipped[good.size() - 1] ^ 0x01);
    uint8_t other_key[64];
    std::string other_signature;
    {
        uint8_t first[64];
        std::memcpy(first, key, 64);
        ASSERT_EQ(test_key_make(other_key), 0);
        other_signature = signature_of(manifest);
        std::memcpy(key, first, 64);
    }
    const std::string unsigned_text = "version 1.2.3\n";
    struct Case {
        const char* name;
        std::string bytes, signature;
        const uint8_t* key;
    };
    const Case cases[] = {
        {"changed manifest", changed_manifest, good, key},
        {"changed signature", manifest, flipped, key},
        {"missing signature", manifest, "", key},
        {"malformed signature", manifest, "-----BEGIN SIGNATURE-----", key},
        {"signature by another key", manifest, other_signature, key},
        {"signature checked with another key", manifest, good, other_key},
        {"the unset release key", manifest, good, release_public_key},
        {"a signed text that is no manifest", unsigned_text, signature_of(unsigned_text), key},
    };
    for (const Case& c : cases) EXPECT_EQ(valid(c.bytes, c.signature, c.key, &m), 0) << c.name;
    EXPECT_EQ(valid(manifest, other_signature, other_key, &m), 1);
}

TEST_F(SignedPackage, RawVerificationRejectsAllZeroAndOutOfRangeValues) {
    uint8_t digest[32] = {1, 2, 3};
    uint8_t zero[64] = {};
    uint8_t ones[64];
    std::memset(ones, 0xFF, sizeof ones);
    EXPECT_EQ(platform.verify_p256(key, digest, zero), 0);
    EXPECT_EQ(platform.verify_p256(key, digest, ones), 0);
    EXPECT_EQ(platform.verify_p256(zero, digest, zero), 0);
}

class HttpGet : public ::testing::Test {
  protected:
    Platform p = win32_platform();
    int32_t port = -1;

    void SetUp() override { test_http_allow_loopback_plain(1); }
    void TearDown() override {
        test_http_stop();
        test_http_allow_loopback_plain(0);
    }
    std::string serve(int32_t status, const std::string& body, int32_t delay_ms = 0) {
        port = test_http_start({status, body, delay_ms});
        EXPECT_GT(port, 0);
        return "http://127.0.0.1:" + std::to_string(port);
    }
};

TEST_F(HttpGet, ReturnsTheBodyWithAZeroAfterItAndSendsTheFixedHeaders) {
    std::string body = "{\"tag_name\": \"v1.2.0\"}" + std::string(1, '\0') + "binary";
    std::string base = serve(200, body);
    uint64_t length = 0;
    char* got = p.http_get((base + "/repos/a/b/releases/latest?x=1").c_str(), 1000, &length, 2000);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(length, body.size());
    EXPECT_EQ(std::string(got, length), body);
    EXPECT_EQ(got[length], 0);
    std::free(got);
    std::string request = test_http_last_request();
    EXPECT_EQ(request.rfind("GET /repos/a/b/releases/latest?x=1 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: qarvex-recomp-updater/1.0.0\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Accept: application/vnd.github+json, application/octet-stream\r\n"), std::string::npos)
        << request;
    // Without a length wanted.
    got = p.http_get((base + "/").c_str(), 1000, nullptr, 2000);
    ASSERT_NE(got, nullptr);
    std::free(got);
}

TEST_F(HttpGet, TheSizeLimitHolds) {
    std::string body(100000, 'b');
    std::string base = serve(200, body);
    struct Case {
        uint64_t limit;
        bool answers;
    };
    for (Case c : {Case{100000, true}, Case{99999, false}, Case{1000, false}, Case{1, false}}) {
        uint64_t length = 7;
        char* got = p.http_get((base + "/package.zip").c_str(), c.limit, &length, 2000);
        EXPECT_EQ(got != nullptr, c.answers) << c.limit;
        EXPECT_EQ(length, c.answers ? body.size() : 0u) << c.limit;
        std::free(got);
    }
}

TEST_F(HttpGet, NonOkStatusAndEmptyBodyAreFailures) {
    struct Case {
        int32_t status;
        std::string body;
    };
    const Case cases[] = {{404, "{\"message\": \"Not Found\"}"}, {500, "error"}, {302, "moved"},
                          {204, ""}, {200, ""}, {201, "created"}};
    for (const Case& c : cases) {
        std::string base = serve(c.status, c.body);
        uint64_t length = 7;
        EXPECT_EQ(p.http_get((base + "/x").c_str(), 1000, &length, 2000), nullptr) << c.status;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(test_http_request_count(), 1) << c.status;
        test_http_stop();
    }
}

TEST_F(HttpGet, AnAnswerSlowerThanTheReceiveTimeOutIsAFailure) {
    // Silent before the headers, and stalled in the middle of the body.
    for (int32_t before : {-1, 10}) {
        port = test_http_start({200, std::string(100, 'l'), 4000, before});
        ASSERT_GT(port, 0);
        std::string url = "http://127.0.0.1:" + std::to_string(port) + "/slow";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(p.http_get(url.c_str(), 1000, nullptr, 400), nullptr) << before;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(waited.count(), 300) << before;
        EXPECT_LT(waited.count(), 3000) << before;
        EXPECT_EQ(test_http_request_count(), 1);
        test_http_stop();
    }
    // The same answer within the time-out arrives whole.
    port = test_http_start({200, std::string(100, 'l'), 100, 10});
    uint64_t length = 0;
    char* got = p.http_get(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1000, &length, 2000);
    EXPECT_NE(got, nullptr);
    EXPECT_EQ(length, 100u);
    std::free(got);
}

TEST_F(HttpGet, OnlyHttpsExceptPlainHttpToLoopbackInTests) {
    std::string base = serve(200, "body");
    test_http_allow_loopback_plain(0);
    EXPECT_EQ(p.http_get((base + "/x").c_str(), 1000, nullptr, 2000), nullptr);
    test_http_allow_loopback_plain(1);
    std::string other_loopback = "http://localhost:" + std::to_string(port) + "/x";
    EXPECT_EQ(p.http_get(other_loopback.c_str(), 1000, nullptr, 2000), nullptr);
    EXPECT_EQ(test_http_request_count(), 0);
    for (const char* url : {"ftp://127.0.0.1/x", "127.0.0.1/x", "", "https://", "http://127.0.0.1:99999/x"})
        EXPECT_EQ(p.http_get(url, 1000, nullptr, 2000), nullptr) << url;
    std::string too_long = base + "/" + std::string(2100, 'a');
    EXPECT_EQ(p.http_get(too_long.c_str(), 1000, nullptr, 2000), nullptr);
    EXPECT_EQ(test_http_request_count(), 0);
    // HTTPS to a server that speaks plain HTTP fails at the handshake.
    std::string secure = "https://127.0.0.1:" + std::to_string(port) + "/x";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.http_get(secure.c_str(), 1000, nullptr, 2000), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    char* got = p.http_get((base + "/x").c_str(), 1000, nullptr, 2000);   // the server still answers HTTP
    EXPECT_NE(got, nullptr);
    std::free(got);
}

TEST_F(HttpGet, NobodyListeningIsAQuickFailure) {
    std::string base = serve(200, "x");
    test_http_stop();   // the port is free again
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.http_get((base + "/x").c_str(), 1000, nullptr, 2000), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

#endif
