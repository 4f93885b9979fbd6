// The CD-i image test, cue sheets, the automatic search, the dialog and the
// remembered image in the launcher ini, on temporary folders.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/disc_search.h"
#include "host/platform/platform.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

class DiscSearch : public ::testing::Test {
  protected:
    fs::path dir;
    fs::path saved_cwd;

    void SetUp() override {
        platform = native_platform();
        dir = fresh_folder("disc");
        saved_cwd = fs::current_path();
        set_ini_path(native(dir).c_str());
    }
    void TearDown() override {
        fs::current_path(saved_cwd);
        platform = headless_platform();
        set_ini_path(".");
        fs::remove_all(dir);
    }

    std::string found(const char* path) {
        char out[disc_path_capacity];
        return find_disc_image(path, out, int32_t(sizeof out)) == 0 ? std::string(out) : std::string("-");
    }
};

TEST_F(DiscSearch, ImageTestLooksForTheLabelOfSector16) {
    struct Case {
        size_t size;
        const char* label;
        int32_t image;
    };
    const Case cases[] = {
        {37662, "CD-I ", 1},   // the label's last byte is the file's last byte
        {37661, "CD-I ", 0},   // one byte short
        {37657, "CD-I ", 0},
        {0, "CD-I ", 0},
        {2352 * 20, "CD-I ", 1},
        {2352 * 20, "CD-I", 0},    // no blank after it
        {2352 * 20, "cd-i ", 0},   // case matters
        {2352 * 20, "CD-X ", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.label);
        fs::path path = dir / ("image" + std::to_string(n++) + ".bin");
        std::string bytes = image_bytes(c.size, "\0\0\0\0\0");
        for (size_t i = 0; i < std::strlen(c.label) && 37657 + i < c.size; i++) bytes[37657 + i] = c.label[i];
        write_file(path, bytes);
        EXPECT_EQ(is_cdi_image(native(path).c_str()), c.image);
    }
    EXPECT_EQ(is_cdi_image(native(dir / "missing.bin").c_str()), 0);
    EXPECT_EQ(is_cdi_image(native(dir).c_str()), 0);   // a folder
}

