// The Windows window and presenters for real (under wine in CI): key and
// close messages through the input poll, fullscreen, the GDI and Direct3D 11
// pictures read back and compared with the reference model, and the sound
// device or its silent path.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/filters.h"
#include "host/input.h"
#include "host/options.h"
#include "host/platform/win32_testing.h"
#include "host/present.h"
#include "host/settings.h"
#include "host/sound.h"
#include "host/window.h"
#include "tests/host/host_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;

// The window lives for the whole test program, as in the game.
static int32_t window_state = -2;   // -2 not tried, -1 no window, 0 open
static int32_t gpu_state = -2;

// A field with flat blocks, a diagonal, a close checkerboard and smooth
// ramps: something for every filter to do.
static std::vector<uint32_t> test_field() {
    std::vector<uint32_t> f(size_t(field_width) * field_height);
    for (int32_t y = 0; y < field_height; y++)
        for (int32_t x = 0; x < field_width; x++) {
            uint32_t v;
            if (y < 80)
                v = uint32_t((x / 96) * 0x1F2F3F % 0xFFFFFF) | 0x101010;
            else if (y < 160)
                v = (x - 200 > (y - 80) * 4) ? 0xE0C080 : 0x203060;
            else if (x < 256)
                v = (x + y) % 2 ? 0x707070 : 0x606060;
            else
                v = uint32_t((x * 255 / 767) << 16 | ((y - 160) * 3) << 8 | 0x40);
            f[size_t(y * field_width + x)] = v;
        }
    return f;
}

class Win32Window : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fresh_folder("win32");
        std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
        platform = win32_platform();
        platform.exit_process = throw_exit;
        host_options.headless = 0;
        fullscreen_at_start = fullscreen_now = 0;
        host_options.size_width = 640;
        host_options.size_height = 480;
        host_options.use_gpu = 0;
        if (window_state == -2) {
            window_state = host_init();   // GDI first; the presenter comes in its own test
            platform.pump_messages();
        }
        if (window_state != 0) GTEST_SKIP() << "no window can be opened here (no display)";
        // After host_init, which reads the settings: each case starts from these
        // whether or not an earlier case of the process opened the window.
        aspect_mode = 1;
        filter_mode = 0;
        win32_reset_window_state();
        win32_set_client_size(640, 480);
        platform.pump_messages();
        fast_forward = 1;   // no pacing
        host_input = HostInput{};
    }
    void TearDown() override {
        platform = headless_platform();
        host_options = HostOptions{};
        fast_forward = 0;
        gpu_ok = 0;
        aspect_mode = filter_mode = fullscreen_now = 0;
        win32_gpu_capture(0);
        std::snprintf(saves_dir, sizeof saves_dir, "./saves");
        fs::remove_all(dir);
    }
    std::string title() {
        char text[256];
        win32_window_title(text, int32_t(sizeof text));
        return text;
    }
    // One field's input poll, which pumps the messages posted before it.
    void poll() { ASSERT_EQ(exit_status_of([] { poll_input(); }), -1); }
};

TEST_F(Win32Window, KeysHeldInTheWindowReachTheInputPoll) {
    win32_post_key('Z', 1, 0);
    win32_post_key(key_right, 1, 0);
    poll();
    EXPECT_EQ(host_input.button1, 1);
    EXPECT_EQ(host_input.button2, 0);
    EXPECT_EQ(host_input.dx, 6);
    win32_post_key('Z', 0, 0);
    poll();
    EXPECT_EQ(host_input.button1, 0);
    EXPECT_EQ(host_input.dx, 6);
    win32_post_focus_lost();   // switching away lets go of every key
    poll();
    EXPECT_EQ(host_input.dx, 0);
    win32_post_key(key_enter, 1, 0);   // a plain Enter presses both buttons
    poll();
    EXPECT_EQ(host_input.button1, 1);
    EXPECT_EQ(host_input.button2, 1);
    win32_post_key(key_enter, 0, 0);
    poll();
    EXPECT_EQ(host_input.button1, 0);
}

