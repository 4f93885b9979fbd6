// Files written for the player (NVR saves, states, settings, the launcher ini)
// replace the old ones through the platform's replace_file, whose new data
// must be on disk before the rename and the rename on disk after it. On Linux
// this program's own fsync stands in for the C library's, to see what is
// flushed and when.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/platform/platform.h"
#include "host/settings.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

namespace {
struct Flush {
    std::string path;     // what the descriptor names
    std::string target;   // the target file's content at that moment
};
std::vector<Flush> flushes;
std::string watched_target;   // empty: flushes are not recorded
}   // namespace

extern "C" int fsync(int fd) {
    if (!watched_target.empty()) {
        char link[64], name[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, name, sizeof name - 1);
        name[n > 0 ? n : 0] = 0;
        flushes.push_back({name, file_text(watched_target)});
    }
    return int(syscall(SYS_fsync, fd));
}

class DurableFiles : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        platform = headless_platform();
        dir = fs::canonical(fresh_folder("durable"));
        flushes.clear();
    }
    void TearDown() override {
        watched_target.clear();
        fs::remove_all(dir);
    }
};

TEST_F(DurableFiles, TheNewDataIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
    write_file(dir / "save", "old");
    write_file(dir / "save.tmp", "new");
    watched_target = (dir / "save").string();
    ASSERT_EQ(platform.replace_file((dir / "save.tmp").c_str(), (dir / "save").c_str()), 0);
    watched_target.clear();
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].path, (dir / "save.tmp").string());
    EXPECT_EQ(flushes[0].target, "old");   // not yet renamed
    EXPECT_EQ(flushes[1].path, dir.string());
    EXPECT_EQ(flushes[1].target, "new");
    EXPECT_EQ(file_text(dir / "save"), "new");
    EXPECT_FALSE(fs::exists(dir / "save.tmp"));

    // A source that is not there moves nothing.
    EXPECT_EQ(platform.replace_file((dir / "missing").c_str(), (dir / "save").c_str()), -1);
    EXPECT_EQ(file_text(dir / "save"), "new");
}

TEST_F(DurableFiles, SettingsAreFlushedBeforeTheyReplaceTheOldFile) {
    std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.c_str());
    char path[700];
    settings_path(path, int32_t(sizeof path));
    write_file(path, "aspect=1\n");
    watched_target = path;
    save_settings();
    watched_target.clear();
    ASSERT_GE(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].path, std::string(path) + ".tmp");
    EXPECT_EQ(flushes[0].target, "aspect=1\n");
    EXPECT_NE(file_text(path), "aspect=1\n");
}

#endif
