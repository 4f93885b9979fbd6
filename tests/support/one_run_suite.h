// A GoogleTest suite of tests over one program run: the first case makes the
// run and the others read it; the run's folder goes when the suite ends.
// Suite is the suite's own class (each suite has its own run), RunRecord one
// with the run's folder as `dir`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

// The record of a run that the cases read no more of than its folders, its
// exit status and its log; ok says the run's disc was built.
struct ProgramRunRecord {
    std::filesystem::path dir, saves_folder;
    bool ok = false;
    int status = -1;
    std::string log;
};

template <class Suite, class RunRecord>
class OneRunSuite : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(run.dir, ignored);
    }
    // run = make(), unless the suite made its run already.
    template <class Make>
    static void run_once(Make make) {
        if (ran) return;
        ran = true;
        run = make();
    }
    static inline RunRecord run;
    static inline bool ran = false;
};
