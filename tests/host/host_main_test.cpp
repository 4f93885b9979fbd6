// The program's start-up up to the disc image, and its bad-input exits: each
// ends with its message and status through a platform whose exit throws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/disc_search.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/save_state.h"
#include "host/settings.h"
#include "host/sound.h"
#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

static std::string program_path;
static int32_t module_path_result;   // 0: the path's length
static std::vector<std::string> boxes;
static std::vector<std::string> dialog_answers;   // "" cancels
static int32_t dialogs;
static std::vector<std::string> http_urls;

// The start-up's update check never reaches a real server in these tests.
static char* no_network(const char* url, uint64_t, uint64_t* length, int32_t) {
    http_urls.push_back(url);
    if (length) *length = 0;
    return nullptr;
}

static int32_t fake_module_path(char* out, int32_t size) {
    if (module_path_result != 0) return module_path_result;
    std::snprintf(out, size_t(size), "%s", program_path.c_str());
    return int32_t(program_path.size());
}
static void record_box(const char* caption, const char* text, MessageIcon icon) {
    boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(int(icon)));
}
static int32_t fake_dialog(const char*, const char*, const char*, char* out, int32_t size) {
    dialogs++;
    if (dialog_answers.empty() || dialog_answers.front().empty()) return -1;
    std::snprintf(out, size_t(size), "%s", dialog_answers.front().c_str());
    dialog_answers.erase(dialog_answers.begin());
    return 0;
}

static const std::string no_image =
    "Could not find the Gloamhold disc image.\n\nRun the game again and choose the .cue or .bin file, put it in a "
    "'rom' folder next to the program, or pass its path as an argument.";
static const std::string no_image_box = "Recomp fatal error|" + no_image + "|" + std::to_string(int(message_icon_error));
static const std::string wrong_file_box = "Gloamhold|That file is not a CD-i disc image (.cue or raw .bin).|" +
                                          std::to_string(int(message_icon_warning));

class HostMain : public ::testing::Test {
  protected:
    fs::path dir, program, here, saved_cwd;

    void SetUp() override {
        dir = fresh_folder("main");
        program = dir / "p1" / "p2" / "p3" / "p4" / "program";
        here = dir / "c1" / "c2" / "c3" / "c4" / "here";
        fs::create_directories(program);
        fs::create_directories(here);
        saved_cwd = fs::current_path();
        fs::current_path(here);
        program_path = native(program / "qarvex.exe");
        module_path_result = 0;
        boxes.clear();
        dialog_answers.clear();
        dialogs = 0;
        http_urls.clear();
        platform = native_platform();
        platform.http_get = no_network;
        platform.module_path = fake_module_path;
        platform.message_box = record_box;
        platform.choose_file = fake_dialog;
        platform.exit_process = throw_exit;
        reset_state();
    }
    void TearDown() override {
        reset_state();
        fs::current_path(saved_cwd);
        platform = headless_platform();
        host_services = default_host_services();
        std::snprintf(exe_dir, sizeof exe_dir, ".");
        std::snprintf(saves_dir, sizeof saves_dir, "./saves");
        set_ini_path(".");
        fs::remove_all(dir);
    }
    static void reset_state() {
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
        if (wav_file) wav_dump_finish();
        host_options = HostOptions{};
        log_level = 1;
        interp_only = 0;
        aspect_mode = filter_mode = fullscreen_at_start = runahead_frames = smooth_enabled = 0;
        input_script_count = 0;
        state_request = 0;
        state_slot = 1;
        guest_memory_allocated = false;
    }

