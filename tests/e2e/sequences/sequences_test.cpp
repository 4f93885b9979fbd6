// The presentation sequences end to end, headless and native, on a builder
// disc with the synthetic cdi_vorn, the synthetic cdi_bumper with its
// parameter module and intro file, the two module files prepare_mod_dir
// loads, voice-over 26 in the data file and a sparse picture file (slots 51,
// 52, 54, 59, 60 and 61 at 1,500 (n - 1) sectors). The real start-up reaches
// this program's main, which runs the real pre_bumper_video_init,
// play_bumper (the intro as a child), post_bumper_video_init, play_title,
// play_background_animation (0) and roll_credits with its notice picture.
// Every field the program presents is taken as it goes to the host: each
// plane's shown page, its display start and ICF, plane B's line window and
// the sound attenuation; these are checked against this test's model of the
// sequences, and the title's sound in the "--wav" dump against the
// reference decode of the sectors this test authored. A second run presses a
// button in the title's animation and in the background animation; a third
// plays credits of more pictures than the ring of picture places holds.
//
// This test program registers its own routine at the entry of main.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/main_sequence.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/sequences/bumper_launch.h"
#include "game/sequences/presentation.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/present.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/cdi/adpcm_reference.h"
#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the authored disc --------------------------------------------------------------

constexpr uint32_t form1_bytes = 2048, form2_bytes = 2324, group_bytes = 128, groups_per_sector = 18;
using Group = std::vector<uint8_t>;
using Sector = std::vector<Group>;

// A title sound sector: both channels, every unit, the nibbles from the
// builder's pattern.
Sector title_sound(uint32_t seed) {
    Sector s;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group(group_bytes, 0);
        for (uint32_t i = 0; i < 16; i++) group[i] = i % 2 ? 0x03 : 0x02;
        for (uint32_t row = 0; row < 28; row++)
            for (uint32_t k = 0; k < 4; k++) {
                const uint8_t p = discbuild_pattern_byte(seed, g * 112 + row * 4 + k);
                uint32_t a = 1 + (p & 0x0F) % 7, b = 1 + (p >> 4) % 7;
                group[16 + 4 * row + k] = uint8_t(a | b << 4);
            }
        s.push_back(group);
    }
    return s;
}

std::string sound_bytes(const Sector& s) {
    std::string bytes;
    for (const Group& g : s) bytes.append(g.begin(), g.end());
    bytes.resize(form2_bytes, '\0');
    return bytes;
}

// The picture file is the level library's (level_disc::picture_file_description):
// in slot 52 record 1 plays on past plane B's fade-in; record 2 has a lead
// longer than plane B's fade-out, then the animation's four frames (seven
// data sectors each, channel 1); records 3 and 4 are sound. Sound sectors
// (channel 0) come every fourth sector at most, filler on channel 7, which
// the play passes over: each record ends on a sector of its channels. Slot
// 54 has twelve records of two frames each; slot 59 the ten menu backgrounds
// at their places in 21 sectors; the credits in slot 61 record 1 the
// palette, record 2 picture place 0, then 17 records of filler with two
// picture sectors each.
using level_disc::rgb_palette;
using level_disc::title_frames;
constexpr uint8_t stereo_coding = level_disc::title_sound_coding;
constexpr uint32_t menu_records = level_disc::menu_animation_records,
                   frames_per_menu_record = level_disc::menu_animation_frames;

struct Disc {
    std::string description;
    std::vector<Sector> title_sounds;   // in disc order
};

Disc build_description(const fs::path& dir, const BumperIntroPlan& intro, bool credits_past_the_ring) {
    Disc disc;
    int files = 0;
    auto blob = [&](const std::string& bytes) {
        std::string name = "blob" + std::to_string(files++) + ".bin";
        write_file(dir / name, bytes);
        return name;
    };
    std::string& d = disc.description;
    d = "file cdi_vorn\n  vorn\nend\nfile cdi_bumper\n  bumper\nend\n" + bumper_intro_description(intro, "intro_");
    write_file(dir / "preload.bin", std::string(16, '\x5A'));
    for (const char* name : vorn_preload_module_names)
        d += std::string("file ") + name + "\n  module " + name + " preload.bin type 4\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n  record 1 ch 0 sm data\n";
    d += "  goto 14261\n  record 1 ch 10 sm audio+form2+rt ci 4\nend\n";
    d += level_disc::picture_file_description({blob, [&] {
        const Sector s = title_sound(uint32_t(disc.title_sounds.size()) + 3);
        disc.title_sounds.push_back(s);
        return blob(sound_bytes(s));
    }, "", credits_past_the_ring});
    return disc;
}

