// The window's start, its title, the hotkeys and the fullscreen switch,
// through a fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "host/settings.h"
#include "host/window.h"
#include "tests/host/host_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;

static std::vector<std::string> calls;
static std::string title;
static int32_t fullscreen_fails, gpu_fails, open_fails;

static void fake_prepare() { calls.push_back("prepare"); }
static int32_t fake_screen_height() {
    calls.push_back("screen");
    return 1080;
}
static int32_t fake_open(const char* text, int32_t w, int32_t h) {
    calls.push_back(std::string("open ") + text + " " + std::to_string(w) + "x" + std::to_string(h));
    return open_fails ? -1 : 0;
}
static int32_t fake_gpu_init() {
    calls.push_back("gpu");
    return gpu_fails ? -1 : 0;
}
static int32_t fake_fullscreen(int32_t on) {
    calls.push_back("fullscreen " + std::to_string(on));
    return fullscreen_fails ? -1 : 0;
}
static void fake_title(const char* text) { title = text; }
static void fake_invincible() { calls.push_back("invincible"); }
static void fake_rubies(uint32_t n) { calls.push_back("rubies " + std::to_string(n)); }
static void fake_state(int32_t load) { calls.push_back(load ? "load" : "save"); }
static const ScriptActions real_actions = script_actions;

class Window : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fresh_folder("window");
        std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
        platform = headless_platform();
        platform.exit_process = throw_exit;
        platform.window_prepare = fake_prepare;
        platform.screen_height = fake_screen_height;
        platform.window_open = fake_open;
        platform.gpu_init = fake_gpu_init;
        platform.window_set_fullscreen = fake_fullscreen;
        platform.window_set_title = fake_title;
        script_actions = {fake_invincible, fake_rubies, fake_state};
        calls.clear();
        title.clear();
        fullscreen_fails = gpu_fails = open_fails = 0;
        host_options = HostOptions{};
        aspect_mode = filter_mode = fullscreen_at_start = fullscreen_now = 0;
        runahead_frames = smooth_enabled = 0;
        gpu_ok = 1;
    }
    void TearDown() override {
        platform = headless_platform();
        script_actions = real_actions;
        host_options = HostOptions{};
        gpu_ok = 0;
        aspect_mode = filter_mode = fullscreen_at_start = fullscreen_now = 0;
        runahead_frames = smooth_enabled = 0;
        std::snprintf(saves_dir, sizeof saves_dir, "./saves");
        fs::remove_all(dir);
    }
    std::string settings_file() { return without_cr(file_text(dir / settings_file_name)); }
};

TEST_F(Window, ClientSizeFromTheScreenOrTheSizeOption) {
    struct Case {
        int32_t size_w, size_h, screen, w, h;
    };
    const Case cases[] = {
        {0, 0, 1080, 1440, 810},   // three quarters of the screen, 16:9
        {0, 0, 1001, 1333, 750},   // rounded toward zero at each step
        {1000, 0, 1080, 1000, 720},
        {1000, -5, 1080, 1000, 720},
        {640, 480, 1080, 640, 480},
        {-3, 480, 768, 1024, 576},   // no width: the screen decides
    };
    for (const Case& c : cases) {
        host_options.size_width = c.size_w;
        host_options.size_height = c.size_h;
        int32_t w = 0, h = 0;
        initial_client_size(c.screen, &w, &h);
        EXPECT_EQ(w, c.w) << c.size_w << "x" << c.size_h;
        EXPECT_EQ(h, c.h) << c.size_w << "x" << c.size_h;
    }
}