    int run(std::vector<std::string> words) {
        std::vector<char*> argv;
        static char name[] = "qarvex";
        argv.push_back(name);
        for (std::string& w : words) argv.push_back(w.data());
        return exit_status_of([&] { host_main(int(argv.size()), argv.data()); });
    }
    std::string log_text() { return without_cr(file_text(program / "saves" / "recomp.log")); }
    std::string image(const fs::path& path) {
        write_file(path, image_bytes(40000));
        return native(path);
    }
    // The run reached the disc reader with this image, which refuses a file
    // that only carries the label.
    void expect_opened(const std::string& image_path) {
        std::string log = log_text();
        EXPECT_NE(log.find("disc image: " + image_path + "\n"), std::string::npos) << log;
        bool refused = log.find("FATAL: failed to open disc image " + image_path + "\n") != std::string::npos ||
                       log.find("FATAL: cdi_vorn not found on disc\n") != std::string::npos;
        EXPECT_TRUE(refused) << log;
    }
};

// The log lines that list the folders of the automatic search: the current
// folder's and then the program folder's, each with its rom folder first, up
// to four levels up.
static std::string searched_folders_lines(const std::string& program_folder) {
    std::string lines = "no disc image (a .bin with the CD-i label) in the folders searched:\n";
    for (std::string folder : {std::string("."), program_folder}) {
        for (int level = 0; level < 5; level++) {
            lines += "  " + folder + path_separator + "rom\n  " + folder + "\n";
            folder += std::string(1, path_separator) + "..";
        }
    }
    return lines;
}

TEST_F(HostMain, HeadlessWithoutAnImageEndsWithTheFatalReportAndNoDialog) {
    EXPECT_EQ(run({"--headless"}), 1);
    EXPECT_EQ(log_text().rfind("Gloamhold recomp v1.0.0\n" + searched_folders_lines(native(program)) + "FATAL: " +
                                   no_image + "\n",
                               0),
              0u)
        << log_text();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::string(exe_dir), native(program));
    EXPECT_TRUE(fs::is_directory(program / "saves"));
    EXPECT_FALSE(fs::exists(program / "saves" / "ramdump.bin"));   // no guest memory yet
    EXPECT_EQ(std::string(ini_path), native(program) + path_separator + "qarvex.ini");
}

