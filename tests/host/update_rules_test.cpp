// The pieces of the update check as tables: versions, the text search in the
// release answer, the asset choice, the settings and decisions, argument
// quoting, DER signatures and the updater script's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/update.h"
#include "tests/host/update_test_support.h"

using namespace update_test;

TEST(UpdateRules, ProgramVersion) { EXPECT_STREQ(program_version(), "1.0.0"); }

TEST(UpdateRules, VersionCompare) {
    struct Case {
        const char* tag;
        const char* current;
        int32_t newer;
    };
    const Case cases[] = {
        {"1.2.0", "1.0.0", 1},        {"v1.2.0", "1.0.0", 1},   {"release-1.2.0", "1.0.0", 1},
        {"1.0.0", "1.0.0", 0},        {"v1.0.0", "1.0.0", 0},   {"v1.0", "1.0.0", 0},   // missing patch counts 0
        {"v1", "1.0.0", 0},           {"v2", "1.0.0", 1},       {"1.0.1", "1.0.0", 1},
        {"0.9.9", "1.0.0", 0},        {"1.10.0", "1.9.0", 1},   {"1.9.9", "1.10.0", 0},
        {"beta", "1.0.0", 0},         {"", "1.0.0", 0},         {"beta", "", 0},   // no digits read 0.0.0
        {"v1.0.0-rc2", "1.0.0", 0},   {"v01.000.001", "1.0.0", 1},
        {"1.-1.5", "1.0.0", 0},       {"1.+2", "1.0.0", 1},     {"1. 2", "1.0.0", 1},   // "%d" rules
        {"1..5", "1.0.0", 0},         {"1.0.0.9", "1.0.0", 0},  {"99999999999.0.0", "1.0.0", 1},
        {"1.0.0", "v0.9", 1},         {"x9", "v10", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_is_newer(c.tag, c.current), c.newer) << c.tag << " against " << c.current;
}

TEST(UpdateRules, JsonStringField) {
    struct Case {
        const char* text;
        const char* key;
        int32_t size;
        bool found;
        const char* value;
        const char* rest;   // the text from the returned position
    };
    const Case cases[] = {
        {R"({"tag_name": "v1.2.0", "x": 1})", "tag_name", 64, true, "v1.2.0", R"(", "x": 1})"},
        {R"({"tag_name":"v1.2.0"})", "tag_name", 64, true, "v1.2.0", R"("})"},
        {R"("k" : "a\"b\\c\nd\/e" , "z")", "k", 64, true, R"(a"b\cnd/e)", R"(" , "z")"},
        {R"("k":"")", "k", 64, true, "", R"(")"},
        {R"("k":"abc)", "k", 64, true, "abc", ""},        // unterminated: to the end
        {R"("k":"ab\)", "k", 64, true, "ab", R"(\)"},     // a backslash at the end
        {R"("k":"abcdef")", "k", 4, true, "abc", R"(def")"},   // cut at size - 1
        {R"("k":"abcdef")", "k", 1, true, "", R"(abcdef")"},
        {R"("k":5, "next": "n")", "k", 64, true, "next", R"(": "n")"},   // the next quote, whatever lies between
        {R"("k": 5})", "k", 64, false, "", nullptr},
        {R"({"other": "v"})", "k", 64, false, "", nullptr},
        {R"({"kk": "v"})", "k", 64, false, "", nullptr},   // the key in quotes, not a part of another
        {R"("tag_name")", "tag_name", 64, false, "", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 'X', sizeof out);
        const char* end = json_string_field(c.text, c.key, out, c.size);
        ASSERT_EQ(end != nullptr, c.found) << c.text;
        if (c.found) {
            EXPECT_STREQ(out, c.value) << c.text;
            EXPECT_STREQ(end, c.rest) << c.text;
        }
    }
}

TEST(UpdateRules, JsonStringFieldWalksEveryValue) {
    const char* text = R"([{"u": "one"}, {"u": "two\"s"}, {"u": "three"}])";
    std::vector<std::string> values;
    char out[32];
    for (const char* p = text; (p = json_string_field(p, "u", out, sizeof out));) values.push_back(out);
    EXPECT_EQ(values, (std::vector<std::string>{"one", "two\"s", "three"}));
}