TEST_F(Win32Window, HotkeysChangeTheSettingsAndTheTitle) {
    EXPECT_EQ(title(), "Gloamhold  (GDI)");
    win32_post_key(key_f9, 1, 0);
    win32_post_key(key_f9, 1, 0);   // auto-repeat acts again
    win32_post_key(key_f10, 1, 0);
    poll();
    EXPECT_EQ(aspect_mode, 3);
    EXPECT_EQ(filter_mode, 1);
    EXPECT_EQ(title(), "Gloamhold  (GDI)");
    EXPECT_NE(without_cr(file_text(dir / settings_file_name)).find("aspect=3\nfilter=1\n"), std::string::npos);
}

TEST_F(Win32Window, AltEnterSwitchesFullscreenWithoutPressingTheButtons) {
    int32_t outer_w, outer_h;
    win32_window_outer_size(&outer_w, &outer_h);
    win32_post_key(key_enter, 1, 1);
    poll();
    EXPECT_EQ(fullscreen_now, 1);
    EXPECT_EQ(win32_window_borderless(), 1);
    EXPECT_EQ(host_input.button1, 0);
    EXPECT_EQ(host_input.button2, 0);
    int32_t w, h;
    platform.window_client_size(&w, &h);
    EXPECT_GT(w, 640);   // the monitor's whole rectangle
    win32_post_key(key_enter, 0, 1);
    win32_post_key(key_f11, 1, 0);
    poll();
    EXPECT_EQ(fullscreen_now, 0);
    EXPECT_EQ(win32_window_borderless(), 0);
    int32_t back_w, back_h;
    win32_window_outer_size(&back_w, &back_h);
    EXPECT_EQ(back_w, outer_w);
    EXPECT_EQ(back_h, outer_h);
}

TEST_F(Win32Window, EscapeAndClosingEndTheProgramWithStatusZero) {
    LogCapture log;
    win32_post_key(key_escape, 1, 0);
    EXPECT_EQ(exit_status_of([] { poll_input(); }), 0);
    EXPECT_NE(log.text().find("quit requested"), std::string::npos);
    win32_reset_window_state();
    poll();   // the request is gone once reset
    win32_post_close();
    EXPECT_EQ(exit_status_of([] { poll_input(); }), 0);
    win32_reset_window_state();
}

TEST_F(Win32Window, GdiShowsTheFieldLetterboxedAtFourToThree) {
    std::vector<uint32_t> field = test_field();
    win32_set_client_size(800, 500);
    platform.pump_messages();
    int32_t w, h;
    platform.window_client_size(&w, &h);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 500);
    GdiLayout l = gdi_layout(w, h);
    ASSERT_EQ(l.width, 666);
    ASSERT_EQ(l.x, 67);
    present_field(field.data(), field_width, field_height);
    std::vector<uint32_t> shown(size_t(w) * size_t(h));
    ASSERT_EQ(win32_read_client(shown.data(), w, h), 0);
    int32_t wrong = 0, checked = 0;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint32_t got = shown[size_t(y * w + x)];
            if (x < l.x || x >= l.x + l.width) {
                ASSERT_EQ(got, 0u) << "bar at " << x << "," << y;
                continue;
            }
            // Rows and columns are dropped or doubled: the nearest source pixel,
            // give or take one at the rounding boundaries.
            int32_t sx = (x - l.x) * field_width / l.width, sy = (y - l.y) * field_height / l.height;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; dy++)
                for (int32_t dx = -1; dx <= 1 && !near; dx++) {
                    int32_t px = sx + dx, py = sy + dy;
                    if (px >= 0 && py >= 0 && px < field_width && py < field_height)
                        near = field[size_t(py * field_width + px)] == got;
                }
            checked++;
            if (!near) wrong++;
        }
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

// The Direct3D picture against the reference: nearly every pixel within a
// few levels (the GPU filters with fewer bits), edges of the picture aside.
static void expect_close(const std::vector<uint32_t>& got, const FilterTarget& want, const std::string& what) {
    int64_t total = 0;
    int32_t far = 0;
    for (size_t i = 0; i < got.size(); i++) {
        int32_t worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int32_t d = int32_t((got[i] >> shift) & 255) - int32_t((want.pixels[i] >> shift) & 255);
            d = d < 0 ? -d : d;
            total += d;
            worst = d > worst ? d : worst;
        }
        if (worst > 12) far++;
    }
    double mean = double(total) / double(got.size() * 3);
    EXPECT_LT(mean, 1.5) << what;
    EXPECT_LT(far, int32_t(got.size() / 100)) << what << ": " << far << " pixels far off";
}