// The command line reaches the state request (slots outside 1 to 10 are
// ignored), the scripts and the settings before the disc is looked for; the
// "--wav" files are only created with the sound output, so a run that finds
// no disc creates none.
TEST_F(HostMain, TheCommandLineReachesTheStateRequestScriptAndSettings) {
    std::string first = native(here / "first.wav"), second = native(here / "second.wav");
    EXPECT_EQ(run({"--headless", "--wav", first, "--load-state", "3", "--wav", second, "--load-state", "11",
                   "--script", "10:1,20:R", "--script", "30:L", "--aspect", "2", "--runahead", "4", "--trace"}),
              1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(state_slot, 3);
    EXPECT_EQ(state_request, 2);
    ASSERT_EQ(input_script_count, 3);
    EXPECT_EQ(input_script[2].start, 30);
    EXPECT_EQ(input_script[2].key, 'L');
    EXPECT_EQ(aspect_mode, 2);
    EXPECT_EQ(runahead_frames, 4);
    EXPECT_EQ(log_level, 2);
}

// A "--wav" file whose name was meant for the disc: with the disc not found
// nothing is written; with it found, a WAV path that is the image, its cue
// sheet or another name of either is refused (status 1) before anything is
// written, and the files are as they were.
TEST_F(HostMain, AWavPathThatNamesTheDiscIsNeverWritten) {
    fs::create_directories(here / "game");
    std::string bin = image(here / "game" / "game.bin");
    std::string bin_bytes = file_text(here / "game" / "game.bin");
    std::string cue_text = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    write_file(here / "game" / "game.cue", cue_text);
    const std::string cue = native(here / "game" / "game.cue");
    const std::string sep(1, path_separator);
    struct Case {
        std::vector<std::string> words;
        std::string refused;   // the WAV path refused; "" when no disc is found
    };
    const Case cases[] = {
        {{"--frames", "300", "--wav", cue}, ""},   // the disc's name forgotten: no disc found
        {{"--wav", cue, cue}, cue},
        {{"--wav", bin, cue}, bin},
        {{"--wav", "game" + sep + "." + sep + "game.bin", cue}, "game" + sep + "." + sep + "game.bin"},
        {{"--wav", "game" + sep + "game.cue", bin}, "game" + sep + "game.cue"},
        {{"--wav", native(here / "ok.wav"), "--wav", bin, cue}, bin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        reset_state();
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "--headless");
        EXPECT_EQ(run(words), 1);
        std::string log = log_text();
        if (c.refused.empty()) {
            EXPECT_NE(log.find("FATAL: " + no_image), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("\n--wav " + c.refused +
                               ": that file is a disc image or its cue sheet; the sound is not written over it\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
        }
        EXPECT_EQ(file_text(here / "game" / "game.cue"), cue_text);
        EXPECT_EQ(file_text(here / "game" / "game.bin"), bin_bytes);
        EXPECT_FALSE(fs::exists(here / "ok.wav"));
        EXPECT_FALSE(fs::exists(program / "saves" / "ramdump.bin"));
    }
}

// Each value word that is no clean number or script entry, and each value
// option left without its value, is one line on standard error and in the
// log, after the version line: which option, which word and what was made of it.
TEST_F(HostMain, BadOptionValuesAreToldOncePerWord) {
    ::testing::internal::CaptureStderr();
    int status = run({"--headless", "--frames", "abc", "--dump", "-5", "--script", "100:Z:5,1150:1:-3", "--dump"});
    std::string err = without_cr(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(status, 1);
    const std::string notes =
        "Gloamhold recomp v1.0.0\n"
        "--frames 'abc': not a number; read as 0 (no field limit)\n"
        "--dump '-5': a negative interval dumps no field\n"
        "--script '100:Z:5,1150:1:-3': entry '100:Z:5': key 'Z' does nothing; entry '1150:1:-3': duration -3, so "
        "it never acts\n"
        "--dump is the last word and has no value: it is taken for the disc image's path\n"
        "the path given is no disc image: --dump: not found\n";
    EXPECT_EQ(log_text().rfind(notes, 0), 0u) << log_text();
    EXPECT_NE(err.find(notes), std::string::npos) << err;
}

TEST_F(HostMain, APathArgumentThatIsNoImageIsFatalWithoutTheDialog) {
    write_file(here / "notes.txt", "not a disc");
    const std::vector<std::vector<std::string>> lines = {
        {"--dump"},   // the last word becomes the path
        {"notes.txt"},
        {"missing.cue"},
        {"--frames", "5", "notes.txt"},
    };
    for (const std::vector<std::string>& words : lines) {
        SCOPED_TRACE(words.back());
        reset_state();
        boxes.clear();
        EXPECT_EQ(run(words), 1);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{no_image_box});
        EXPECT_NE(log_text().find("FATAL: " + no_image), std::string::npos);
    }
}

// The message stays the one for a missing image, and the log (and standard
// error) say which path and why; no register dump, since no guest code ran.
TEST_F(HostMain, APathThatIsNoImageIsLoggedWithItsReason) {
    std::string noise(40000, 0);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = char((i * 2654435761u) >> 11);
    write_file(here / "noise.bin", noise);
    write_file(here / "text.cue", "this is only text\n");
    write_file(here / "gone.cue", "FILE \"gone.bin\" BINARY\n");
    const std::string h = std::string(".") + path_separator;
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {h + "missing.bin", h + "missing.bin: not found"},
        {h + "noise.bin", h + "noise.bin: not a CD-i disc image"},
        {h + "text.cue",
         h + "text.cue: a cue sheet without a line that begins with FILE and names a file in double quotes"},
        {h + "gone.cue", h + "gone.bin (named by line 1 of " + h + "gone.cue): not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        reset_state();
        boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({c.path}), 1);
        std::string err = testing::internal::GetCapturedStderr();
        std::string line = "the path given is no disc image: " + c.reason + "\n";
        std::string log = log_text();
        EXPECT_NE(log.find(line + "FATAL: " + no_image + "\n"), std::string::npos) << log;
        EXPECT_NE(without_cr(err).find(line), std::string::npos) << err;
        EXPECT_EQ(log.find("pc="), std::string::npos) << log;
        EXPECT_EQ(boxes, std::vector<std::string>{no_image_box});
    }
}

// "--help" prints the usage and ends with status 0, an unknown option prints
// it to standard error with the word and ends with status 1; neither is taken
// for a disc path, and nothing else happens (no log, no search).
TEST_F(HostMain, HelpAndUnknownOptionsPrintTheUsage) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"game.cue", "--help"}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Usage: qarvex [options] [disc image", 0), 0u) << out;
    EXPECT_NE(out.find("  --script TEXT"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(program / "saves" / "recomp.log"));

    reset_state();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"game.cue", "--frame", "5"}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err.rfind("qarvex: unknown option '--frame'\nUsage: qarvex [options]", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(program / "saves" / "recomp.log"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialogs, 0);
}

TEST_F(HostMain, TheDialogAsksAgainAfterWrongFilesAndACancelIsFatal) {
    write_file(here / "notes.txt", "not a disc");
    write_file(here / "short.bin", image_bytes(37661));
    dialog_answers = {native(here / "notes.txt"), native(here / "short.bin"), ""};
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(boxes, (std::vector<std::string>{wrong_file_box, wrong_file_box, no_image_box}));
    EXPECT_FALSE(fs::exists(program / "qarvex.ini"));
}

TEST_F(HostMain, AnImageChosenInTheDialogIsRememberedRelativeToTheProgram) {
    // Out of the search's reach: not in a rom folder, not in a searched folder.
    image(program / "images" / "game.bin");
    write_file(program / "images" / "game.cue", "FILE \"game.bin\" BINARY\n");
    dialog_answers = {native(program / "images" / "game.cue")};
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxes.size(), 1u);   // the fatal report of the disc reader, no wrong-file box
    std::string resolved = native(program / "images") + path_separator + "game.bin";
    expect_opened(resolved);
    char stored[256];
    platform.ini_read(ini_path, "game", "rom", "", stored, int32_t(sizeof stored));
    EXPECT_EQ(std::string(stored), std::string("images") + path_separator + "game.cue");
    // The next start takes it from the ini without asking.
    reset_state();
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(dialogs, 1);
    expect_opened(resolved);
}

TEST_F(HostMain, TheRememberedImageComesBeforeTheSearchAndAFailedOneFallsBackToIt) {
    std::string searched = image(program / "rom" / "found.bin");
    std::string remembered = image(program / "images" / "kept.bin");
    platform.ini_write(native(program / "qarvex.ini").c_str(), "game", "rom",
                       (std::string("images") + path_separator + "kept.bin").c_str());
    EXPECT_EQ(run({"--headless"}), 1);
    expect_opened(remembered);
    fs::remove(program / "images" / "kept.bin");
    reset_state();
    EXPECT_EQ(run({"--headless"}), 1);
    expect_opened(searched);
}

TEST_F(HostMain, TheSearchFindsTheRomFolderBesideTheProgram) {
    image(program / "rom" / "found.bin");
    // The current folder is searched first, then the program folder.
    const std::string found = native(program) + path_separator + "rom" + path_separator + "found.bin";
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--headless"},
                                                   std::vector<std::string>{"--headless", "--aspect"}}) {
        SCOPED_TRACE(words.back());
        reset_state();
        EXPECT_EQ(run(words), 1);
        expect_opened(found);
    }
}

