// Damaged copies of the synthetic game disc end to end: the released
// program's routines, nothing of this program registered, headless and
// native. Each case writes the disc, damages its image the way a player's
// copy can be damaged, plays it and reads the frame dumps and the log:
//  - the data file's name changed in its directory record: the data file
//    does not open, the effects' play is refused and so are the plays after
//    the two reopens; the clean-disc screen shows its sign, and with no game
//    started the program ends with status 0;
//  - the image cut inside the data file: the effects' record lies past the
//    end and reads as zeros, the play runs off the end of its file, the
//    reopens find no file; the same clean-disc screen and end;
//  - the image cut at half its size, inside the picture file: the menu's
//    backgrounds lie past the end; no error path of the game applies (their
//    wait ends only on a play flag), so the log names the routine whose play
//    cannot end, and the program runs to its field limit.
//  - playfield 5's record ended by an end-of-file sector before its last
//    record: each attempt of the load fails, the third during a game gives
//    the disc up: the clean-disc screen, then the main menu, the load marked
//    given up and no game in progress.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "host/present.h"
#include "runtime/cdi/video.h"
#include "tests/e2e/game/game_disc.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"

using namespace host_test;

namespace {

constexpr uint64_t raw_sector = 2352;
// The data file's directory record: the first letter of its name.
constexpr uint64_t data_name_at = 19 * raw_sector + 407;
// The data file's first sector in the image and the effects' record in it.
constexpr uint64_t data_file_lsn = 405, effects_sector = 14678;

struct Outcome {
    int status = -1;
    std::string log;
    std::vector<std::vector<uint32_t>> dumps;   // from dump_from on, one a field
};

// Writes the game disc, lets `damage` change its image, and plays it.
template <typename Damage>
Outcome play_damaged(const char* tag, Damage damage, uint64_t frames, uint64_t dump_from,
                     const std::string& script = "",
                     const std::function<std::string(const std::string&)>& edit = {}) {
    Outcome out;
    fs::path dir = fresh_folder(tag);
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string error;
    EXPECT_TRUE(game_disc::write_game_disc(dir / "disc", &error, edit)) << error;
    damage(dir / "disc" / "game.bin");
    std::vector<std::string> words = {"--headless", "--frames",     std::to_string(frames), "--dump", "1",
                                      "--dump-from", std::to_string(dump_from), native(dir / "disc" / "game.cue")};
    if (!script.empty()) words.insert(words.begin() + 1, {"--script", script});
    presented_count = 0;   // a fresh program's fields, numbered from 1
    ProgramRun run = run_installed_program(program, words);
    out.status = run.status;
    out.log = run.log;
    for (uint64_t n = dump_from; n <= frames; n++) {
        std::vector<uint32_t> frame = read_dump(dump_path(program / "saves", n));
        if (frame.empty()) break;
        out.dumps.push_back(std::move(frame));
    }
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return out;
}

void overwrite_byte(const fs::path& image, uint64_t at, char value) {
    std::fstream f(native(image), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.put(value);
}

void cut(const fs::path& image, uint64_t sectors) { fs::resize_file(image, sectors * raw_sector); }

size_t sign_fields(const Outcome& o) {
    size_t n = 0;
    for (const std::vector<uint32_t>& d : o.dumps) n += shows_clean_disc_sign(d, true) ? 1 : 0;
    return n;
}

// The disc given up before a game has started: the data file's reopens under
// its two other names, the clean-disc screen in a dump, the end with status 0
// before the field limit.
void expect_given_up_without_a_game(const Outcome& o) {
    EXPECT_EQ(o.status, 0) << o.log;
    EXPECT_NE(o.log.find("I$Open 'dat1.rtr' mode 1 -> -216"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("I$Open 'dat2.rtr' mode 1 -> -216"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("F$Exit(0)"), std::string::npos) << o.log;
    EXPECT_EQ(o.log.find("reached "), std::string::npos) << "ended by the game, not by the field limit";
    EXPECT_GE(sign_fields(o), 1u) << "the clean-disc sign on screen";
    ASSERT_FALSE(o.dumps.empty());
    EXPECT_FALSE(shows_clean_disc_sign(o.dumps.front(), true)) << "the sign comes with the failure";
}

TEST(DamagedDisc, AMissingDataFileShowsTheCleanDiscSignAndEndsWithStatusZero) {
    Outcome o = play_damaged("failures_no_data", [](const fs::path& image) { overwrite_byte(image, data_name_at, 'x'); },
                             1000, 300);
    EXPECT_NE(o.log.find("I$Open 'data.rtr' mode 1 -> -216"), std::string::npos) << o.log;
    expect_given_up_without_a_game(o);
}

TEST(DamagedDisc, AnImageCutInsideTheDataFileShowsTheCleanDiscSignAndEndsWithStatusZero) {
    Outcome o = play_damaged(
        "failures_cut_data", [](const fs::path& image) { cut(image, data_file_lsn + effects_sector - 100); }, 1000, 300);
    EXPECT_NE(o.log.find("load_effects: the play of data.rtr from sector 14678 reads past the end of the image at its "
                         "sector 14678"),
              std::string::npos)
        << o.log;
    EXPECT_NE(o.log.find("effects play finished without an end of record: counted as failed"), std::string::npos)
        << o.log;
    expect_given_up_without_a_game(o);
}

TEST(DamagedDisc, AnImageCutAtHalfItsSizeNamesTheWaitThatCannotEnd) {
    // The new game at field 1,150 (the game run's press), then the menu's
    // background animation, whose pictures lie past the cut.
    Outcome o = play_damaged(
        "failures_cut_half",
        [](const fs::path& image) { cut(image, fs::file_size(image) / raw_sector / 2); }, 1400, 1400, "1150:1:3");
    EXPECT_EQ(o.status, 0) << o.log;
    EXPECT_NE(o.log.find("disc: file pict.rtr (lsn 15096, 185010176 bytes) runs past the end of the image"),
              std::string::npos)
        << o.log;
    const std::string waiting =
        "load_backgrounds: the play of pict.rtr from sector 87000 reads past the end of the image at its sector "
        "87000 (a cut copy of the disc?)";
    const size_t named = o.log.find(waiting);
    EXPECT_NE(named, std::string::npos) << o.log;
    EXPECT_EQ(o.log.find(waiting, named + 1), std::string::npos) << "said once";
    EXPECT_NE(o.log.find("reached 1400 fields"), std::string::npos) << o.log;
}

// Playfield 5's record ends on an end-of-file sector instead of its last end
// of record: the play ends with records left, so each attempt of the load
// fails (the reopens find no file), and the third gives the disc up during a
// game: the clean-disc screen, then the main menu instead of the end.
TEST(DamagedDisc, APlayfieldRecordWithoutItsEndGivesTheDiscUpDuringAGameAndOpensTheMenu) {
    const std::string last = "  record 1 ch 4 sm data include tools.bin\n";
    auto edit = [&](const std::string& d) {
        std::string e = d;
        const size_t at = e.find(last);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) e.replace(at, last.size(), "  sectors 1 ch 4 sm data+eof include tools.bin\n");
        // The builder's check that every record of a game disc ends is off:
        // this one is damaged on purpose.
        if (e.rfind("game\n", 0) == 0) e.erase(0, 5);
        return e;
    };
    // The game run's new game and its way to area 5's hotspot, chosen at 2,160.
    const std::string script = "1150:1:3,1450:D:167,1630:R:280,1920:L:227,2160:1:3";
    Outcome o = play_damaged("failures_playfield", [](const fs::path&) {}, 2500, 2160, script, edit);
    EXPECT_EQ(o.status, 0) << o.log;
    EXPECT_NE(o.log.find("play ended without its records"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("I$Open 'dat2.rtr' mode 1 -> -216"), std::string::npos) << o.log;
    EXPECT_EQ(o.log.find("F$Exit"), std::string::npos) << "a game had started: the menu, not the end";
    EXPECT_NE(o.log.find("reached 2500 fields"), std::string::npos) << o.log;
    EXPECT_GE(sign_fields(o), 1u) << "the clean-disc sign on screen";
    ASSERT_FALSE(o.dumps.empty());
    EXPECT_FALSE(shows_clean_disc_sign(o.dumps.back(), true)) << "the menu follows the sign";
    // The state the give-up leaves: the load marked given up, no game in progress.
    EXPECT_EQ(read_error_count, 3);
    EXPECT_EQ(uint32_t(game_started), 0u);
}

}  // namespace