static std::string answer_with(const std::vector<std::string>& urls) {
    std::string text = R"({"tag_name": "v1.2.0", "assets": [)";
    for (const std::string& url : urls) text += R"({"name": "n", "browser_download_url": ")" + url + R"("},)";
    return text + "]}";
}

TEST(UpdateRules, PackageManifestAndSignatureChoice) {
    const std::string base = "https://example.org/r/";
    const std::string q = base + "q-1.2.0-portable.zip";
    struct Case {
        std::vector<std::string> urls;
        std::string package, manifest, signature;
    };
    const Case cases[] = {
        {{q + ".manifest.sig", base + "src.zip", q, q + ".manifest"}, q, q + ".manifest", q + ".manifest.sig"},
        {{base + "q-PORTABLE.ZIP", base + "q-portable.zip", base + "q-portable.zip.manifest"}, base + "q-PORTABLE.ZIP",
         "", ""},
        {{"-portable.zip", "a-portable.zip"}, "a-portable.zip", "", ""},   // longer than 13 characters
        {{q, q + ".sig", q + ".MANIFEST", q + ".manifest.sig.txt"}, q, "", ""},
        {{q + ".manifest", base + "q.zip", base + "q-portable.zip2"}, "", "", ""},
        {{}, "", "", ""},
    };
    for (const Case& c : cases) {
        ReleaseAssets assets;
        std::memset(&assets, 'X', sizeof assets);
        choose_release_assets(answer_with(c.urls).c_str(), &assets);
        EXPECT_EQ(std::string(assets.package), c.package);
        EXPECT_EQ(std::string(assets.manifest), c.manifest);
        EXPECT_EQ(std::string(assets.signature), c.signature);
    }
    EXPECT_EQ(is_package_url("x-Portable.Zip"), 1);
    EXPECT_EQ(is_package_url("-portable.zip"), 0);
    EXPECT_EQ(is_package_url(""), 0);
}

TEST(UpdateRules, ReleaseManifest) {
    const std::string hash = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    const std::string head = "qarvex release manifest 1\n";
    ReleaseManifest m;
    auto parse = [&](const std::string& text) {
        std::memset(&m, 0x77, sizeof m);
        return parse_release_manifest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &m);
    };
    ASSERT_EQ(parse(head + "version 1.20.300\nsha256 " + hash + "\n"), 0);
    EXPECT_EQ(m.version[0], 1);
    EXPECT_EQ(m.version[1], 20);
    EXPECT_EQ(m.version[2], 300);
    EXPECT_EQ(m.sha256[0], 0x00);
    EXPECT_EQ(m.sha256[9], 0x99);
    EXPECT_EQ(m.sha256[31], 0xFF);
    EXPECT_EQ(parse(head + "version 0.0.999999999\nsha256 " + hash + "\n"), 0);
    EXPECT_EQ(m.version[2], 999999999);
    const std::string bad[] = {
        "",
        head,
        "qarvex release manifest 2\nversion 1.2.0\nsha256 " + hash + "\n",
        head + "version 1.2\nsha256 " + hash + "\n",
        head + "version 1.2.0.4\nsha256 " + hash + "\n",
        head + "version v1.2.0\nsha256 " + hash + "\n",
        head + "version 1.2.-1\nsha256 " + hash + "\n",
        head + "version 1.2.1000000000\nsha256 " + hash + "\n",
        head + "version 1.2.0\nsha256 " + hash.substr(1) + "\n",
        head + "version 1.2.0\nsha256 " + hash + "0\n",
        head + "version 1.2.0\nsha256 " + hash.substr(0, 63) + "g\n",
        head + "version 1.2.0\nsha256 " + hash,
        head + "version 1.2.0\nsha256 " + hash + "\nmore\n",
        head + "version 1.2.0\r\nsha256 " + hash + "\r\n",
    };
    for (const std::string& text : bad) EXPECT_EQ(parse(text), -1) << text;
}