TEST_F(Win32Window, Direct3DPresentsEveryFilterAndAspectModeAsTheReference) {
    if (gpu_state == -2) gpu_state = platform.gpu_init();
    if (gpu_state != 0) GTEST_SKIP() << "Direct3D 11 is not available here; GDI serves (tested above)";
    gpu_ok = 1;
    update_window_title();
    EXPECT_EQ(title(), std::string(QARVEX_HD ? "Gloamhold HD" : "Gloamhold") + "  [4:3, " + filter_name(0) +
                           "]  F9 aspect, F10 filter, F11 fullscreen");
    win32_gpu_capture(1);
    std::vector<uint32_t> field = test_field();
    // A field of pixel pairs, as the game's 384-pixel pictures arrive: the
    // Cartoon filters halve it first. Noise, so that drawing it unhalved
    // would look very different.
    std::vector<uint32_t> doubled(field.size());
    uint32_t seed = 5;
    for (size_t i = 0; i < doubled.size(); i += 2) {
        seed = seed * 1103515245u + 12345u;
        doubled[i] = doubled[i + 1] = (seed >> 8) & 0xFFFFFF;
    }
    struct Case {
        int32_t w, h, aspect, filter;
        const std::vector<uint32_t>* pixels = nullptr;
    };
    std::vector<Case> cases;
    for (int32_t f = 0; f < filter_count; f++) cases.push_back({640, 480, 1, f});
    for (int32_t f = 0; f < filter_count; f++) cases.push_back({800, 450, f % 4, f});
    cases.push_back({480, 640, 0, filter_count - 1});   // narrower than 4:3: bars above and below
    cases.push_back({800, 450, 0, filter_count - 2});   // blurred side bars
    cases.push_back({800, 450, 3, filter_count - 4});   // zoomed: top and bottom cut off
    if (QARVEX_HD) {
        cases.push_back({640, 480, 1, 0, &doubled});
        cases.push_back({640, 480, 1, 1, &doubled});
    }
    for (const Case& c : cases) {
        const std::vector<uint32_t>& pixels = c.pixels ? *c.pixels : field;
        std::string what = std::string(c.pixels ? "doubled " : "") + std::to_string(c.w) + "x" + std::to_string(c.h) + " aspect " +
                           std::to_string(c.aspect) + " filter " + filter_name(c.filter);
        win32_set_client_size(c.w, c.h);
        platform.pump_messages();
        aspect_mode = c.aspect;
        filter_mode = c.filter;
        present_field(pixels.data(), field_width, field_height);
        ASSERT_EQ(gpu_ok, 1) << what << ": the presenter failed";
        std::vector<uint32_t> got(size_t(c.w) * size_t(c.h));
        ASSERT_EQ(win32_gpu_read_back(got.data(), c.w, c.h), 0) << what;
        FilterTarget want = filter_present(pixels.data(), field_width, field_height, c.w, c.h, c.aspect, c.filter,
                                           QARVEX_HD != 0);
        expect_close(got, want, what);
    }
}

TEST_F(Win32Window, SoundPlaysOrRunsSilentWithoutADevice) {
    LogCapture log;
    sound_device_open = 0;
    audio_out_open(sound_rate);
    std::vector<int16_t> frames(size_t(sound_buffer_frames) * 2 * 6, 1000);
    if (!sound_device_open) {
        EXPECT_NE(log.text().find("waveOutOpen failed; audio disabled"), std::string::npos);
        audio_out_submit(frames.data(), sound_buffer_frames * 6);
        EXPECT_EQ(current_buffer, 0);
        EXPECT_EQ(current_fill, 0);
        return;
    }
    // With a device: at most four buffers wait in it, the rest is dropped.
    current_buffer = current_fill = 0;
    audio_out_submit(frames.data(), sound_buffer_frames * 6);
    EXPECT_LE(current_buffer, sound_queue_limit);
    EXPECT_GE(current_buffer, 1);
    EXPECT_EQ(current_fill, 0);
}

TEST_F(Win32Window, ThePadIsLookedForOnceAndMayBeAbsent) {
    PadState pad{};
    int32_t first = platform.pad_state(&pad);
    int32_t second = platform.pad_state(&pad);
    EXPECT_TRUE(first == 0 || first == -1);
    EXPECT_EQ(first, second);   // no pad here stays no pad
    poll();                     // the poll asks it and goes on
}
#endif
