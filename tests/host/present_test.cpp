// Field presentation: BMP bytes, dumps and their numbering, the field limit,
// the presenters with the GDI fall-back, and pacing on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "host/settings.h"
#include "runtime/machine/log.h"
#include "tests/host/host_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;

static uint64_t fake_now;
static uint64_t fake_frequency;
static uint64_t tick_per_read;
static std::vector<uint32_t> sleeps;
static int32_t timer_resolution_asked;

static uint64_t fake_ticks() {
    fake_now += tick_per_read;
    return fake_now;
}
static uint64_t fake_freq() { return fake_frequency; }
static void fake_sleep(uint32_t ms) {
    sleeps.push_back(ms);
    fake_now += uint64_t(ms) * fake_frequency / 1000;
}
static void fake_timer_resolution() { timer_resolution_asked++; }

static std::vector<std::string> shown;
static int32_t gpu_fails;
static std::string title;
static int32_t fake_window_exists() { return 1; }
static int32_t fake_gpu(const uint32_t* pixels, int32_t w, int32_t h) {
    shown.push_back("gpu " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(pixels[0]));
    return gpu_fails ? -1 : 0;
}
static void fake_gdi(const uint32_t* pixels, int32_t w, int32_t h, const GdiLayout* l) {
    shown.push_back("gdi " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(pixels[0]) + " at " +
                    std::to_string(l->x) + "," + std::to_string(l->y) + " " + std::to_string(l->width) + "x" +
                    std::to_string(l->height));
}
static void fake_client(int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 720;
}
static void fake_title(const char* text) { title = text; }

class Present : public ::testing::Test {
  protected:
    fs::path dir;
    std::vector<uint32_t> field = std::vector<uint32_t>(size_t(field_width) * field_height, 0x00102030);

    void SetUp() override {
        dir = fresh_folder("present");
        std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
        platform = headless_platform();
        platform.exit_process = throw_exit;
        platform.clock_ticks = fake_ticks;
        platform.clock_frequency = fake_freq;
        platform.sleep_ms = fake_sleep;
        platform.request_timer_resolution = fake_timer_resolution;
        fake_now = 5000;
        fake_frequency = 1000000;
        tick_per_read = 7;
        sleeps.clear();
        timer_resolution_asked = 0;
        shown.clear();
        gpu_fails = 0;
        title.clear();
        presented_count = 0;
        host_options = HostOptions{};
        host_options.headless = 1;
        fast_forward = 0;
        gpu_ok = 0;
    }
    void TearDown() override {
        platform = headless_platform();
        host_options = HostOptions{};
        presented_count = 0;
        gpu_ok = 0;
        std::snprintf(saves_dir, sizeof saves_dir, "./saves");
        fs::remove_all(dir);
    }

    void present() { present_field(field.data(), field_width, field_height); }
    std::vector<std::string> dumps() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Present, BmpBytesOfATinyFrame) {
    const uint32_t pixels[6] = {0x00112233, 0x00FFFFFF, 0x00000000, 0x00010203, 0xAB445566, 0x00800000};
    ASSERT_EQ(write_frame_dump((dir / "tiny.bmp").string().c_str(), pixels, 3, 2), 0);
    std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0,          // file size 3 x 2 x 4 + 54
        0, 0, 0, 0,                     // reserved
        54, 0, 0, 0,                    // pixel offset
        40, 0, 0, 0,                    // information header size
        3, 0, 0, 0,                     // width
        0xFE, 0xFF, 0xFF, 0xFF,         // -2: rows top-down
        1, 0, 32, 0,                    // one plane, 32 bits
    };
    expected.resize(54, 0);
    for (uint32_t p : pixels) {
        expected.push_back(uint8_t(p));
        expected.push_back(uint8_t(p >> 8));
        expected.push_back(uint8_t(p >> 16));
        expected.push_back(uint8_t(p >> 24));
    }
    std::string bytes = file_text(dir / "tiny.bmp");
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(write_frame_dump((dir / "missing" / "x.bmp").string().c_str(), pixels, 3, 2), -1);
}

