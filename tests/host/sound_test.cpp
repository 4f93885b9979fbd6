// The sound ring (polled buffers, drop rather than wait) on a fake device,
// and the WAV dump, valid from its creation to its completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/sound.h"
#include "tests/host/host_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;

static int32_t open_result;
static int32_t opens;
static bool playing[sound_buffer_count];
static std::vector<std::string> queued;   // "index:first left sample:frames"

static int32_t fake_open(int32_t rate, int32_t buffers) {
    opens++;
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(buffers, 12);
    return open_result;
}
static int32_t fake_done(int32_t index) { return playing[index] ? 0 : 1; }
static void fake_queue(int32_t index, const int16_t* frames, int32_t count) {
    EXPECT_EQ(frames, sound_blocks[index]);
    playing[index] = true;
    queued.push_back(std::to_string(index) + ":" + std::to_string(frames[0]) + ":" + std::to_string(count));
}

// Frames whose left sample is their number and right sample its negation.
static std::vector<int16_t> frames_from(int first, int count) {
    std::vector<int16_t> f;
    for (int i = 0; i < count; i++) {
        f.push_back(int16_t(first + i));
        f.push_back(int16_t(-(first + i)));
    }
    return f;
}

class Sound : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fresh_folder("sound");
        platform = headless_platform();
        platform.sound_open = fake_open;
        platform.sound_buffer_done = fake_done;
        platform.sound_queue = fake_queue;
        open_result = 0;
        opens = 0;
        for (bool& p : playing) p = false;
        queued.clear();
        sound_device_open = 0;
        host_options.headless = 0;
        host_options.wav_paths.clear();
        if (wav_file) wav_dump_finish();
    }
    void TearDown() override {
        if (wav_file) wav_dump_finish();
        host_options.wav_paths.clear();
        sound_device_open = 0;
        platform = headless_platform();
        fs::remove_all(dir);
    }
    void submit(int first, int count) {
        std::vector<int16_t> f = frames_from(first, count);
        audio_out_submit(f.data(), count);
    }
};

TEST_F(Sound, HeadlessOpensNoDeviceAndAFailedOpenRunsSilent) {
    host_options.headless = 1;
    audio_out_open(44100);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(sound_device_open, 0);
    host_options.headless = 0;
    open_result = -1;
    LogCapture log;
    audio_out_open(44100);
    EXPECT_EQ(log.text(), "waveOutOpen failed; audio disabled\n");
    submit(0, 2000);
    EXPECT_TRUE(queued.empty());
}

TEST_F(Sound, FullBuffersGoToTheDeviceAndPartFilledOnesWait) {
    audio_out_open(44100);
    ASSERT_EQ(sound_device_open, 1);
    submit(0, 100);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(current_fill, 100);
    submit(100, 700);   // fills buffer 0 with 635 of them, 65 stay in buffer 1
    EXPECT_EQ(queued, std::vector<std::string>{"0:0:735"});
    EXPECT_EQ(current_buffer, 1);
    EXPECT_EQ(current_fill, 65);
    EXPECT_EQ(sound_blocks[0][2 * 734], 734);
    EXPECT_EQ(sound_blocks[0][2 * 734 + 1], -734);
    EXPECT_EQ(sound_blocks[1][0], 735);
    submit(800, 1405);   // buffer 1 and 2 complete
    EXPECT_EQ(queued, (std::vector<std::string>{"0:0:735", "1:735:735", "2:1470:735"}));
    EXPECT_EQ(current_buffer, 3);
    EXPECT_EQ(current_fill, 0);
}

TEST_F(Sound, AtMostFourBuffersWaitAndTheRestIsDropped) {
    audio_out_open(44100);
    submit(0, 735 * 4);   // four queued, none done yet
    ASSERT_EQ(queued.size(), 4u);
    submit(5000, 735);   // a new buffer would be the fifth: dropped whole
    EXPECT_EQ(queued.size(), 4u);
    EXPECT_EQ(current_buffer, 4);
    EXPECT_EQ(current_fill, 0);
    playing[0] = false;   // the device finished one
    submit(6000, 800);    // buffer 4 fills and goes; buffer 5 would be the fifth again
    EXPECT_EQ(queued.size(), 5u);
    EXPECT_EQ(queued.back(), "4:6000:735");
    EXPECT_EQ(current_buffer, 5);
    EXPECT_EQ(current_fill, 0);
}

TEST_F(Sound, APartlyFilledBufferKeepsFillingWhileFourWait) {
    audio_out_open(44100);
    submit(0, 735 * 3 + 10);   // three queued, ten frames in buffer 3
    ASSERT_EQ(queued.size(), 3u);
    playing[11] = true;   // still playing from an earlier lap: four wait now
    submit(10000, 725);   // buffer 3 was started, so it still fills and goes
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued.back(), "3:2205:735");
    submit(20000, 100);   // a fresh buffer with four waiting: dropped
    EXPECT_EQ(current_fill, 0);
}

TEST_F(Sound, ABufferTheDeviceStillPlaysIsNotOverwritten) {
    audio_out_open(44100);
    for (int b = 0; b < 12; b++) {
        submit(b * 735, 735);
        playing[b] = false;   // each one finishes at once
    }
    EXPECT_EQ(current_buffer, 0);   // the ring wrapped
    ASSERT_EQ(queued.size(), 12u);
    playing[0] = true;              // but buffer 0 is still playing
    submit(7000, 300);
    EXPECT_EQ(queued.size(), 12u);
    EXPECT_EQ(current_fill, 0);
    EXPECT_EQ(sound_blocks[0][0], 0);   // still the frames it plays
}

