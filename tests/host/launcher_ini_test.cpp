// The launcher ini through the platform: the headless platform's own profile
// file rules must answer as the system's profile-string functions do. Under
// wine the same cases also run against the Win32 functions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/platform/platform.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

struct IniPlatform {
    const char* name;
    Platform (*make)();
};

static void PrintTo(const IniPlatform& p, std::ostream* os) { *os << p.name; }

class LauncherIni : public ::testing::TestWithParam<IniPlatform> {
  protected:
    fs::path dir;
    Platform p;
    int files = 0;

    void SetUp() override {
        p = GetParam().make();
        dir = fresh_folder(std::string("ini_") + GetParam().name);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each case gets a file of its own (the system may cache profile files).
    std::string file_with(const std::string& text) {
        fs::path path = dir / ("case" + std::to_string(files++) + ".ini");
        write_file(path, text);
        return native(path);
    }
    std::string read(const std::string& path, const char* section, const char* key, const char* fallback = "none",
                     int32_t size = 256) {
        char out[256];
        p.ini_read(path.c_str(), section, key, fallback, out, size);
        return out;
    }
};

TEST_P(LauncherIni, ReadsValuesAsTheProfileFunctionsDo) {
    std::string path = file_with(
        "; the launcher's settings\r\n"
        "[update]\r\n"
        "mode=auto\r\n"
        "\r\n"
        "[Game]\r\n"
        "  Rom  =   rom\\a.cue  \r\n"
        "quoted=\"C:\\My Games\\x.bin\"\r\n"
        "single='y'\r\n"
        "half=\"open\r\n"
        "empty=\r\n"
        "novalue\r\n"
        "[other]\r\n"
        "rom=wrong\n");
    EXPECT_EQ(read(path, "game", "rom"), "rom\\a.cue");      // section and key without regard to case, trimmed
    EXPECT_EQ(read(path, "GAME", "ROM"), "rom\\a.cue");
    EXPECT_EQ(read(path, "game", "quoted"), "C:\\My Games\\x.bin");   // a pair of quotes is removed
    EXPECT_EQ(read(path, "game", "single"), "y");
    EXPECT_EQ(read(path, "game", "half"), "\"open");
    EXPECT_EQ(read(path, "game", "empty"), "");
    EXPECT_EQ(read(path, "game", "novalue"), "none");
    EXPECT_EQ(read(path, "game", "missing"), "none");
    EXPECT_EQ(read(path, "update", "mode"), "auto");
    EXPECT_EQ(read(path, "update", "rom"), "none");
    EXPECT_EQ(read(path, "nosection", "rom", "dflt  "), "dflt");   // the fallback's trailing blanks go
    EXPECT_EQ(read(path, "other", "rom"), "wrong");
    EXPECT_EQ(read(path, "game", "rom", "", 5), "rom\\");           // cut to size - 1
    EXPECT_EQ(read(native(dir / "missing.ini"), "game", "rom", ""), "");
}

TEST_P(LauncherIni, WritesCreateAndReplaceEntries) {
    std::string path = native(dir / "qarvex.ini");
    ASSERT_EQ(p.ini_write(path.c_str(), "game", "rom", "rom\\a.bin"), 0);
    EXPECT_EQ(read(path, "game", "rom"), "rom\\a.bin");
    ASSERT_EQ(p.ini_write(path.c_str(), "update", "skip", "v2.0.0"), 0);
    ASSERT_EQ(p.ini_write(path.c_str(), "Game", "ROM", "b.cue"), 0);   // the same entry, any case
    ASSERT_EQ(p.ini_write(path.c_str(), "game", "other", "  x"), 0);   // leading blanks of a value go
    EXPECT_EQ(read(path, "game", "rom"), "b.cue");
    EXPECT_EQ(read(path, "game", "other"), "x");
    EXPECT_EQ(read(path, "update", "skip"), "v2.0.0");

    // Other lines of an existing file stay.
    std::string kept = file_with("[update]\nmode=off\n[game]\nrom=old.bin\n\n");
    ASSERT_EQ(p.ini_write(kept.c_str(), "game", "rom", "new.bin"), 0);
    EXPECT_EQ(read(kept, "update", "mode"), "off");
    EXPECT_EQ(read(kept, "game", "rom"), "new.bin");
    ASSERT_EQ(p.ini_write(kept.c_str(), "update", "repo", "a/b"), 0);
    EXPECT_EQ(read(kept, "update", "mode"), "off");
    EXPECT_EQ(read(kept, "update", "repo"), "a/b");
    EXPECT_EQ(read(kept, "game", "rom"), "new.bin");
}

static const IniPlatform ini_platforms[] = {
    {"headless", headless_platform},
#ifdef _WIN32
    {"win32", win32_platform},
#endif
};

INSTANTIATE_TEST_SUITE_P(Platforms, LauncherIni, ::testing::ValuesIn(ini_platforms),
                         [](const ::testing::TestParamInfo<IniPlatform>& info) { return info.param.name; });

// Rules of the headless platform's own file that the cases above cannot show.
TEST(HeadlessIni, OnlyTheFirstSectionOfANameCountsAndTheFileIsReplacedWhole) {
    fs::path dir = fresh_folder("ini_headless_only");
    Platform p = headless_platform();
    fs::path path = dir / "q.ini";
    write_file(path, "[game]\nmode=1\n[game]\nrom=late\n");
    char out[64];
    p.ini_read(path.string().c_str(), "game", "rom", "none", out, 64);
    EXPECT_STREQ(out, "none");
    ASSERT_EQ(p.ini_write(path.string().c_str(), "game", "rom", "x"), 0);
    EXPECT_EQ(file_text(path), "[game]\nmode=1\nrom=x\n[game]\nrom=late\n");
    EXPECT_FALSE(fs::exists(dir / "q.ini.tmp"));
    // A file that is there but cannot be read (here a folder) is left alone.
    fs::create_directories(dir / "folder.ini");
    EXPECT_EQ(p.ini_write((dir / "folder.ini").string().c_str(), "game", "rom", "x"), -1);
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    fs::remove_all(dir);
}
