// The whole program, headless and native, on a builder disc with the synthetic
// main module: the kernel starts lib_start, which reaches this test build's
// main and ends the process with status 0 through lib_exit.
//
// This test program registers its own routine at the entry of main.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/lib/streams.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "runtime/cdi/disc.h"
#include "tests/host/host_test_support.h"
#include "tools/discbuild/discbuild.h"

using namespace host_test;

namespace {

// Both variables are how the guest routine reports to the test: main runs deep inside host_main,
// so it only records here, and the test body resets them before the run and asserts on them after
// it.
int main_calls;
std::vector<std::string> main_failures;

// Stops at the first zero byte or after 256 bytes, so a wrong pointer gives a bounded string that
// fails its comparison instead of an endless read.
std::string read_guest_string(uint32_t address) {
    std::string s;
    for (uint32_t i = 0; i < 256; i++) {
        uint8_t b = guest_read8(address + i);
        if (b == 0) break;
        s += char(b);
    }
    return s;
}

void check(bool ok, const char* what) {
    if (!ok) main_failures.push_back(what);
}

}  // namespace

ROUTINE_DECL(test_main, game_main_at);

// main(argc, argv, envp).
ROUTINE(test_main)
    COUNT(1);
    main_calls++;
    check(arg(1) == 1, "argc");
    // arg(2) is the guest address of the pointer array, so reaching the name takes two steps:
    // read32 fetches argv[0], then the string is read from there.
    check(read_guest_string(read32(arg(2))) == "cdi_vorn", "argv[0]");
    check(read32(arg(2) + 4) == 0, "argv ends after the name");
    check(arg(3) == uint32_t(lib_environ), "envp is environ");
    check(A5 == expected_a5 && A5 != 0, "A5");
    check(A6 == 0, "A6");
    {
        // The standard streams are set up before main: path 0 for reading, 1 and 2 for writing.
        uint32_t table = stream_table.address();
        check(read16(table + sr_flags) == (sf_read | sf_not_rbf) && read16(table + sr_path) == 0, "stdin");
        check(read16(table + stream_record_size + sr_flags) == sf_write &&
                  read16(table + stream_record_size + sr_path) == 1,
              "stdout");
        check(read16(table + 2 * stream_record_size + sr_flags) == sf_write &&
                  read16(table + 2 * stream_record_size + sr_path) == 2,
              "stderr");
    }
    check(read_guest_string(exec_path_variable.address()) == "PATH", "unpacked exec_path_variable");
    // The thunk is six bytes: 0x4EF9, the 68000's jump to an absolute long address, then the
    // 32-bit target at offset 2.
    check(read16(jt_fork.address()) == 0x4EF9 && read32(jt_fork.address() + 2) == 0x11f5d0, "jt_fork thunk");
    check(uint32_t(module_base) == main_module_address, "module_base");
    check(uint32_t(stack_low_water) >= uint32_t(stack_limit), "stack bookkeeping");
    // A nonzero return value on purpose: the test still expects status 0, so what main returns
    // must not become the exit status.
    D0 = 99;
    RTS();
END_ROUTINE(test_main)

namespace {

std::string program_path;

int32_t fake_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", program_path.c_str());
    return int32_t(program_path.size());
}

TEST(VornEndToEnd, HeadlessNativeRunFromLibStartToMainExitsWithZero) {
    fs::path dir = fresh_folder("vorn");
    fs::path program = dir / "program";
    fs::create_directories(program);
    // Must be set before host_main runs, because fake_module_path reads it; the log is later
    // looked for in the saves folder beside this path.
    program_path = native(program / "qarvex.exe");
    std::string bin = native(dir / "vorn.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "vorn.cue"), &error))
        << error;

    platform = native_platform();
    platform.module_path = fake_module_path;
    // Turns the end of the process into something exit_status_of can catch, so the test itself
    // survives the run.
    platform.exit_process = throw_exit;
    main_calls = 0;
    main_failures.clear();

    std::vector<std::string> words = {"qarvex", "--headless", bin};
    std::vector<char*> argv;
    // The pointers lead into the strings held by words, so words must outlive the run and must not
    // change after this loop.
    for (std::string& w : words) argv.push_back(w.data());
    int status = exit_status_of([&] { host_main(int(argv.size()), argv.data()); });

    // Closing flushes what is still buffered before the log is read back; clearing the pointer
    // keeps later code from using a closed file.
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
    std::string log = without_cr(file_text(program / "saves" / "recomp.log"));
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(main_calls, 1) << log;
    EXPECT_TRUE(main_failures.empty()) << ::testing::PrintToString(main_failures);
    EXPECT_NE(log.find("main module 'cdi_vorn' at 100000"), std::string::npos) << log;
    EXPECT_NE(log.find("F$Exit(0)"), std::string::npos) << log;
    EXPECT_EQ(interp_only, 0);

    // These globals outlive the test, so they are put back for whatever runs next in this process.
    platform = headless_platform();
    host_services = default_host_services();
    headless = 0;
    guest_memory_allocated = false;
    disc_open(nullptr);   // closes the image so that it can be removed
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