TEST_F(Present, DumpsFollowEveryAndFrom) {
    struct Case {
        int32_t every, from, fields;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {1, 3, 5, {"frame_000003.bmp", "frame_000004.bmp", "frame_000005.bmp"}},
        {2, 0, 5, {"frame_000002.bmp", "frame_000004.bmp"}},
        {0, 1, 5, {}},
        {1, -1, 5, {}},   // a negative start compares unsigned: never
        {-1, 0, 5, {}},
        {3, 4, 9, {"frame_000006.bmp", "frame_000009.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.every) + " from " + std::to_string(c.from));
        for (const std::string& name : dumps()) fs::remove(dir / name);
        presented_count = 0;
        host_options.dump_every = c.every;
        host_options.dump_from = c.from;
        for (int i = 0; i < c.fields; i++) present();
        EXPECT_EQ(dumps(), c.files);
        EXPECT_EQ(presented_count, uint64_t(c.fields));
    }
    std::string dump = file_text(dir / "frame_000009.bmp");
    ASSERT_EQ(dump.size(), size_t(768 * 240 * 4 + 54));
    EXPECT_EQ(uint8_t(dump[54]), 0x30);
    EXPECT_EQ(uint8_t(dump[56]), 0x10);
}

// Before each field: is it drawn? A field shown in the window or dumped is;
// with run-ahead on, so is the one before a dump (an abandoned run-ahead
// presents the last field shown again).
TEST_F(Present, ThePixelsAreWantedWhenShownOrDumped) {
    struct Case {
        int32_t headless, window, every, from, runahead;
        const char* wanted;   // fields 1 to 8
    };
    const Case cases[] = {
        {1, 1, 3, 0, 0, "00100100"}, {1, 1, 3, 0, 3, "01101101"}, {1, 0, 1, 5, 0, "00001111"},
        {1, 0, 1, 5, 1, "00011111"}, {1, 0, 0, 0, 3, "00000000"}, {0, 1, 0, 0, 0, "11111111"},
        {0, 0, 0, 0, 0, "00000000"},   // no window (the Linux build)
        {0, 0, 4, 0, 0, "00010001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.every) + " from " + std::to_string(c.from) + " run-ahead " +
                     std::to_string(c.runahead) + (c.headless ? " headless" : "") + (c.window ? " window" : ""));
        for (const std::string& name : dumps()) fs::remove(dir / name);
        presented_count = 0;
        host_options.headless = c.headless;
        host_options.dump_every = c.every;
        host_options.dump_from = c.from;
        platform.window_exists = c.window ? fake_window_exists : headless_platform().window_exists;
        platform.gdi_present = fake_gdi;
        platform.window_client_size = fake_client;
        fast_forward = 1;
        runahead_frames = c.runahead;
        std::string wanted;
        for (int i = 0; i < 8; i++) {
            wanted += video_field_pixels_wanted() ? '1' : '0';
            present();
        }
        EXPECT_EQ(wanted, c.wanted);
    }
    runahead_frames = 0;
}

TEST_F(Present, FieldNumbersAboveAMillionMakeLongerNames) {
    host_options.dump_every = 1;
    presented_count = 999999;
    present();
    EXPECT_EQ(dumps(), std::vector<std::string>{"frame_1000000.bmp"});
}

TEST_F(Present, TheFieldLimitIsDumpedNotShownAndEndsTheProgram) {
    LogCapture log;
    host_options.headless = 0;
    platform.window_exists = fake_window_exists;
    platform.gdi_present = fake_gdi;
    platform.window_client_size = fake_client;
    host_options.frame_limit = 3;
    host_options.dump_every = 3;
    pacing_start();
    present();
    present();
    EXPECT_EQ(exit_status_of([&] { present(); }), 0);
    EXPECT_EQ(log.text(), "reached 3 fields, exiting\n");
    EXPECT_EQ(dumps(), std::vector<std::string>{"frame_000003.bmp"});
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(Present, ANegativeLimitIsNoLimit) {
    host_options.frame_limit = -1;
    for (int i = 0; i < 20; i++) present();
    EXPECT_EQ(presented_count, 20u);
}

TEST_F(Present, GpuFailureFallsBackToGdiForTheSameFieldAndForGood) {
    LogCapture log;
    host_options.headless = 0;
    fast_forward = 1;
    platform.window_exists = fake_window_exists;
    platform.gpu_present = fake_gpu;
    platform.gdi_present = fake_gdi;
    platform.window_client_size = fake_client;
    platform.window_set_title = fake_title;
    gpu_ok = 1;
    present();
    gpu_fails = 1;
    present();
    present();
    const std::string c = std::to_string(0x00102030);
    EXPECT_EQ(shown, (std::vector<std::string>{"gpu 768x240 " + c, "gpu 768x240 " + c,
                                               "gdi 768x240 " + c + " at 160,0 960x720",
                                               "gdi 768x240 " + c + " at 160,0 960x720"}));
    EXPECT_EQ(log.text(), "GPU present failed; falling back to GDI\n");
    EXPECT_EQ(gpu_ok, 0);
    EXPECT_EQ(title, "Gloamhold  (GDI)");
}

TEST_F(Present, HeadlessShowsNothingAndNeverWaits) {
    platform.window_exists = fake_window_exists;
    platform.gdi_present = fake_gdi;
    pacing_start();
    for (int i = 0; i < 10; i++) present();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Present, GdiKeepsFourByThreeCentred) {
    struct Case {
        int32_t w, h;
        GdiLayout expected;
    };
    const Case cases[] = {
        {1280, 720, {160, 0, 960, 720, 2, {{0, 0, 160, 720}, {1120, 0, 1280, 720}}}},
        {800, 800, {0, 100, 800, 600, 2, {{0, 0, 800, 100}, {0, 700, 800, 800}}}},
        {640, 480, {0, 0, 640, 480, 0, {}}},
        {1001, 500, {167, 0, 666, 500, 2, {{0, 0, 167, 500}, {833, 0, 1001, 500}}}},
        {0, 0, {0, 0, 0, 0, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        GdiLayout l = gdi_layout(c.w, c.h);
        EXPECT_EQ(l.x, c.expected.x);
        EXPECT_EQ(l.y, c.expected.y);
        EXPECT_EQ(l.width, c.expected.width);
        EXPECT_EQ(l.height, c.expected.height);
        ASSERT_EQ(l.bar_count, c.expected.bar_count);
        for (int32_t b = 0; b < l.bar_count; b++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(l.bars[b][k], c.expected.bars[b][k]);
    }
}

// Pacing: each field ends within a fraction of a millisecond after its
// deadline, the deadlines are exact sixtieths of a second, sleeps leave 1 ms.
class Pacing : public Present {
  protected:
    void SetUp() override {
        Present::SetUp();
        host_options.headless = 0;
        pacing_start();
    }
    uint64_t since_start() { return fake_now - pacing.start; }
};

TEST_F(Pacing, FieldsEndAtExactSixtiethsOfASecond) {
    EXPECT_EQ(timer_resolution_asked, 1);
    EXPECT_EQ(pacing.frequency, 1000000u);
    present();
    uint64_t base = pacing.base;
    EXPECT_GE(since_start(), base + 16666);
    EXPECT_LT(since_start(), base + 16666 + 100);
    for (uint64_t k = 2; k <= 600; k++) {
        present();
        uint64_t deadline = base + k * 1000000 / 60;
        ASSERT_GE(since_start(), deadline) << k;
        ASSERT_LT(since_start(), deadline + 100) << k;
    }
    // Ten seconds of fields, no drift.
    EXPECT_GE(since_start(), base + 10000000);
    EXPECT_LT(since_start(), base + 10000100);
    for (uint32_t ms : sleeps) EXPECT_LE(ms, 15u);
    EXPECT_FALSE(sleeps.empty());
}

TEST_F(Pacing, SleepsLeaveTheLastMillisecondToTheClock) {
    present();
    sleeps.clear();
    fake_now += 4000;   // 4 ms of work in the field
    present();
    // 12.666 ms left: sleep (12.666 - 1) ms, truncated; the rest is re-reading.
    EXPECT_EQ(sleeps, std::vector<uint32_t>{11});
}

TEST_F(Pacing, MoreThanAQuarterSecondBehindReBasesInsteadOfCatchingUp) {
    present();
    present();
    uint64_t second_deadline = pacing.base + 33333;
    fake_now += 260000;   // 0.26 s of pause
    uint64_t before = since_start();
    present();
    EXPECT_GE(since_start(), before + 16666);   // a full field after the pause
    EXPECT_EQ(pacing.fields, 1u);
    EXPECT_GT(pacing.base, second_deadline);
}

TEST_F(Pacing, LessThanAQuarterSecondBehindCatchesUp) {
    present();
    fake_now += 200000;   // 0.2 s late
    sleeps.clear();
    present();
    present();
    EXPECT_TRUE(sleeps.empty());   // the late fields run back to back
    EXPECT_EQ(pacing.fields, 3u);
}

TEST_F(Pacing, FastForwardSkipsThePacing) {
    fast_forward = 1;
    uint64_t before = fake_now;
    for (int i = 0; i < 10; i++) present();
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(fake_now, before);   // the clock is not even read
    fast_forward = 0;
    present();
    EXPECT_FALSE(sleeps.empty());
}