TEST_F(HostMain, TheLastPathWordWins) {
    std::string second = image(here / "second.bin");
    EXPECT_EQ(run({"--headless", "first.bin", "second.bin"}), 1);
    expect_opened("second.bin");
    reset_state();
    EXPECT_EQ(run({"--headless", "second.bin", "first.bin"}), 1);
    EXPECT_NE(log_text().find("FATAL: " + no_image), std::string::npos);
}

TEST_F(HostMain, AnUnusableSavesFolderLeavesTheMessagesOnStandardError) {
    write_file(program / "saves", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    int status = run({"--headless"});
    std::string err = without_cr(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(log_file, nullptr);
    EXPECT_NE(err.find("Gloamhold recomp v1.0.0\n" + searched_folders_lines(native(program)) + "FATAL: " + no_image +
                       "\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_regular_file(program / "saves"));
}

TEST_F(HostMain, WithoutAUsableProgramPathTheProgramFolderIsTheCurrentOne) {
    struct Case {
        const char* name;
        std::string path;
        int32_t result;
    };
    const Case cases[] = {
        {"no separator", "qarvex.exe", 0},
        {"512 characters", std::string(1, path_separator) + std::string(511, 'x'), 0},
        {"unreadable", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(here / "saves");
        program_path = c.path;
        module_path_result = c.result;
        EXPECT_EQ(run({"--headless"}), 1);
        EXPECT_STREQ(exe_dir, ".");
        EXPECT_STREQ(saves_dir, "./saves");
        EXPECT_NE(without_cr(file_text(here / "saves" / "recomp.log")).find("FATAL: " + no_image),
                  std::string::npos);
    }
}

// This build carries no release key, so the check, when it runs, ends with
// its line saying so and asks the service nothing.
TEST_F(HostMain, TheUpdateCheckRunsBeforeTheSearchUnlessHeadlessOrTurnedOff) {
    const std::string skipped = "update check: skipped, this build has no release key to verify an update with\n";
    for (std::vector<std::string> words : {std::vector<std::string>{"--headless"}, {"--no-update"}, {"--frames", "3"}}) {
        reset_state();
        EXPECT_EQ(run(words), 1);
        EXPECT_EQ(log_text().find(skipped), std::string::npos) << words[0];
    }
    reset_state();
    EXPECT_EQ(run({}), 1);
    EXPECT_TRUE(http_urls.empty());
    std::string log = log_text();
    size_t update = log.find(skipped);
    EXPECT_NE(update, std::string::npos) << log;
    EXPECT_LT(update, log.find("FATAL: " + no_image));
}

// The smallest image the disc reader opens: the label (sector 16), the path
// table (18) naming the root (19), and a root with only its self record.
static std::string openable_image() {
    std::string bytes(20 * 2352, '\0');
    auto user = [&](int sector) { return size_t(sector) * 2352 + 24; };
    bytes[user(16)] = 1;
    bytes.replace(user(16) + 1, 5, "CD-I ");
    bytes[user(16) + 151] = 18;
    bytes[user(18) + 5] = 19;
    bytes[user(19)] = 34;        // the self record's length
    bytes[user(19) + 9] = 19;    // its lsn
    bytes[user(19) + 16] = 8;    // its size: 2,048 bytes
    bytes[user(19) + 32] = 1;    // a name of one byte, 0
    return bytes;
}

// A window that cannot be made is the fatal start-up error, with its log line
// and message box, instead of a run that nothing can reach.
TEST_F(HostMain, AWindowThatCannotBeCreatedIsAFatalStartUpError) {
    write_file(here / "game.bin", openable_image());
    platform.window_open = [](const char*, int32_t, int32_t) { return int32_t(-1); };
    EXPECT_EQ(run({"--no-update", native(here / "game.bin")}), 1);
    std::string log = log_text();
    EXPECT_NE(log.find("FATAL: the game window could not be created\n"), std::string::npos) << log;
    EXPECT_EQ(boxes, std::vector<std::string>{"Recomp fatal error|the game window could not be created|" +
                                              std::to_string(int(message_icon_error))});
    // With a window the start-up goes on to the main module, which this disc lacks.
    reset_state();
    boxes.clear();
    platform.window_open = [](const char*, int32_t, int32_t) { return int32_t(0); };
    EXPECT_EQ(run({"--no-update", native(here / "game.bin")}), 1);
    EXPECT_NE(log_text().find("FATAL: cdi_vorn not found on disc\n"), std::string::npos) << log_text();
    disc_open(nullptr);   // the image stays open after the report; Windows keeps an open file
}
