// Presentation settings in both configurations: names, the merge of the
// settings file with the command line, normalisation and the atomic rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/platform/platform.h"
#include "host/settings.h"
#include "host/window.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

class Settings : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        platform = native_platform();
        dir = fresh_folder("settings");
        std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
        reset();
    }
    void TearDown() override {
        reset();
        platform = headless_platform();
        std::snprintf(saves_dir, sizeof saves_dir, "./saves");
        fs::remove_all(dir);
    }
    static void reset() {
        aspect_mode = filter_mode = fullscreen_at_start = fullscreen_now = 0;
        runahead_frames = smooth_enabled = 0;
        host_options = HostOptions{};
    }
    fs::path file() { return dir / settings_file_name; }
    // The command line of a run with these options, as the start-up applies it.
    void options(std::vector<std::pair<const char*, const char*>> given) {
        std::vector<std::string> words = {"qarvex"};
        for (auto& [option, value] : given) {
            words.push_back(option);
            if (value) words.push_back(value);
        }
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        read_command_line(int(argv.size()), argv.data(), host_options);
        settings_from_options(host_options);
    }
};

TEST_F(Settings, NamesOfBothTables) {
    EXPECT_STREQ(aspect_mode_name(0), "4:3 + blurred sides");
    EXPECT_STREQ(aspect_mode_name(1), "4:3");
    EXPECT_STREQ(aspect_mode_name(2), "stretch to fill");
    EXPECT_STREQ(aspect_mode_name(3), "zoom to fill width");
    EXPECT_STREQ(aspect_mode_name(6), "stretch to fill");
    EXPECT_STREQ(aspect_mode_name(-1), "4:3 + blurred sides");   // out of range: the first
#if QARVEX_HD
    const char* filters[] = {"Cartoon HD", "Cartoon HD+", "sharp", "smooth", "CRT", "nearest"};
    EXPECT_EQ(filter_count, 6);
    EXPECT_STREQ(settings_file_name, "settings_hd.ini");
    EXPECT_STREQ(filter_name(7), "Cartoon HD+");
#else
    const char* filters[] = {"sharp", "smooth", "CRT", "nearest"};
    EXPECT_EQ(filter_count, 4);
    EXPECT_STREQ(settings_file_name, "settings.ini");
    EXPECT_STREQ(filter_name(7), "nearest");
#endif
    for (int32_t i = 0; i < filter_count; i++) EXPECT_STREQ(filter_name(i), filters[i]);
    EXPECT_STREQ(filter_name(INT32_MIN), filters[0]);
}

TEST_F(Settings, DefaultsWithoutFileOrOptions) {
    read_settings(host_options);
    EXPECT_EQ(aspect_mode, 0);
    EXPECT_EQ(filter_mode, 0);
    EXPECT_EQ(fullscreen_at_start, 0);
    EXPECT_EQ(runahead_frames, 3);
    EXPECT_EQ(smooth_enabled, QARVEX_HD ? 1 : 0);
}