// ---- what the program showed --------------------------------------------------------

enum Phase : int { before = 0, title = 1, animation = 2, credits = 3, after = 4 };

struct Field {
    uint64_t number;   // input polls before the field: the script's count
    int phase;
    int32_t page_A, page_B;     // the LCT that plane A's (B's) head continues into
    uint32_t start_A, start_B;  // column 0 of the page's line 0
    uint32_t icf_A, icf_B;      // the page's ICF at line 0
    int32_t window;             // the first line-table entry of plane B's window (credits), or -1
    uint32_t attenuation;     // the game's last sound level
    uint32_t middle;          // the frame's pixel in the middle of the screen
};

struct Observed {
    int main_calls = 0;
    std::vector<Field> fields;
    uint32_t bumper_result = 0xFFFFFFFF;
    std::vector<uint32_t> bumper_record, bumper_expected;   // bytes 0 to 39 and the game's values
    std::string bumper_device, video_device;
    uint32_t tall = 0xFFFFFFFF;
    uint32_t A_head = 0, B_head = 0;
    uint32_t plane_A_buf0 = 0, plane_A_buf1 = 0, plane_B_buf0 = 0, plane_B_buf2 = 0;
    uint32_t fct_A = 0, fct_B = 0;
    std::vector<uint8_t> save_before, save_after;
    uint8_t demo_interrupted = 0xFF;
    Field after_animation{};   // the display as the menu's animation left it
    std::vector<uint32_t> line_table;   // after the credits
    std::vector<uint32_t> fct_A_after_title, fct_B_after_title, icf_A_after_title, fct_B_after_credits;
    int64_t t_title = 0, t_title_end = 0;
    bool stop_after_animation = false;
};
Observed seen;

void (*host_present)() = nullptr;

uint32_t row_entry(uint32_t lct, uint32_t row, uint32_t column) {
    if (lct < 1 || lct >= uint32_t(lct_capacity) || !lct_table[lct].active) return 0;
    size_t at = size_t(row) * 8 + column;
    return at < lct_table[lct].entries.size() ? lct_table[lct].entries[at] : 0;
}

int32_t linked_page(uint32_t head) {
    uint32_t jump = row_entry(head, 1, 7);
    return jump >> 28 == 2 ? int32_t(jump >> 12 & 0xFFF) : -1;
}

int current_phase = before;

// Plane B's window during the credits: the start s whose 240 table entries
// the page shows, or -1.
int32_t credits_window(int32_t page) {
    if (seen.plane_A_buf1 == 0 || page < 0) return -1;
    for (uint32_t s = 0; s < 720; s++) {
        bool same = true;
        for (uint32_t r = 0; r < 240 && same; r++)
            same = row_entry(uint32_t(page), r, 0) == guest_read32(seen.plane_A_buf1 + 4 * (s + r));
        if (same) return int32_t(s);
    }
    return -1;
}

Field snapshot() {
    Field f{poll_count, current_phase, -1, -1, 0, 0, 0, 0, -1, 0,
            frame_buffer[size_t(frame_height / 2) * frame_width + frame_width / 2]};
    if (seen.A_head != 0) {
        f.attenuation = attenuation_level;
        f.page_A = linked_page(seen.A_head);
        f.page_B = linked_page(seen.B_head);
        f.start_A = row_entry(uint32_t(f.page_A), 0, 0);
        f.start_B = row_entry(uint32_t(f.page_B), 0, 0);
        f.icf_A = row_entry(uint32_t(f.page_A), 0, 1) & 63;
        f.icf_B = row_entry(uint32_t(f.page_B), 0, 1) & 63;
        if (current_phase == credits) f.window = credits_window(f.page_B);
    }
    return f;
}

void present_and_take() {
    host_present();
    seen.fields.push_back(snapshot());
}

std::vector<uint8_t> guest_bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = guest_read8(at + i);
    return out;
}

constexpr uint32_t save_area_bytes = 114688;

}  // namespace

// ---- main -------------------------------------------------------------------------------

ROUTINE_DECL(sequences_main, game_main_at);