TEST(UpdateRules, ModeAndSkipDecisions) {
    struct ModeCase {
        const char* text;
        UpdateMode mode;
    };
    const ModeCase modes[] = {{"ask", update_mode_ask},   {"ASK", update_mode_ask},  {"auto", update_mode_auto},
                              {"Auto", update_mode_auto}, {"off", update_mode_off},  {"OFF", update_mode_off},
                              {"", update_mode_ask},      {"never", update_mode_ask}, {"autox", update_mode_ask},
                              {"of", update_mode_ask}};
    for (const ModeCase& c : modes) EXPECT_EQ(update_mode_of(c.text), c.mode) << c.text;

    struct ActionCase {
        UpdateMode mode;
        const char* tag;
        const char* skip;
        UpdateAction action;
    };
    const ActionCase actions[] = {
        {update_mode_ask, "v1.2.0", "", update_action_ask},
        {update_mode_auto, "v1.2.0", "", update_action_apply},
        {update_mode_off, "v1.2.0", "", update_action_none},
        {update_mode_ask, "v1.2.0", "V1.2.0", update_action_none},   // the skipped tag, without regard to case
        {update_mode_auto, "v1.2.0", "v1.2.0", update_action_none},
        {update_mode_ask, "v1.3.0", "v1.2.0", update_action_ask},    // a later release is offered again
        {update_mode_ask, "v1.2.0", "v1.2", update_action_ask},
    };
    for (const ActionCase& c : actions)
        EXPECT_EQ(update_action(c.mode, c.tag, c.skip), c.action) << c.mode << " " << c.tag << " " << c.skip;
}

TEST(UpdateRules, RepoHostAndUrlChecks) {
    struct Case {
        const char* text;
        int32_t valid;
    };
    const Case repos[] = {
        {"tarnwick/gloamhold-static-recomp", 1}, {"A.b_c-9/x.Y_z-0", 1}, {"a/.x", 1}, {"a/..x", 1},
        {"", 0}, {"owner", 0}, {"/name", 0}, {"owner/", 0}, {"a/b/c", 0}, {"../x", 0}, {"a/..", 0}, {"./b", 0},
        {"a/.", 0}, {"a b/c", 0}, {"a/b?x=1", 0}, {"a/b#x", 0}, {"a/b%2f", 0}, {"a\\b/c", 0}, {"a/b\n", 0},
    };
    for (const Case& c : repos) EXPECT_EQ(valid_repo_name(c.text), c.valid) << c.text;
    const Case hosts[] = {
        {"api.github.com", 1}, {"127.0.0.1:8443", 1}, {"host-1.example", 1}, {"h:1", 1},
        {"", 0}, {":443", 0}, {"host:", 0}, {"host:123456", 0}, {"host:12a", 0}, {"a/b", 0},
        {"user@host", 0}, {"a b", 0}, {"evil.com/x?", 0}, {"[::1]", 0},
    };
    for (const Case& c : hosts) EXPECT_EQ(valid_api_host(c.text), c.valid) << c.text;
    const Case urls[] = {
        {"https://a", 1}, {"HTTPS://a/b", 1}, {"http://a", 0}, {"https://", 0}, {"https:///x", 0},
        {"file:///c:/x", 0}, {"", 0}, {"https:/a", 0}, {" https://a", 0},
    };
    for (const Case& c : urls) EXPECT_EQ(is_https_url(c.text), c.valid) << c.text;
}

// The Windows rules for one quoted argument read back (as CommandLineToArgvW
// and the C runtime read the words after the program name).
static std::vector<std::string> read_arguments(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || line[i] != ' ')) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                backslashes++;
                i++;
            }
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    word += '"';
                } else {
                    quoted = !quoted;
                }
                i++;
            } else {
                word.append(backslashes, '\\');
                if (i < line.size() && (quoted || line[i] != ' ')) word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

TEST(UpdateRules, ArgumentQuoting) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {R"(C:\Games\qarvex)", R"("C:\Games\qarvex")"},
        {R"(C:\)", R"("C:\\")"},                     // a drive root
        {R"(C:\Games\)", R"("C:\Games\\")"},         // a trailing backslash
        {R"(C:\Program Files\q.exe)", R"("C:\Program Files\q.exe")"},
        {"", R"("")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(\\server\share\)", R"("\\server\share\\")"},
        {R"(a\\b)", R"("a\\b")"},
    };
    for (const Case& c : cases) {
        char out[128];
        ASSERT_EQ(quote_argument(c.argument, out, int32_t(sizeof out)), 0);
        EXPECT_STREQ(out, c.quoted);
        EXPECT_EQ(read_arguments(out), std::vector<std::string>{c.argument}) << out;
    }
    char small[8];
    EXPECT_EQ(quote_argument(R"(C:\)", small, 7), 0);    // "C:\\" and the zero
    EXPECT_STREQ(small, R"("C:\\")");
    EXPECT_EQ(quote_argument(R"(C:\)", small, 6), -1);
    EXPECT_EQ(quote_argument("abcdefg", small, 8), -1);
}