TEST_F(DiscSearch, CueSheetsNameTheirImageOnTheFirstCountingFileLine) {
    write_file(dir / "game.bin", image_bytes(40000));
    write_file(dir / "game two.bin", image_bytes(40000));
    struct Case {
        const char* sheet_name;
        const char* text;
        const char* image;   // the image it resolves to, relative to dir; null: the sheet itself
        bool found;
    };
    const Case cases[] = {
        {"plain.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n", "game.bin", true},
        {"crlf.cue", "REM x\r\nFILE \"game.bin\" BINARY\r\n", "game.bin", true},
        {"upper.CUE", "FILE \"game.bin\" BINARY\n", "game.bin", true},
        {"indented.cue", "  FILE \"game.bin\" BINARY\n", nullptr, false},
        {"unquoted.cue", "FILE game.bin BINARY\n", nullptr, false},
        {"lower.cue", "file \"game.bin\" BINARY\n", nullptr, false},
        {"one_quote.cue", "FILE \"game.bin BINARY\nFILE \"game.bin\" BINARY\n", "game.bin", true},
        {"first_decides.cue", "FILE \"other.bin\" BINARY\nFILE \"game.bin\" BINARY\n", "other.bin", false},
        {"no_space.cue", "FILE\"game.bin\"\n", "game.bin", true},
        {"blank_in_name.cue", "FILE \"game two.bin\" BINARY\n", "game two.bin", true},
        {"empty.cue", "", nullptr, false},
        {"empty_name.cue", "FILE \"\" BINARY\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet_name);
        fs::path sheet = dir / c.sheet_name;
        write_file(sheet, c.text);
        char out[disc_path_capacity];
        ASSERT_EQ(resolve_disc_path(native(sheet).c_str(), out, int32_t(sizeof out)), 0);
        std::string expected = c.image ? native(dir) + path_separator + c.image : native(sheet);
        EXPECT_EQ(std::string(out), expected);
        EXPECT_EQ(found(native(sheet).c_str()), c.found ? expected : "-");
    }
    // A sheet that cannot be opened is tested itself.
    EXPECT_EQ(found(native(dir / "missing.cue").c_str()), "-");
    // ".cue" alone is no sheet name: the path is used as it stands.
    char out[disc_path_capacity];
    ASSERT_EQ(resolve_disc_path(".cue", out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, ".cue");
    // Other paths are used unchanged.
    EXPECT_EQ(found(native(dir / "game.bin").c_str()), native(dir / "game.bin"));
}

// The result of `run`, or a failure when it had to wait: a FIFO opened for
// reading waits for a writer, which is then opened here so that the test ends.
template <typename F>
static auto without_waiting(const fs::path& fifo, F run) {
    if (fifo.empty()) return run();
    auto result = std::async(std::launch::async, run);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "waited on " << fifo;
#ifndef _WIN32
        int writer = ::open(fifo.string().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
#endif
    }
    return result.get();
}

TEST_F(DiscSearch, APathThatNamesNoImageSaysWhy) {
    write_file(dir / "game.bin", image_bytes(40000));
    std::string noise(40000, 0);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = char((i * 2654435761u) >> 13);
    write_file(dir / "noise.bin", noise);
    write_file(dir / "text.cue", "REM just some text\nTRACK 01 MODE2/2352\n");
    write_file(dir / "gone.cue", "REM x\nREM y\nFILE \"gone.bin\" BINARY\n");
    fs::create_directories(dir / "folder.bin");
    const std::string d = native(dir) + path_separator;
    struct Case {
        std::string path;
        std::string reason;
        std::string fifo = {};   // the FIFO an open of it could wait on
    };
    std::vector<Case> cases = {
        {d + "missing.bin", d + "missing.bin: not found"},
        {d + "noise.bin", d + "noise.bin: not a CD-i disc image"},
        {d + "text.cue",
         d + "text.cue: a cue sheet without a line that begins with FILE and names a file in double quotes"},
        {d + "gone.cue", d + "gone.bin (named by line 3 of " + d + "gone.cue): not found"},
        {d + "folder.bin", d + "folder.bin: not a regular file"},
#ifdef _WIN32
        {"NUL", "NUL: not a regular file"},
#else
        {"/dev/null", "/dev/null: not a regular file"},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "fifo.bin").string().c_str(), 0600), 0);
    write_file(dir / "fifo.cue", "FILE \"fifo.bin\" BINARY\n");
    cases.push_back({d + "fifo.bin", d + "fifo.bin: not a regular file", d + "fifo.bin"});
    cases.push_back(
        {d + "fifo.cue", d + "fifo.bin (named by line 1 of " + d + "fifo.cue): not a regular file", d + "fifo.bin"});
    ASSERT_EQ(mkfifo((dir / "sheet.cue").string().c_str(), 0600), 0);   // the sheet itself
    cases.push_back({d + "sheet.cue", d + "sheet.cue: not a regular file", d + "sheet.cue"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[disc_path_capacity], reason[2048];
        int32_t result = without_waiting(c.fifo, [&] {
            return check_disc_image(c.path.c_str(), out, int32_t(sizeof out), reason, int32_t(sizeof reason));
        });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(std::string(reason), c.reason);
        EXPECT_EQ(without_waiting(c.fifo, [&] { return found(c.path.c_str()); }), "-");
    }
    char out[disc_path_capacity], reason[2048] = "x";
    ASSERT_EQ(check_disc_image((d + "game.bin").c_str(), out, int32_t(sizeof out), reason, int32_t(sizeof reason)), 0);
    EXPECT_EQ(std::string(out), d + "game.bin");
    EXPECT_STREQ(reason, "");
}

#ifndef _WIN32
TEST_F(DiscSearch, TheSearchPassesOverAFifoInTheRomFolder) {
    fs::create_directories(dir / "rom");
    ASSERT_EQ(mkfifo((dir / "rom" / "a.bin").string().c_str(), 0600), 0);
    write_file(dir / "b.bin", image_bytes(40000));
    char out[disc_path_capacity];
    EXPECT_EQ(without_waiting(dir / "rom" / "a.bin",
                              [&] { return find_image_in_folder(native(dir / "rom").c_str(), out, int32_t(sizeof out)); }),
              -1);
    fs::current_path(dir);
    ASSERT_EQ(without_waiting(dir / "rom" / "a.bin", [&] { return find_disc_image(nullptr, out, int32_t(sizeof out)); }),
              0);
    EXPECT_EQ(std::string(out), std::string(".") + path_separator + "b.bin");
}
#endif

TEST_F(DiscSearch, ASheetWithoutAFolderNamesAnImageInTheCurrentFolder) {
    write_file(dir / "x.cue", "FILE \"x.bin\" BINARY\n");
    write_file(dir / "x.bin", image_bytes(40000));
    fs::current_path(dir);
    EXPECT_EQ(found("x.cue"), "x.bin");
}

TEST_F(DiscSearch, TheSheetFolderEndsAtTheLaterOfSlashAndBackslash) {
    // Both separators count, whatever the platform.
    fs::current_path(dir);
    write_file(dir / "sub" / "x.cue", "FILE \"x.bin\" BINARY\n");
    char out[disc_path_capacity];
    ASSERT_EQ(resolve_disc_path("sub/x.cue", out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "sub/x.bin");
#ifdef _WIN32
    ASSERT_EQ(resolve_disc_path("sub\\x.cue", out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "sub\\x.bin");
#else
    // A name with a backslash: the folder ends there.
    write_file(dir / "C:\\games\\x.cue", "FILE \"x.bin\" BINARY\n");
    ASSERT_EQ(resolve_disc_path("C:\\games\\x.cue", out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "C:\\games\\x.bin");
#endif
}

TEST_F(DiscSearch, ResultsThatDoNotFitAreNotFound) {
    char small[8];
    EXPECT_EQ(resolve_disc_path("abcdefgh.bin", small, int32_t(sizeof small)), -1);
    write_file(dir / "x.bin", image_bytes(40000));
    EXPECT_EQ(find_image_in_folder(native(dir).c_str(), small, int32_t(sizeof small)), -1);
}

TEST_F(DiscSearch, FolderSearchFindsTheFirstBinThatIsAnImage) {
    write_file(dir / "a_text.bin", "not an image");
    write_file(dir / "b_short.bin", image_bytes(37661));
    write_file(dir / "c.cue", "FILE \"d.bin\"\n");
    write_file(dir / "image.img", image_bytes(40000));   // not a .bin
    char out[disc_path_capacity];
    EXPECT_EQ(find_image_in_folder(native(dir).c_str(), out, int32_t(sizeof out)), -1);
    write_file(dir / "d.BIN", image_bytes(40000));
    ASSERT_EQ(find_image_in_folder(native(dir).c_str(), out, int32_t(sizeof out)), 0);
    EXPECT_EQ(std::string(out), native(dir / "d.BIN"));
    EXPECT_EQ(find_image_in_folder(native(dir / "missing").c_str(), out, int32_t(sizeof out)), -1);
}

TEST_F(DiscSearch, AutomaticSearchTriesRomFoldersAndUpToFourParentsFromHereThenFromTheProgram) {
    fs::path here = dir / "l1" / "l2" / "l3" / "l4" / "l5";
    fs::create_directories(here);
    fs::path program = dir / "p1" / "p2" / "p3" / "p4" / "p5" / "bin";
    fs::create_directories(program);
    set_ini_path(native(program).c_str());
    fs::current_path(here);
    char out[disc_path_capacity];
    auto search = [&]() { return find_disc_image(nullptr, out, int32_t(sizeof out)) == 0 ? std::string(out) : "-"; };
    const std::string up = std::string(1, path_separator) + "..";

    // Five levels up from here, or from the program, is out of reach.
    write_file(dir / "l0.bin", image_bytes(40000));
    write_file(dir / "rom" / "rom0.bin", image_bytes(40000));
    EXPECT_EQ(search(), "-");

    // Found from the program folder: its parent holds one.
    write_file(dir / "p1" / "p2" / "p3" / "p4" / "p5" / "p.bin", image_bytes(40000));
    EXPECT_EQ(search(), native(program) + up + path_separator + "p.bin");

    // Three levels up from here wins over the program folder.
    write_file(dir / "l1" / "l2" / "three.bin", image_bytes(40000));
    EXPECT_EQ(search(), "." + up + up + up + path_separator + "three.bin");

    // The rom folder of a level comes before the level itself.
    write_file(dir / "l1" / "l2" / "rom" / "r.bin", image_bytes(40000));
    EXPECT_EQ(search(), "." + up + up + up + path_separator + "rom" + path_separator + "r.bin");

    // The current folder's rom folder comes first of all, then the folder itself.
    write_file(here / "h.bin", image_bytes(40000));
    EXPECT_EQ(search(), std::string(".") + path_separator + "h.bin");
    write_file(here / "rom" / "first.bin", image_bytes(40000));
    EXPECT_EQ(search(), std::string(".") + path_separator + "rom" + path_separator + "first.bin");

    // Cue sheets are not found by the search.
    fs::remove_all(here / "rom");
    fs::remove(here / "h.bin");
    write_file(here / "g.cue", "FILE \"h.bin\"\n");
    EXPECT_EQ(search(), "." + up + up + up + path_separator + "rom" + path_separator + "r.bin");
}

TEST_F(DiscSearch, TheDialogAsksForTheImageInTheProgramFolder) {
    static std::vector<std::string> calls;
    calls.clear();
    platform.choose_file = [](const char* title, const char* filters, const char* folder, char* out,
                              int32_t size) -> int32_t {
        std::string f;
        for (const char* p = filters; *p; p += std::strlen(p) + 1) f += std::string(p) + "|";
        calls.push_back(std::string(title) + "#" + f + "#" + folder + "#" + std::to_string(size));
        std::snprintf(out, size_t(size), "%s", "chosen.cue");
        return 0;
    };
    char out[disc_path_capacity];
    ASSERT_EQ(choose_disc_image(out, int32_t(sizeof out)), 0);
    EXPECT_STREQ(out, "chosen.cue");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "Locate the Gloamhold disc image (.cue or .bin)#"
                        "CD-i disc image (*.cue, *.bin)|*.cue;*.bin|All files|*.*|#" +
                            native(dir) + "#1024");
    platform.choose_file = headless_platform().choose_file;
    EXPECT_EQ(choose_disc_image(out, int32_t(sizeof out)), -1);
}

TEST_F(DiscSearch, TheRememberedImageIsRelativeToTheProgramFolderWhenInsideIt) {
    EXPECT_EQ(std::string(ini_path), native(dir) + path_separator + "qarvex.ini");
    char out[disc_path_capacity];
    EXPECT_EQ(ini_read_rom(out, int32_t(sizeof out)), -1);   // no ini yet

    auto stored = [&]() {
        char value[1024];
        platform.ini_read(ini_path, "game", "rom", "", value, int32_t(sizeof value));
        return std::string(value);
    };
    const std::string sep(1, path_separator);
    struct Case {
        std::string written;
        std::string stored;
        std::string read_back;
    };
    std::string upper = native(dir);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const Case cases[] = {
        {native(dir / "rom" / "a.bin"), "rom" + sep + "a.bin", native(dir) + sep + "rom" + sep + "a.bin"},
        {native(dir) + "/b.cue", "b.cue", native(dir) + sep + "b.cue"},
        {upper + sep + "c.bin", "c.bin", native(dir) + sep + "c.bin"},   // folder compared without regard to case
        {native(dir) + "x" + sep + "d.bin", native(dir) + "x" + sep + "d.bin", native(dir) + "x" + sep + "d.bin"},
        {"D:\\img\\a.cue", "D:\\img\\a.cue", "D:\\img\\a.cue"},
        {"/srv/img/a.cue", "/srv/img/a.cue", "/srv/img/a.cue"},
        {"\\\\host\\share\\a.cue", "\\\\host\\share\\a.cue", "\\\\host\\share\\a.cue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ini_write_rom(c.written.c_str());
        EXPECT_EQ(stored(), c.stored);
        ASSERT_EQ(ini_read_rom(out, int32_t(sizeof out)), 0);
        EXPECT_EQ(std::string(out), c.read_back);
    }
    // A value that is not absolute is joined to the program folder.
    platform.ini_write(ini_path, "game", "rom", "rom\\a.cue");
    ASSERT_EQ(ini_read_rom(out, int32_t(sizeof out)), 0);
    EXPECT_EQ(std::string(out), native(dir) + sep + "rom\\a.cue");
}