TEST_F(Window, HostInitPreparesOpensChoosesThePresenterAndEntersFullscreen) {
    write_file(dir / settings_file_name, "aspect=2\nfilter=3\nfullscreen=1\n");
    gpu_ok = 0;
    ASSERT_EQ(host_init(), 0);
    const std::vector<std::string> expected = {"prepare", "screen", "open Gloamhold 1440x810", "gpu",
                                               "fullscreen 1"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(gpu_ok, 1);
    EXPECT_EQ(fullscreen_now, 1);
    EXPECT_EQ(title, std::string(QARVEX_HD ? "Gloamhold HD" : "Gloamhold") + "  [stretch to fill, " +
                         filter_name(3) + "]  F9 aspect, F10 filter, F11 fullscreen");
}

TEST_F(Window, HostInitWithGdiOrAFailedPresenterOrNoWindow) {
    host_options.use_gpu = 0;
    ASSERT_EQ(host_init(), 0);
    EXPECT_EQ(calls.back(), "open Gloamhold 1440x810");   // the presenter is never asked for
    EXPECT_EQ(gpu_ok, 0);
    EXPECT_EQ(title, "Gloamhold  (GDI)");

    calls.clear();
    host_options.use_gpu = 1;
    gpu_fails = 1;
    ASSERT_EQ(host_init(), 0);
    EXPECT_EQ(calls.back(), "gpu");
    EXPECT_EQ(gpu_ok, 0);
    EXPECT_EQ(title, "Gloamhold  (GDI)");

    calls.clear();
    open_fails = 1;
    EXPECT_EQ(host_init(), -1);
    EXPECT_EQ(calls.back(), "open Gloamhold 1440x810");

    calls.clear();
    host_options.headless = 1;
    EXPECT_EQ(host_init(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Window, AspectAndFilterHotkeysCycleAndAreStored) {
    for (int32_t i = 1; i <= 5; i++) {
        EXPECT_EQ(handle_hotkey(key_f9, 0), 0);
        EXPECT_EQ(aspect_mode, i % 4);
        EXPECT_NE(title.find(aspect_mode_name(i % 4)), std::string::npos) << title;
        EXPECT_NE(settings_file().find("aspect=" + std::to_string(i % 4) + "\n"), std::string::npos);
    }
    for (int32_t i = 1; i <= filter_count + 1; i++) {
        handle_hotkey(key_f10, 0);
        EXPECT_EQ(filter_mode, i % filter_count);
        EXPECT_NE(title.find(filter_name(i % filter_count)), std::string::npos) << title;
    }
    EXPECT_NE(settings_file().find("filter=1\n"), std::string::npos);
}

TEST_F(Window, WithGdiTheValuesStillChangeAndTheTitleStays) {
    gpu_ok = 0;
    handle_hotkey(key_f9, 0);
    handle_hotkey(key_f10, 0);
    EXPECT_EQ(aspect_mode, 1);
    EXPECT_EQ(filter_mode, 1);
    EXPECT_EQ(title, "Gloamhold  (GDI)");
    EXPECT_EQ(settings_file(), "aspect=1\nfilter=1\nfullscreen=0\nrunahead=0\nsmooth=0\n");
}

TEST_F(Window, RunAheadAndSmoothMotionHotkeysShowTheirMessages) {
    LogCapture log;
    for (int32_t i = 0; i < 7; i++) handle_hotkey(key_f7, 0);
    EXPECT_EQ(runahead_frames, 0);
    handle_hotkey(key_f8, 0);
    EXPECT_EQ(smooth_enabled, 1);
    handle_hotkey(key_f8, 0);
    EXPECT_EQ(smooth_enabled, 0);
    EXPECT_EQ(log.text(),
              "RUN-AHEAD 1\nRUN-AHEAD 2\nRUN-AHEAD 3\nRUN-AHEAD 4\nRUN-AHEAD 5\nRUN-AHEAD 6\nRUN-AHEAD OFF\n"
              "SMOOTH MOTION ON\nSMOOTH MOTION OFF\n");
    EXPECT_EQ(settings_file(), "aspect=0\nfilter=0\nfullscreen=0\nrunahead=0\nsmooth=0\n");
}

TEST_F(Window, StateAndCheatHotkeysActOnEveryKeyDown) {
    for (int32_t key : {key_f2, key_f4, key_f5, key_f6, key_f6})   // F6 held: each repeat adds
        EXPECT_EQ(handle_hotkey(key, 0), 0);
    const std::vector<std::string> expected = {"save", "load", "invincible", "rubies 100", "rubies 100"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(fs::exists(dir / settings_file_name));
    EXPECT_EQ(title, "");
}

TEST_F(Window, EscapeQuitsAndOtherKeysDoNothing) {
    EXPECT_EQ(handle_hotkey(key_escape, 0), hotkey_quit);
    EXPECT_EQ(handle_hotkey(key_escape, 1), hotkey_quit);
    for (int32_t key : {int32_t(key_enter), int32_t('Z'), int32_t(key_space), int32_t(key_tab), 0x7B /* F12 */})
        EXPECT_EQ(handle_hotkey(key, 0), 0) << key;
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(dir / settings_file_name));
}

TEST_F(Window, F11AndAltEnterToggleFullscreenAndReleaseEnter) {
    EXPECT_EQ(handle_hotkey(key_f11, 0), hotkey_release_enter);
    EXPECT_EQ(fullscreen_now, 1);
    EXPECT_NE(settings_file().find("fullscreen=1\n"), std::string::npos);
    EXPECT_EQ(handle_hotkey(key_enter, 1), hotkey_release_enter);
    EXPECT_EQ(fullscreen_now, 0);
    EXPECT_NE(settings_file().find("fullscreen=0\n"), std::string::npos);
    const std::vector<std::string> expected = {"fullscreen 1", "fullscreen 0"};
    EXPECT_EQ(calls, expected);
}

TEST_F(Window, AFullscreenSwitchThatFailsLeavesTheStateAsItIs) {
    fullscreen_fails = 1;
    toggle_fullscreen();
    EXPECT_EQ(fullscreen_now, 0);
    EXPECT_NE(settings_file().find("fullscreen=0\n"), std::string::npos);
}