ROUTINE(sequences_main)
    COUNT(1);
    seen.main_calls++;
    host_present = host_services.present_field;
    host_services.present_field = present_and_take;
    host_services.field_pixels_wanted = default_host_services().field_pixels_wanted;   // every field is read
    push32(uint32_t(jt_signal_handler.address()));
    CALL(lib_intercept);
    A7 += 4;
    // The sound device as the game's main opens it.
    push_args({csd_audio_type, 1});
    CALL(csd_devname);
    A7 += 8;
    A2 = D0;
    push_args({A2, 2});
    CALL(lib_open);
    A7 += 8;
    audio_path = D0;
    push_args({A2});
    CALL(lib_free);
    A7 += 4;
    push_args({0});
    CALL(sattenuation);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(play_bumper);
    {
        ModuleEntry* params = find_module(vorn_bumper_params_name);
        if (params) {
            uint32_t record = params->address + guest_read32(params->address + module_exec_offset);
            seen.bumper_result = guest_read32(record + bumper_params::result);
            for (uint32_t i = 0; i < 10; i++) seen.bumper_record.push_back(guest_read32(record + 4 * i));
            for (uint32_t i = 0; guest_read8(record + bumper_params::video_device + i) != 0 && i < 12; i++)
                seen.bumper_device += char(guest_read8(record + bumper_params::video_device + i));
        }
        seen.bumper_expected = {fct_A, fct_B, lct_A0, lct_B0, 480, tall_display, play_pcb, 0, plane_A_buf0, plane_B_buf0};
        for (uint32_t i = 0; guest_read8(video_device_name + i) != 0 && i < 12; i++)
            seen.video_device += char(guest_read8(video_device_name + i));
    }
    CALL(post_bumper_video_init);
    rtr_retry_count = 0;
    CALL(open_rtrs);
    seen.tall = tall_display;
    seen.A_head = lct_A_head;
    seen.B_head = lct_B_head;
    seen.plane_A_buf0 = plane_A_buf0;
    seen.plane_B_buf0 = plane_B_buf0;
    seen.plane_B_buf2 = plane_B_buf2;
    seen.fct_A = fct_A;
    seen.fct_B = fct_B;

    current_phase = title;
    seen.t_title = audio_time_now();
    CALL(play_title);
    seen.t_title_end = audio_time_now();
    if (seen.fct_A < uint32_t(fct_capacity)) seen.fct_A_after_title = fct_table[seen.fct_A].entries;
    if (seen.fct_B < uint32_t(fct_capacity)) seen.fct_B_after_title = fct_table[seen.fct_B].entries;
    seen.icf_A_after_title = {row_entry(lct_A0, 0, 1), row_entry(lct_A1, 0, 1)};

    // The main menu's animation over a save area of known bytes.
    current_phase = animation;
    for (uint32_t i = 0; i < save_area_bytes; i++) guest_write8(plane_B_buf2 + i, uint8_t(i * 13 + i / 251));
    seen.save_before = guest_bytes(plane_B_buf2, save_area_bytes);
    demo_interrupted = 0;
    push32(0);
    CALL(play_background_animation);
    A7 += 4;
    seen.save_after = guest_bytes(plane_B_buf2, save_area_bytes);
    seen.demo_interrupted = uint8_t(demo_interrupted);
    seen.after_animation = snapshot();
    if (seen.stop_after_animation) goto done;

    current_phase = credits;
    seen.plane_A_buf1 = plane_A_buf1;
    CALL(roll_credits);
    for (uint32_t i = 0; i < 960; i++) seen.line_table.push_back(guest_read32(plane_A_buf1 + 4 * i));
    if (seen.fct_B < uint32_t(fct_capacity)) seen.fct_B_after_credits = fct_table[seen.fct_B].entries;
  done:
    current_phase = after;
    host_services.present_field = host_present;
    D0 = 0;
    RTS();
END_DOUBLE(sequences_main)