TEST(UpdateRules, UpdaterCommandLine) {
    char line[2048];
    ASSERT_EQ(updater_command_line(R"(C:\Windows\system32\WindowsPowerShell\v1.0\powershell.exe)",
                                   R"(C:\Games\Q q\update\apply_update.ps1)", R"(C:\Games\Q q\update\package.zip)",
                                   R"(C:\Games\Q q)", 4321, R"(C:\Games\Q q\qarvex.exe)", "00FF", line,
                                   int32_t(sizeof line)),
              0);
    EXPECT_STREQ(line, R"("C:\Windows\system32\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -ExecutionPolicy )"
                       R"(Bypass -File "C:\Games\Q q\update\apply_update.ps1" -Zip "C:\Games\Q q\update\package.zip" )"
                       R"(-Dir "C:\Games\Q q" -ProcessId 4321 -Relaunch "C:\Games\Q q\qarvex.exe" -Sha256 00FF)");
    ASSERT_EQ(updater_command_line("p.exe", R"(C:\update\s.ps1)", R"(C:\update\p.zip)", R"(C:\)", 7, R"(C:\q.exe)",
                                   "AB", line, int32_t(sizeof line)),
              0);
    EXPECT_EQ(read_arguments(line),
              (std::vector<std::string>{"p.exe", "-NoProfile", "-ExecutionPolicy", "Bypass", "-File", R"(C:\update\s.ps1)",
                                        "-Zip", R"(C:\update\p.zip)", "-Dir", R"(C:\)", "-ProcessId", "7", "-Relaunch",
                                        R"(C:\q.exe)", "-Sha256", "AB"}));
    EXPECT_EQ(updater_command_line("p", "s", "z", "d", 1, "q", "AB CD", line, int32_t(sizeof line)), -1);
    EXPECT_EQ(updater_command_line("p", "s", "z", "d", 1, "q", "AB", line, 40), -1);
}

static std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

TEST(UpdateRules, DerSignatures) {
    uint8_t rs[64];
    for (int i = 0; i < 64; i++) rs[i] = uint8_t(i * 37 + 11);
    rs[0] = 0x80;    // r needs a zero in front
    rs[32] = 0x00;   // s is one byte shorter
    rs[33] = 0x01;
    std::string good = der_signature(rs);
    uint8_t out[64];
    ASSERT_EQ(signature_from_der(reinterpret_cast<const uint8_t*>(good.data()), good.size(), out), 0);
    EXPECT_EQ(std::memcmp(out, rs, 64), 0);

    uint8_t small[64] = {};
    small[31] = 1;
    small[63] = 2;
    std::string tiny = der_signature(small);
    EXPECT_EQ(tiny, bytes({0x30, 6, 2, 1, 1, 2, 1, 2}));
    ASSERT_EQ(signature_from_der(reinterpret_cast<const uint8_t*>(tiny.data()), tiny.size(), out), 0);
    EXPECT_EQ(std::memcmp(out, small, 64), 0);

    std::string thirty_three(33, '\x7f');
    const std::string bad[] = {
        "",
        "garbage signature text",
        bytes({0x31, 6, 2, 1, 1, 2, 1, 2}),         // not a SEQUENCE
        bytes({0x30, 7, 2, 1, 1, 2, 1, 2}),         // length beyond the bytes
        bytes({0x30, 6, 2, 1, 1, 2, 1, 2, 0}),      // a byte after it
        bytes({0x30, 6, 3, 1, 1, 2, 1, 2}),         // not an INTEGER
        bytes({0x30, 6, 2, 1, 0x81, 2, 1, 2}),      // negative
        bytes({0x30, 7, 2, 2, 0, 1, 2, 1, 2}),      // not the shortest form
        bytes({0x30, 6, 2, 0, 2, 2, 1, 2}),         // empty INTEGER
        bytes({0x30, 7, 2, 1, 1, 2, 2, 1}),         // s runs past the end
        bytes({0x30, 3, 2, 1, 1}),                  // s missing
        bytes({0x30, 38, 2, 33}) + thirty_three + bytes({2, 1, 1}),   // 33 bytes without a zero in front
    };
    for (const std::string& b : bad)
        EXPECT_EQ(signature_from_der(reinterpret_cast<const uint8_t*>(b.data()), b.size(), out), -1) << b.size();
    EXPECT_EQ(signature_from_der(nullptr, 8, out), -1);
    std::string long_one = good + std::string(80 - good.size(), '\0');
    long_one[1] = char(long_one.size() - 2);
    EXPECT_EQ(signature_from_der(reinterpret_cast<const uint8_t*>(long_one.data()), long_one.size(), out), -1);
}