static std::vector<uint8_t> header_for(uint32_t frames) {
    std::vector<uint8_t> h;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; i++) h.push_back(uint8_t(t[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) h.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        h.push_back(uint8_t(v));
        h.push_back(uint8_t(v >> 8));
    };
    tag("RIFF");
    u32(frames * 4 + 36);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(176400);
    u16(4);
    u16(16);
    tag("data");
    u32(frames * 4);
    return h;
}

static std::vector<uint8_t> bytes_of(const fs::path& path) {
    std::string s = file_text(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(Sound, TheWavFileIsValidFromCreationToCompletion) {
    fs::path path = dir / "out.wav";
    wav_dump_open(path.string().c_str());
    ASSERT_NE(wav_file, nullptr);
    EXPECT_EQ(bytes_of(path), header_for(0));   // readable before any sound

    host_options.headless = 1;   // no device: the dump still gets everything
    audio_out_open(44100);
    submit(-2, 3);
    std::vector<uint8_t> expected = header_for(3);
    for (int16_t v : {-2, 2, -1, 1, 0, 0}) {
        expected.push_back(uint8_t(uint16_t(v)));
        expected.push_back(uint8_t(uint16_t(v) >> 8));
    }
    EXPECT_EQ(bytes_of(path), expected);   // what a killed run would leave
    submit(300, 2);
    for (int16_t v : {300, -300, 301, -301}) {
        expected.push_back(uint8_t(uint16_t(v)));
        expected.push_back(uint8_t(uint16_t(v) >> 8));
    }
    std::vector<uint8_t> header = header_for(5);
    for (size_t i = 0; i < header.size(); i++) expected[i] = header[i];
    EXPECT_EQ(bytes_of(path), expected);
    EXPECT_EQ(dump_frames, 5);
    wav_dump_finish();
    EXPECT_EQ(wav_file, nullptr);
    EXPECT_EQ(bytes_of(path), expected);
}

TEST_F(Sound, TheDumpHasEveryFrameAlsoThoseTheDeviceDrops) {
    fs::path path = dir / "all.wav";
    wav_dump_open(path.string().c_str());
    audio_out_open(44100);
    for (int i = 0; i < 10; i++) submit(i * 735, 735);   // only four reach the device
    EXPECT_EQ(queued.size(), 4u);
    wav_dump_finish();
    EXPECT_EQ(fs::file_size(path), 44u + 7350u * 4u);
    std::vector<uint8_t> bytes = bytes_of(path);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), header_for(7350));
}

TEST_F(Sound, ADumpThatCannotBeCreatedIsNoDump) {
    wav_dump_open((dir / "missing" / "x.wav").string().c_str());
    EXPECT_EQ(wav_file, nullptr);
    audio_out_open(44100);
    submit(0, 10);
    EXPECT_EQ(dump_frames, 0);
    wav_dump_finish();
}

// The files of "--wav" are created with the sound output, in the order
// given, and the last one gets the sound.
TEST_F(Sound, TheWavFilesAreCreatedWhenTheSoundOutputOpens) {
    fs::path first = dir / "first.wav", second = dir / "second.wav";
    std::string first_name = first.string(), second_name = second.string();
    host_options.wav_paths = {first_name.c_str(), second_name.c_str()};
    host_options.headless = 1;
    EXPECT_FALSE(fs::exists(first));
    audio_out_open(44100);
    EXPECT_EQ(bytes_of(first), header_for(0));
    submit(0, 3);
    wav_dump_finish();
    EXPECT_EQ(fs::file_size(first), 44u);
    EXPECT_EQ(fs::file_size(second), 44u + 3u * 4u);
}

// A WAV file that cannot be created ends the run with a message that names
// it and says why, and status 1, before the sound device is opened.
TEST_F(Sound, AWavFileThatCannotBeCreatedEndsTheRunWithAMessage) {
    platform.exit_process = throw_exit;
    fs::create_directories(dir / "folder");
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {(dir / "missing" / "x.wav").string(), "No such file or directory"},
        {(dir / "folder").string(), ""},   // the system's words for a folder differ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host_options.wav_paths = {c.path.c_str()};
        opens = 0;
        LogCapture log;
        EXPECT_EQ(exit_status_of([] { audio_out_open(44100); }), 1);
        EXPECT_EQ(log.text().rfind("--wav " + c.path + ": the WAV file cannot be written (" + c.why, 0), 0u)
            << log.text();
        EXPECT_EQ(opens, 0);
        EXPECT_EQ(wav_file, nullptr);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(Sound, TheDumpStopsWhereTheHeaderCannotCountFurther) {
    fs::path path = dir / "long.wav";
    wav_dump_open(path.string().c_str());
    dump_frames = wav_frame_limit - 2;   // as if six hours and more had been written
    submit(0, 5);
    EXPECT_EQ(dump_frames, wav_frame_limit);
    submit(0, 5);
    EXPECT_EQ(dump_frames, wav_frame_limit);
    wav_dump_finish();
    EXPECT_EQ(fs::file_size(path), 44u + 2u * 4u);
    std::vector<uint8_t> bytes = bytes_of(path);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), header_for(uint32_t(wav_frame_limit)));
}