namespace {

// ---- running the program ----------------------------------------------------------------

struct RunResult {
    int status = -1;
    std::string log;
    std::vector<Sector> title_sounds;
    std::string wav;
};

RunResult run_sequences(const char* tag, const std::string& script, bool stop_after_animation,
                        bool credits_past_the_ring = false) {
    RunResult out;
    fs::path dir = fresh_folder(tag);
    fs::path program = dir / "program";
    fs::create_directories(program);
    BumperIntroPlan intro;
    intro.tail_sectors = 20;
    EXPECT_TRUE(write_bumper_intro_files(intro, native(dir), "intro_"));
    Disc disc = build_description(dir, intro, credits_past_the_ring);
    out.title_sounds = disc.title_sounds;
    std::string bin = native(dir / "sequences.bin"), error;
    EXPECT_TRUE(discbuild_write(disc.description, native(dir), bin, native(dir / "sequences.cue"), &error)) << error;
    seen = Observed{};
    seen.stop_after_animation = stop_after_animation;
    current_phase = before;
    withdraw_routine(game_main);   // this program serves main itself
    std::string wav_path = native(dir / "sound.wav");
    std::vector<std::string> words = {"--headless", "--wav", wav_path, bin};
    if (!script.empty()) words.insert(words.begin() + 1, {"--script", script});
    ProgramRun run = run_installed_program(program, words);
    out.status = run.status;
    out.log = run.log;
    out.wav = file_text(wav_path);
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return out;
}

std::vector<Field> fields_of(int phase) {
    std::vector<Field> out;
    for (const Field& f : seen.fields)
        if (f.phase == phase) out.push_back(f);
    return out;
}

// The (icf_A, icf_B) of each field.
std::vector<std::pair<uint32_t, uint32_t>> levels(const std::vector<Field>& fields) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Field& f : fields) out.push_back({f.icf_A, f.icf_B});
    return out;
}

// Where `part` starts in `whole`, or -1.
template <typename T>
int64_t find_run(const std::vector<T>& whole, const std::vector<T>& part, size_t from = 0) {
    if (part.size() > whole.size()) return -1;
    for (size_t i = from; i + part.size() <= whole.size(); i++)
        if (std::equal(part.begin(), part.end(), whole.begin() + int64_t(i))) return int64_t(i);
    return -1;
}

template <typename T, typename Key>
std::vector<T> collapsed(const std::vector<Field>& fields, Key key) {
    std::vector<T> out;
    for (const Field& f : fields) {
        T v = key(f);
        if (out.empty() || out.back() != v) out.push_back(v);
    }
    return out;
}

struct Frame {
    int left, right;
    bool operator==(const Frame& o) const { return left == o.left && right == o.right; }
};

std::vector<Frame> wav_frames(const std::string& bytes) {
    std::vector<Frame> frames;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return frames;
    for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
        auto sample = [&](size_t at) { return int(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8))); };
        frames.push_back({sample(i), sample(i + 2)});
    }
    return frames;
}

uint32_t display_start_of(uint32_t address) { return display_start(address); }

// Colour c of an RGB palette as install_palette loads it, and its FCT entry.
uint32_t colour_load(const std::string& rgb, uint32_t c) {
    return 0x80000000u + (c % 64 << 24) + (uint32_t(uint8_t(rgb[3 * c])) << 16) +
           (uint32_t(uint8_t(rgb[3 * c + 1])) << 8) + uint8_t(rgb[3 * c + 2]);
}
uint32_t colour_entry(uint32_t c) { return c < 64 ? 13 + c : 78 + c - 64; }

// ---- the second run: a press in the title's animation and in the menu's ---------------

// Button 1 in the title's animation (after its second frame, field 221 of
// the first run) and in the menu's animation (after its first backgrounds).
constexpr uint64_t title_press = 224, menu_press = 300, press_polls = 4;