static size_t position_of(const std::string& text, const std::string& part) {
    size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return at;
}

TEST(UpdateRules, UpdaterScriptText) {
    const std::string script = updater_script;
    EXPECT_EQ(script.find('\r'), std::string::npos);
    for (const char* name : {"[string]$Zip", "[string]$Dir", "[int]$ProcessId", "[string]$Relaunch", "[string]$Sha256"})
        position_of(script, name);
    // Waits for the program at most 30 seconds, ignoring a failed wait.
    position_of(script, "try { Wait-Process -Id $ProcessId -Timeout 30 -ErrorAction Stop } catch { }");
    // The package's SHA-256 is checked before it is unpacked.
    size_t hash = position_of(script, "(Get-FileHash -LiteralPath $Zip -Algorithm SHA256).Hash");
    size_t compare = position_of(script, "if ($Sha256 -eq '' -or $hash -ne $Sha256) { throw");
    size_t expand = position_of(script, "    Expand-Package $Zip $staged");
    EXPECT_LT(hash, compare);
    EXPECT_LT(compare, expand);
    EXPECT_LT(position_of(script, "$staged = Join-Path $work 'staged'"), expand);
    // Entries resolving outside the staging folder are refused before extraction.
    size_t resolve = position_of(script, "[System.IO.Path]::GetFullPath([System.IO.Path]::Combine($root, $entry.FullName))");
    size_t refuse = position_of(script, "if (-not $target.StartsWith($root, [System.StringComparison]::OrdinalIgnoreCase))");
    size_t extract = position_of(script, "ExtractToFile($entry, $target, $true)");
    EXPECT_LT(resolve, refuse);
    EXPECT_LT(refuse, extract);
    position_of(script, "throw 'The update package does not contain qarvex.exe.'");
    position_of(script, "-Filter 'qarvex.exe'");
    position_of(script, "$kept = @('saves', 'rom', 'qarvex.ini', 'update')");
    position_of(script, "if ($kept -contains $top.Name) { continue }");
    // Replaced files are backed up before any copy, and put back when a copy fails.
    size_t backup = position_of(script, "[System.IO.File]::Copy($target, $saved, $true)");
    size_t copy = position_of(script, "[System.IO.File]::Copy($item.FullName, $target, $true)");
    size_t restore = position_of(script, "[System.IO.File]::Copy($pair[1], $pair[0], $true)");
    EXPECT_LT(backup, copy);
    EXPECT_LT(copy, restore);
    position_of(script, "Remove-Item -LiteralPath $path -Force");
    position_of(script, "\"The update could not be installed:`r`n`r`n\" + $_.Exception.Message, 'Gloamhold')");
    size_t cleanup = position_of(script, "Remove-Item -LiteralPath $work -Recurse -Force -ErrorAction SilentlyContinue");
    size_t relaunch = position_of(script, "Start-Process -FilePath $Relaunch -WorkingDirectory $Dir");
    EXPECT_LT(cleanup, relaunch);
    EXPECT_EQ(script.back(), '\n');
}
