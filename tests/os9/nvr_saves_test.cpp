// Save files in the saves folder through the guest's calls: a save is
// deleted, created, written and closed as the game does it, with the host's
// renames refused and the folder blocked at each step; start-up resolves
// what a kill left behind; the CSD file is left alone when it is unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "tests/os9/kernel_support.h"

namespace fs = std::filesystem;

namespace {

// Which of the host's renames fail: the move of a save to its backup, the
// rename of a written temporary over its file, the put-back of a backup.
struct Refusals {
    bool move = false, commit = false, put_back = false;
};
Refusals refusals;
int write_failures_told = 0;
int replace_calls = 0;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int32_t refusing_replace(const char* from, const char* to) {
    replace_calls++;
    if (refusals.move && ends_with(to, "#backup")) return -1;
    if (refusals.commit && ends_with(from, "~")) return -1;
    if (refusals.put_back && ends_with(from, "#backup")) return -1;
    return default_host_services().replace_file(from, to);
}

void note_write_failure() { write_failures_told++; }

}  // namespace

class NvrSaves : public KernelTest {
  protected:
    static constexpr uint32_t name_at = 0x5000;
    static constexpr uint32_t buffer = 0x5400;

    void SetUp() override {
        KernelTest::SetUp();
        refusals = {};
        write_failures_told = 0;
        replace_calls = 0;
        host_services.replace_file = refusing_replace;
        host_services.nvr_write_failed = note_write_failure;
    }

    static int32_t open(const std::string& name, uint8_t mode, bool create = false) {
        put_string(name_at, name);
        A0 = name_at;
        D0 = mode;
        call(create ? I_Create : I_Open);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : int32_t(D0);
    }
    static int32_t write(int32_t path, const std::string& bytes) {
        guest_copy_in(buffer, bytes.data(), bytes.size());
        D0 = uint32_t(path);
        A0 = buffer;
        D1 = uint32_t(bytes.size());
        call(I_Write);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : int32_t(D1);
    }
    static int32_t close(int32_t path) {
        D0 = uint32_t(path);
        call(I_Close);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : 0;
    }
    static int32_t remove(const std::string& name) {
        put_string(name_at, name);
        A0 = name_at;
        call(I_Delete);
        return cpu.flag_c ? -int32_t(D1 & 0xFFFF) : 0;
    }
    fs::file_type type_of(const std::string& nvr_name) const {
        std::error_code ignored;
        return fs::symlink_status(host_file(nvr_name), ignored).type();
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saves)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A folder (with a file in it, so that no remove takes it) where a file would go.
    void block(const std::string& nvr_name) const {
        fs::create_directories(host_file(nvr_name));
        std::FILE* f = std::fopen((host_file(nvr_name) / "x").string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
};

// The game's save: the old file deleted, then a new one created, written and
// closed. Whatever step fails, the old save is never lost: a failed save
// leaves it in place at once (unless putting it back fails too, when the
// next start puts it back), and the player is told.
TEST_F(NvrSaves, NoFailingStepOfASaveLosesTheOldSave) {
    struct Case {
        const char* name;
        Refusals refused;
        bool backup_blocked, temp_blocked;   // a folder at the backup's name, at the temporary's name
        int32_t create_result, close_result;
        const char* now;     // the save's file right after the failed or completed save
        const char* after;   // at the next start
    };
    const std::string old_save = "old save", new_save = "new save";
    const Case cases[] = {
        {"nothing fails", {}, false, false, 0, 0, "new save", "new save"},
        {"the backup cannot be made", {}, true, false, 0, 0, "new save", "new save"},
        {"the move to the backup is refused", {true, false, false}, false, false, 0, 0, "new save", "new save"},
        {"the new file is not renamed into place", {false, true, false}, false, false, 0, -245, "old save",
         "old save"},
        {"no backup, and the new file is not renamed", {false, true, false}, true, false, 0, -245, "old save",
         "old save"},
        {"the move and the rename are refused", {true, true, false}, false, false, 0, -245, "old save",
         "old save"},
        {"the rename and the put-back are refused", {false, true, true}, false, false, 0, -245, "<missing>",
         "old save"},
        {"the temporary cannot be made", {}, false, true, -216, 0, "old save", "old save"},
        {"no backup, and the temporary cannot be made", {}, true, true, -216, 0, "old save", "old save"},
        {"the temporary cannot be made nor the backup put back", {false, false, true}, false, true, -216, 0,
         "<missing>", "old save"},
        {"everything fails", {true, true, true}, true, true, -216, 0, "old save", "old save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write_host_file("vorn1.nvri", old_save);
        if (c.backup_blocked) block("vorn1.nvri#backup");
        if (c.temp_blocked) block("vorn1.nvri~");
        refusals = c.refused;

        EXPECT_EQ(remove("/nvr/vorn1.nvri"), 0);
        int32_t p = open("/nvr/vorn1.nvri", 3, true);
        if (c.create_result == 0) {
            ASSERT_GT(p, 0);
            EXPECT_EQ(write(p, new_save), int32_t(new_save.size()));
            EXPECT_EQ(close(p), c.close_result);
        } else {
            EXPECT_EQ(p, c.create_result);
        }
        const bool failed = c.create_result != 0 || c.close_result != 0;
        EXPECT_EQ(write_failures_told, failed ? 1 : 0);
        EXPECT_EQ(read_host_file("vorn1.nvri"), c.now);

        // The next start, with the host's renames working and the folders gone.
        refusals = {};
        fs::remove_all(host_file("vorn1.nvri~"));
        if (c.backup_blocked) fs::remove_all(host_file("vorn1.nvri#backup"));
        os9_init();
        EXPECT_EQ(read_host_file("vorn1.nvri"), c.after);
        EXPECT_EQ(folder(), (std::vector<std::string>{"nvr_csd", "nvr_vorn1.nvri"}));
    }
}

// A run killed between the steps of a save: the next start finds the newest
// whole file, and the folder holds nothing else of it.
TEST_F(NvrSaves, AKillBetweenTheStepsOfASaveKeepsTheNewestWholeFile) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> left;   // NVR name and bytes
        const char* after;
    };
    const Case cases[] = {
        {"after the delete", {{"vorn1.nvri#backup", "old save"}}, "old save"},
        {"while the new file was written", {{"vorn1.nvri#backup", "old save"}, {"vorn1.nvri~", "new s"}}, "old save"},
        {"after the rename, before the backup was dropped",
         {{"vorn1.nvri#backup", "old save"}, {"vorn1.nvri", "new save"}},
         "new save"},
        {"while a save in place was rewritten", {{"vorn1.nvri", "old save"}, {"vorn1.nvri~", "new"}}, "old save"},
        {"at the create of a first save", {{"vorn1.nvri~", ""}}, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& [name, bytes] : c.left) write_host_file(name, bytes);
        write_host_file("vorn2.nvri", "other slot");
        os9_init();
        EXPECT_EQ(read_host_file("vorn1.nvri"), c.after);
        EXPECT_EQ(read_host_file("vorn2.nvri"), "other slot");
        std::vector<std::string> expected = {"nvr_csd", "nvr_vorn1.nvri", "nvr_vorn2.nvri"};
        if (std::string(c.after) == "<missing>") expected.erase(expected.begin() + 1);
        EXPECT_EQ(folder(), expected);
    }
}

// Only a regular file is put back over a missing save; a folder (or
// anything else) of the backup's name stays where it is.
TEST_F(NvrSaves, OnlyARegularFileIsPutBack) {
    block("vorn1.nvri#backup");
    os9_init();
    EXPECT_EQ(type_of("vorn1.nvri"), fs::file_type::not_found);
    EXPECT_EQ(type_of("vorn1.nvri#backup"), fs::file_type::directory);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(host_file("vorn2.nvri#backup").string().c_str(), 0600), 0);
    os9_init();
    EXPECT_EQ(type_of("vorn2.nvri"), fs::file_type::not_found);
    EXPECT_EQ(type_of("vorn2.nvri#backup"), fs::file_type::fifo);
#endif
}