TEST(SequencesWithPresses, APressInTheTitlesAnimationRestoresAndOneInTheMenuAnimationIsReported) {
    const std::string script = std::to_string(title_press) + ":1:" + std::to_string(press_polls) + "," +
                               std::to_string(menu_press) + ":1:" + std::to_string(press_polls);
    RunResult r = run_sequences("sequences_presses", script, true);
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(seen.main_calls, 1) << r.log;
    std::vector<Field> t = fields_of(title), a = fields_of(animation);
    ASSERT_FALSE(t.empty());
    ASSERT_FALSE(a.empty());
    auto field = [](uint64_t n) -> const Field* {
        for (const Field& f : seen.fields)
            if (f.number == n) return &f;
        return nullptr;
    };
    ASSERT_NE(field(title_press), nullptr);
    ASSERT_NE(field(menu_press), nullptr);
    ASSERT_EQ(field(title_press)->phase, title) << "the first press falls in the title";
    ASSERT_EQ(field(menu_press)->phase, animation) << "the second in the menu's animation";

    // The title: a frame of the ring on plane A at 53 when the press came;
    // plane A black from the field after the press, the picture play
    // aborted and the sound silenced; plane B's second picture never shown;
    // the restore on return.
    const Field* pressed = field(title_press);
    EXPECT_EQ(pressed->icf_A, 53u);
    EXPECT_GE(pressed->start_A, display_start_of(seen.plane_A_buf0));
    EXPECT_LT(pressed->start_A, display_start_of(seen.plane_A_buf0 + ring_bytes));
    for (const Field& f : t) {
        EXPECT_NE(f.start_B, display_start_of(seen.plane_B_buf0 + 6972)) << "field " << f.number;
        if (f.number > title_press + press_polls) {
            EXPECT_EQ(f.icf_A, 0u) << "field " << f.number;
        }
    }
    EXPECT_EQ(t.back().attenuation, 255u);
    EXPECT_LE(t.back().number, title_press + press_polls + 4) << "the restore follows the release";
    ASSERT_GT(seen.fct_A_after_title.size(), 5u);
    EXPECT_EQ(seen.fct_A_after_title[1], 0xC1800801u);
    EXPECT_EQ(seen.icf_A_after_title, (std::vector<uint32_t>{icf_A_instruction | 63, icf_A_instruction | 63}));

    // The menu's animation: the press ends it and is reported; the routine
    // returns after the release, fewer than ten backgrounds shown, the save
    // area back, and plane B faded up on the map.
    EXPECT_EQ(seen.demo_interrupted, 1);
    EXPECT_GT(a.back().number, menu_press + press_polls - 1);
    std::vector<uint32_t> bg;
    for (uint32_t i = 0; i < 10; i++) bg.push_back(display_start_of(seen.plane_B_buf2 + form1_bytes * vorn_menu_background_offsets[i]));
    std::vector<uint32_t> shown;
    for (const Field& f : a)
        if (f.icf_B == 63 && std::find(bg.begin(), bg.end(), f.start_B) != bg.end() &&
            (shown.empty() || shown.back() != f.start_B))
            shown.push_back(f.start_B);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 10u);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), bg.begin())) << "backgrounds from the first, in order";
    EXPECT_TRUE(seen.save_after == seen.save_before) << "the save area restored byte for byte";
    const Field& left = seen.after_animation;
    const uint32_t map_start = display_start_of(seen.plane_B_buf0);
    EXPECT_GE(left.start_B, map_start) << "the map on plane B";
    EXPECT_LT(left.start_B, map_start + 0x80000u);
    EXPECT_EQ(left.icf_B, 63u);
    EXPECT_EQ(left.icf_A, 63u);
}

// ---- the first run: no input ----------------------------------------------------------

class Sequences : public ::testing::Test {
  protected:
    // The program runs once, in the first test's set-up, for all of them.
    static void TearDownTestSuite() { seen = Observed{}; }
    void SetUp() override {
        if (!ran) {
            ran = true;
            run = run_sequences("sequences", "", false);
        }
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.main_calls, 1) << run.log;
        ASSERT_EQ(seen.tall, 0u);
    }
    static inline RunResult run;
    static inline bool ran = false;
};