TEST_F(Settings, FileAndCommandLineMerge) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<const char*, const char*>> options;
        int32_t aspect, filter, fullscreen, runahead, smooth;
    };
    const int32_t s = QARVEX_HD ? 1 : 0;
    const Case cases[] = {
        {"all five", "aspect=2\nfilter=3\nfullscreen=1\nrunahead=5\nsmooth=1\n", {}, 2, 3, 1, 5, 1},
        {"runahead clamped high", "runahead=9\n", {}, 0, 0, 0, 6, s},
        {"runahead clamped low", "runahead=-2\n", {}, 0, 0, 0, 0, s},
        {"filter wraps", "filter=7\n", {}, 0, QARVEX_HD ? 1 : 3, 0, 3, s},
        {"aspect wraps", "aspect=5\n", {}, 1, 0, 0, 3, s},
        {"negative aspect and filter become 0", "aspect=-3\nfilter=-1\n", {}, 0, 0, 0, 3, s},
        {"later lines win", "aspect=1\naspect=3\n", {}, 3, 0, 0, 3, s},
        {"keys only at the start of a line", " aspect=2\nxfilter=2\nASPECT=1\n", {}, 0, 0, 0, 3, s},
        {"malformed values are ignored", "aspect=x\nrunahead=\nsmooth=-\n", {}, 0, 0, 0, 3, s},
        {"blanks before the value", "aspect= 2\nfilter=\t1\n", {}, 2, 1, 0, 3, s},
        {"CR LF lines", "aspect=2\r\nrunahead=4\r\n", {}, 2, 0, 0, 4, s},
        {"smooth off in the file", "smooth=0\n", {}, 0, 0, 0, 3, 0},
        {"smooth on in the file", "smooth=7\n", {}, 0, 0, 0, 3, 1},
        {"fullscreen keeps its value", "fullscreen=5\n", {}, 0, 0, 5, 3, s},
        {"file wins over aspect 0", "aspect=2\n", {{"--aspect", "0"}}, 2, 0, 0, 3, s},
        {"non-zero aspect wins over the file", "aspect=2\n", {{"--aspect", "3"}}, 3, 0, 0, 3, s},
        {"non-zero filter wins over the file", "filter=2\n", {{"--filter", "1"}}, 0, 1, 0, 3, s},
        {"file wins over windowed", "fullscreen=1\n", {{"--windowed", nullptr}}, 0, 0, 1, 3, s},
        {"fullscreen option wins", "fullscreen=0\n", {{"--fullscreen", nullptr}}, 0, 0, 1, 3, s},
        {"runahead option wins unclamped", "runahead=1\n", {{"--runahead", "9"}}, 0, 0, 0, 9, s},
        {"smooth option wins", "smooth=1\n", {{"--smooth", "0"}}, 0, 0, 0, 3, 0},
        {"no file, runahead given", "", {{"--runahead", "0"}}, 0, 0, 0, 0, s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        fs::remove(file());
        if (!c.file.empty()) write_file(file(), c.file);
        options(c.options);
        read_settings(host_options);
        EXPECT_EQ(aspect_mode, c.aspect);
        EXPECT_EQ(filter_mode, c.filter);
        EXPECT_EQ(fullscreen_at_start, c.fullscreen);
        EXPECT_EQ(runahead_frames, c.runahead);
        EXPECT_EQ(smooth_enabled, c.smooth);
    }
}

TEST_F(Settings, HeadlessReadsNoFile) {
    write_file(file(), "aspect=2\nrunahead=5\nsmooth=1\n");
    host_options.headless = 1;
    EXPECT_EQ(host_init(), 0);
    EXPECT_EQ(aspect_mode, 0);
    EXPECT_EQ(runahead_frames, 0);
    EXPECT_EQ(smooth_enabled, 0);
    options({{"--runahead", "2"}, {"--smooth", "1"}});
    EXPECT_EQ(host_init(), 0);
    EXPECT_EQ(runahead_frames, 2);
    EXPECT_EQ(smooth_enabled, 1);
}

TEST_F(Settings, SavedAsFiveLinesAndReadBack) {
    aspect_mode = 3;
    filter_mode = 2;
    fullscreen_at_start = 1;   // the request is not stored, the state is
    fullscreen_now = 0;
    runahead_frames = 9;
    smooth_enabled = 1;
    save_settings();
    EXPECT_EQ(without_cr(file_text(file())), "aspect=3\nfilter=2\nfullscreen=0\nrunahead=9\nsmooth=1\n");
    fullscreen_now = 1;
    save_settings();
    EXPECT_EQ(without_cr(file_text(file())), "aspect=3\nfilter=2\nfullscreen=1\nrunahead=9\nsmooth=1\n");
    EXPECT_FALSE(fs::exists(dir / (std::string(settings_file_name) + ".tmp")));
    reset();
    read_settings(host_options);
    EXPECT_EQ(aspect_mode, 3);
    EXPECT_EQ(filter_mode, 2);
    EXPECT_EQ(fullscreen_at_start, 1);
    EXPECT_EQ(runahead_frames, 6);
    EXPECT_EQ(smooth_enabled, 1);
}

TEST_F(Settings, AFailedWriteKeepsTheOldFile) {
    write_file(file(), "aspect=1\n");
    // The temporary file cannot be created: a folder stands in its place.
    fs::create_directories(dir / (std::string(settings_file_name) + ".tmp"));
    aspect_mode = 2;
    save_settings();
    EXPECT_EQ(file_text(file()), "aspect=1\n");
    // No saves folder at all: nothing written, nothing broken.
    std::snprintf(saves_dir, sizeof saves_dir, "%s", (dir / "missing").string().c_str());
    save_settings();
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