#ifndef _WIN32
// A FIFO with a save's name is not opened: the start-up's survey of the
// slots would otherwise wait for a writer for ever.
TEST_F(NvrSaves, AFifoWithASavesNameIsNoFileAndDoesNotWait) {
    const std::string fifo = host_file("vorn1.nvri").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (uint8_t mode : {uint8_t(1), uint8_t(3)}) {
        auto opened = std::async(std::launch::async, [mode] { return open("/nvr/vorn1.nvri", mode); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waited on the FIFO";
            int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_EQ(opened.get(), -216) << int(mode);
    }
    EXPECT_EQ(type_of("vorn1.nvri"), fs::file_type::fifo);
}
#endif

// The CSD file is written at a start only when its bytes are not already
// there: an unchanged one keeps its file (and its time), a changed one is
// replaced.
TEST_F(NvrSaves, TheCsdFileIsRewrittenOnlyWhenItsBytesDiffer) {
    const std::string expected = read_host_file("csd");
    ASSERT_EQ(expected.size(), 128u);
    fs::last_write_time(host_file("csd"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    const fs::file_time_type old_time = fs::last_write_time(host_file("csd"));   // as the file system keeps it
#ifndef _WIN32
    struct stat before;
    ASSERT_EQ(::stat(host_file("csd").string().c_str(), &before), 0);
#endif
    replace_calls = 0;
    os9_init();
    EXPECT_EQ(replace_calls, 0);
    EXPECT_EQ(fs::last_write_time(host_file("csd")), old_time);
#ifndef _WIN32
    struct stat after;
    ASSERT_EQ(::stat(host_file("csd").string().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
#endif

    for (const std::string& changed : {expected.substr(0, 127), expected + "x", std::string(128, 'x')}) {
        write_host_file("csd", changed);
        fs::last_write_time(host_file("csd"), old_time);
        replace_calls = 0;
        os9_init();
        EXPECT_EQ(replace_calls, 1);
        EXPECT_EQ(read_host_file("csd"), expected);
        EXPECT_NE(fs::last_write_time(host_file("csd")), old_time);
    }
    fs::remove(host_file("csd"));
    os9_init();
    EXPECT_EQ(read_host_file("csd"), expected);
}