TEST_F(Sequences, TheIntroRunsAsAChildOnTheGamesDisplayAndEndsWithResultZero) {
    EXPECT_NE(run.log.find("F$Load 'pre_mod_1'"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("F$Load 'pre_mod_2'"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("F$Link 'bmp_params'"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("F$Fork 'cdi_bumper' -> pid 2"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("child pid 2 exited (0)"), std::string::npos) << run.log;
    EXPECT_EQ(seen.bumper_result, 0u);
    // The record as play_bumper filled it from the game's display and play structures.
    EXPECT_EQ(seen.bumper_record, seen.bumper_expected);
    EXPECT_FALSE(seen.video_device.empty());
    EXPECT_EQ(seen.bumper_device, seen.video_device);
    EXPECT_NE(run.log.find("I$Open '" + seen.video_device + "' mode 3"), std::string::npos) << "the intro opened it";
}

TEST_F(Sequences, TheTitleFadesItsPlanesInTheirFieldsShowsTheRingInOrderAndHolds120Fields) {
    std::vector<Field> t = fields_of(title);
    ASSERT_GT(t.size(), 400u);
    std::vector<std::pair<uint32_t, uint32_t>> l = levels(t);
    // Plane B fades in 0 to 53, one level a field, with plane A at 53.
    std::vector<uint32_t> b_levels;
    for (const Field& f : t) b_levels.push_back(f.icf_B);
    std::vector<uint32_t> up, down;
    for (uint32_t k = 0; k <= 53; k++) up.push_back(k), down.push_back(53 - k);
    int64_t fade_in = find_run(b_levels, up);
    ASSERT_GE(fade_in, 0) << "plane B 0 to 53";
    int64_t fade_out = find_run(b_levels, down, size_t(fade_in) + 54);
    ASSERT_GT(fade_out, fade_in) << "plane B 53 to 0";
    // The cross-fade back: plane A 0 to 53 against plane B 53 to 0 over 54
    // fields, then the hold at (53, 0), then plane A 53 to 0.
    std::vector<std::pair<uint32_t, uint32_t>> back;
    for (uint32_t k = 0; k <= 53; k++) back.push_back({k, 53 - k});
    int64_t cross = find_run(l, back);
    ASSERT_GT(cross, fade_out) << "the cross-fade back";
    size_t at = size_t(cross) + 54;
    size_t held = 0;
    while (at + held < l.size() && l[at + held] == std::make_pair(53u, 0u)) held++;
    // The 120 fields of the hold, and the first field of the fade-out, which
    // sets 53 again.
    EXPECT_EQ(held, 121u);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t k = 52; k + 1 > 0; k--) out.push_back({k, 0});
    EXPECT_EQ(find_run(l, out, at + held), int64_t(at + held)) << "plane A 52 to 0 right after the hold";

    // The ring: the frames plane A shows are the lists 0, 1, 2, 0 in turn,
    // each in the page the flip chose.
    std::vector<uint32_t> starts;
    for (size_t i = size_t(fade_out); i < size_t(cross); i++) {
        uint32_t s = t[i].start_A;
        if (s >= display_start_of(seen.plane_A_buf0) && s < display_start_of(seen.plane_A_buf0 + ring_bytes) &&
            (starts.empty() || starts.back() != s))
            starts.push_back(s);
    }
    std::vector<uint32_t> ring;
    for (uint32_t f = 0; f < title_frames; f++) ring.push_back(display_start_of(seen.plane_A_buf0 + ring_list_bytes * (f % 3)));
    EXPECT_EQ(starts, ring);
    // Plane B's second picture during the cross-fades, and the title's
    // transparency word left for the game.
    bool second = false;
    for (const Field& f : t) second = second || f.start_B == display_start_of(seen.plane_B_buf0 + 6972);
    EXPECT_TRUE(second);
    ASSERT_GT(seen.fct_A_after_title.size(), 5u);
    EXPECT_EQ(seen.fct_A_after_title[1], 0xC1800801u);
    EXPECT_EQ(seen.icf_A_after_title, (std::vector<uint32_t>{icf_A_instruction | 63, icf_A_instruction | 63}));
    // The last palettes installed: plane A's picture's (slot 51, channel 1)
    // and plane B's second picture's (at byte 2,052 of channel 0's data).
    ASSERT_GE(seen.fct_B_after_title.size(), 142u);
    ASSERT_GE(seen.fct_A_after_title.size(), 142u);
    for (uint32_t c = 0; c < 128; c++) {
        EXPECT_EQ(seen.fct_A_after_title[colour_entry(c)], colour_load(rgb_palette(3), c)) << "colour " << c;
        EXPECT_EQ(seen.fct_B_after_title[colour_entry(c)], colour_load(rgb_palette(2), c)) << "colour " << c;
    }
    EXPECT_EQ(seen.fct_B_after_title[6], fct_B_clut7_instruction);
}

TEST_F(Sequences, TheTitlesSoundIsTheAuthoredSoundInOrder) {
    std::vector<Frame> wav = wav_frames(run.wav);
    // Nothing sounds before the title: the dump is silent up to its first sound.
    int64_t first = 0;
    while (size_t(first) < wav.size() && wav[size_t(first)] == Frame{0, 0}) first++;
    const int64_t span = seen.t_title_end - seen.t_title;
    ASSERT_GT(span, 0);
    ASSERT_GE(int64_t(wav.size()), first + span);
    std::vector<Frame> stream;
    {
        ref::Stream resampler;
        ref::State state;
        for (const Sector& s : run.title_sounds) {
            std::vector<int> l, r;
            for (const Group& g : s) ref::decode_group(g.data(), stereo_coding, state, l, r);
            std::vector<int16_t> o;
            ref::resample_stream(l, r, stereo_coding, resampler, o);
            for (size_t i = 0; i + 1 < o.size(); i += 2) stream.push_back({o[i], o[i + 1]});
        }
    }
    // sattenuation (0) sends both inputs to both outputs at full level.
    auto heard = [&](size_t k) {
        const int sum = std::clamp(stream[k].left + stream[k].right, -32768, 32767);
        return Frame{sum, sum};
    };
    // The stream in order, every frame; where the sound ran dry the dump is silent.
    size_t next = 0;
    while (next < stream.size() && heard(next) == Frame{0, 0}) next++;
    for (int64_t t = first; t < first + span && next < stream.size(); t++) {
        if (wav[size_t(t)] == heard(next)) {
            next++;
            continue;
        }
        if (wav[size_t(t)] == Frame{0, 0}) continue;
        ADD_FAILURE() << "title frame " << t << " is not stream frame " << next;
        break;
    }
    EXPECT_EQ(next, stream.size()) << "the whole title sound is heard";
}

TEST_F(Sequences, TheMenuAnimationShowsItsBackgroundsTwoFramesAfterEachRecordEndAndRestoresTheSaveArea) {
    std::vector<Field> a = fields_of(animation);
    ASSERT_FALSE(a.empty());
    std::vector<uint32_t> bg;
    for (uint32_t i = 0; i < 10; i++) bg.push_back(display_start_of(seen.plane_B_buf2 + form1_bytes * vorn_menu_background_offsets[i]));
    // The frame count and the background of each field from the first frame on.
    uint32_t frames = 0, last_A = 0;
    std::vector<int> first_frame_of_background(10, -1);
    std::vector<uint32_t> shown;
    for (const Field& f : a) {
        bool ring = f.start_A >= display_start_of(seen.plane_A_buf0) &&
                    f.start_A < display_start_of(seen.plane_A_buf0 + ring_bytes);
        if (ring && f.start_A != last_A && f.icf_A == 63) {
            frames++;
            last_A = f.start_A;
        }
        for (uint32_t i = 0; i < 10; i++)
            if (f.start_B == bg[i] && f.icf_B == 63 && first_frame_of_background[i] < 0) first_frame_of_background[i] = int(frames);
        if (shown.empty() || shown.back() != f.start_B) shown.push_back(f.start_B);
    }
    // Background 0 from the first frame, background k with frame 2k + 2,
    // the second frame after record k ended.
    EXPECT_EQ(first_frame_of_background[0], 1);
    for (uint32_t k = 1; k < 10; k++) EXPECT_EQ(first_frame_of_background[k], int(2 * k + 2)) << "background " << k;
    std::vector<uint32_t> order;
    for (uint32_t s : shown)
        if (std::find(bg.begin(), bg.end(), s) != bg.end()) order.push_back(s);
    EXPECT_EQ(order, bg) << "each background once, in table order";
    // The map follows background 9 and stays; the frames go on to the end.
    EXPECT_EQ(frames, menu_records * frames_per_menu_record);
    EXPECT_EQ(std::find(bg.begin(), bg.end(), a.back().start_B), bg.end());
    const uint32_t map_start = display_start_of(seen.plane_B_buf0);
    EXPECT_GE(seen.after_animation.start_B, map_start) << "the map on plane B";
    EXPECT_LT(seen.after_animation.start_B, map_start + 0x80000u);
    EXPECT_EQ(seen.demo_interrupted, 0);
    EXPECT_TRUE(seen.save_after == seen.save_before) << "the save area restored byte for byte";
}

TEST_F(Sequences, TheCreditsScrollOneLineAFieldFadeOutAndShowTheNoticeFor160Reads) {
    // The line table: four sections over the picture places, B + 384 at each head.
    const uint32_t B = seen.plane_B_buf0;
    ASSERT_EQ(seen.line_table.size(), 960u);
    for (uint32_t k = 0; k < 4; k++)
        for (uint32_t i = 0; i < 240; i++) {
            uint32_t place = k == 3 ? 0 : 92960 * k;
            uint32_t expected = display_start_of(i == 0 ? B + 384 : B + place + 384 * i);
            ASSERT_EQ(seen.line_table[240 * k + i], expected) << "entry " << 240 * k + i;
        }
    std::vector<Field> c = fields_of(credits);
    ASSERT_FALSE(c.empty());
    // One window a field: 0, 1, 2, ... while the stream plays.
    std::vector<int32_t> windows;
    size_t first = c.size();
    for (size_t i = 0; i < c.size(); i++)
        if (c[i].window >= 0 && c[i].icf_B == 63) {
            if (first == c.size()) first = i;
            windows.push_back(c[i].window);
        }
    ASSERT_GT(windows.size(), 100u);
    EXPECT_EQ(windows[0], 0);
    size_t steps = 0;
    while (first + 1 < c.size() && c[first + 1].window == 0) first++;
    for (size_t i = first; i + 1 < c.size() && c[i + 1].window == c[i].window + 1 && c[i + 1].icf_B == 63; i++) steps++;
    EXPECT_GT(steps, 150u) << "the window moves one line each field";
    // The fade-out, one pass a field: ICF 63, 61 ... 3 with the attenuation
    // 0, 8 ... 240 shown; the last pass's ICF 1 and attenuation 248 give way
    // to 0 and 255 before the next field.
    std::vector<uint32_t> att = collapsed<uint32_t>(c, [](const Field& f) { return f.attenuation; });
    std::vector<uint32_t> expected_att;
    for (uint32_t k = 0; k < 62; k += 2) expected_att.push_back(4 * k);
    expected_att.push_back(255);
    EXPECT_GE(find_run(att, expected_att), 0) << ::testing::PrintToString(att);
    std::vector<uint32_t> icf = collapsed<uint32_t>(c, [](const Field& f) { return f.icf_B; });
    std::vector<uint32_t> expected_icf;
    for (uint32_t k = 0; k < 62; k += 2) expected_icf.push_back(63 - k);
    expected_icf.push_back(0);
    int64_t fade = find_run(icf, expected_icf);
    ASSERT_GE(fade, 0) << ::testing::PrintToString(icf);
    // The notice: plane B at 63 for 160 reads of three fields, then its fade.
    size_t i = 0, notice = 0;
    for (; i < c.size() && !(c[i].attenuation == 255 && c[i].icf_B == 0); i++) {}
    for (; i < c.size() && c[i].icf_B != 63; i++) {}
    for (; i < c.size() && c[i].icf_B == 63; i++) notice++;
    EXPECT_EQ(notice, 480u);
    size_t closing = 0;
    for (; i < c.size(); i++) closing++;
    EXPECT_GE(closing, 30u) << "ten reads of three fields after the fade";
    // Plane B in the notice picture's colours (slot 61's data sector).
    ASSERT_GE(seen.fct_B_after_credits.size(), 142u);
    for (uint32_t k = 0; k < 128; k++)
        EXPECT_EQ(seen.fct_B_after_credits[colour_entry(k)], colour_load(rgb_palette(5), k)) << "colour " << k;
}

// ---- a third run: credits with more pictures than the ring holds ---------------------

// Four pictures of one colour each come one after another into the ring of
// three places; the list's count reset at step 250 puts the fourth into
// place 0 again, where the window reaches from step 481 on. While the window
// moves, the middle line of the screen shows each picture in turn (runs of
// one field are the section heads, which show line 1 of place 0).
TEST(SequencesLongCredits, CreditsLongerThanThePictureRingShowEveryPictureInTurn) {
    RunResult r = run_sequences("sequences_long_credits", "", false, true);
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<Field> c = fields_of(credits);
    std::vector<std::pair<uint32_t, size_t>> runs;   // colour, fields
    for (const Field& f : c) {
        if (f.window <= 0 || f.icf_B != 63) continue;   // while the window moves
        if (!runs.empty() && runs.back().first == f.middle)
            runs.back().second++;
        else
            runs.push_back({f.middle, 1});
    }
    std::vector<uint32_t> shown;
    for (const auto& run : runs)
        if (run.second > 1 && (shown.empty() || shown.back() != run.first)) shown.push_back(run.first);
    ASSERT_EQ(shown.size(), size_t(level_disc::credits_pictures_past_the_ring)) << ::testing::PrintToString(shown);
    for (size_t i = 0; i < shown.size(); i++)
        for (size_t j = 0; j < i; j++) EXPECT_NE(shown[i], shown[j]) << "picture " << i << " shows picture " << j;
    EXPECT_GT(runs.back().second, 30u) << "the last picture holds while the last record plays";
}

}  // namespace
