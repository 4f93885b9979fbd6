// The log and the fatal report, with a fake platform that records message
// boxes and turns the exit into an exception.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "host/wiring.h"
#include "host/run_ahead.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"

namespace fs = std::filesystem;

struct ExitCalled {
    int status;
};

static std::vector<std::string> boxes;
static void record_box(const char* caption, const char* text, MessageIcon icon) {
    boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(int(icon)));
}
static void throw_exit(int status) { throw ExitCalled{status}; }

static std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class HostLog : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("qarvex_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
        log_open((dir / "recomp.log").string().c_str());
        host_services = host_wiring();
        platform = headless_platform();
        platform.message_box = record_box;
        platform.exit_process = throw_exit;
        boxes.clear();
        host_options.headless = 0;
        runahead_active = 0;
        cpu = CpuState{};
        set_name_table(nullptr, 0);
    }
    void TearDown() override {
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
        host_services = default_host_services();
        platform = headless_platform();
        runahead_active = 0;
        fs::remove_all(dir);
    }

    std::string log_text() { return read_file(dir / "recomp.log"); }

    // Runs a fatal report; returns the exit status it asked for.
    int fatal(const char* message) {
        try {
            fatal_error("%s", message);
        } catch (const ExitCalled& e) {
            return e.status;
        }
        return -1;
    }
};

// Lines as they are in the file: text mode stores CR LF on Windows.
static std::string lines(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

TEST_F(HostLog, EachLineIsInTheFileAtOnce) {
    log_message(1, "first %d", 1);
    EXPECT_EQ(lines(log_text()), "first 1\n");
    log_message(1, "second %s", "line");
    EXPECT_EQ(lines(log_text()), "first 1\nsecond line\n");
}

TEST_F(HostLog, LongMessagesAreCutTo1023Characters) {
    std::string long_text(1500, 'x');
    log_message(1, "%s", long_text.c_str());
    EXPECT_EQ(lines(log_text()), std::string(1023, 'x') + "\n");
}

TEST_F(HostLog, GuestTextIsAnArgumentNotAFormat) {
    log_message(1, "%s", "100%s %n");
    EXPECT_EQ(lines(log_text()), "100%s %n\n");
}

TEST_F(HostLog, SilentDuringRunAhead) {
    runahead_active = 1;
    log_message(1, "hidden");
    runahead_active = 0;
    log_message(1, "shown");
    EXPECT_EQ(lines(log_text()), "shown\n");
}

TEST_F(HostLog, FatalReportLogsRegistersAndTranslatedReturnAddresses) {
    static const RecompName names[] = {{0x100800, "main_loop"}, {0x104000, "helper"}};
    set_name_table(names, 2);
    guest_memory_init();
    for (int i = 0; i < 8; i++) {
        cpu.d[i] = 0xD0 + uint32_t(i);
        cpu.a[i] = 0xA0 + uint32_t(i);
    }
    cpu.a[7] = 0x8000;
    cpu.pc = 0x104010;
    cpu.instruction_count = 123456;        // guest code has run
    guest_write32(0x8000, 0x104012);       // stack+000: a translated return address
    guest_write32(0x8004, 0x0000BEEF);     // not one: skipped
    guest_write32(0x8008, 0x0E0047);       // just below the range: skipped
    guest_write32(0x800C, 0x120055);       // the last address of the range
    guest_write32(0x8000 + 63 * 4, 0x100802);
    guest_write32(0x8000 + 64 * 4, 0x100804);   // beyond the 64 longs scanned
    guest_write8(0x123456, 0x5A);

    EXPECT_EQ(fatal("it broke"), 1);
    EXPECT_EQ(lines(log_text()),
              "FATAL: it broke\n"
              "  pc=104010 d=000000d0 000000d1 000000d2 000000d3 000000d4 000000d5 000000d6 000000d7\n"
              "  a=000000a0 000000a1 000000a2 000000a3 000000a4 000000a5 000000a6 00008000\n"
              "  stack+000: 104012 (helper)\n"
              "  stack+00c: 120055 (helper)\n"
              "  stack+0fc: 100802 (main_loop)\n");
    std::string dump = read_file(dir / "ramdump.bin");
    ASSERT_EQ(dump.size(), 16777216u);
    EXPECT_EQ(uint8_t(dump[0x123456]), 0x5A);
    EXPECT_EQ(uint8_t(dump[0x8003]), 0x12);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Recomp fatal error|it broke|" + std::to_string(int(message_icon_error)));
}

TEST_F(HostLog, HeadlessFatalReportShowsNothing) {
    guest_memory_init();
    host_options.headless = 1;
    EXPECT_EQ(fatal("quiet"), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(lines(log_text()).find("FATAL: quiet\n"), std::string::npos);
    host_options.headless = 0;
}

TEST_F(HostLog, FatalBeforeGuestMemoryExistsNeitherScansNorDumps) {
    guest_memory_allocated = false;
    cpu.a[7] = 0x8000;
    EXPECT_EQ(fatal("Could not find the Gloamhold disc image."), 1);
    std::string text = lines(log_text());
    EXPECT_NE(text.find("FATAL: Could not find the Gloamhold disc image.\n"), std::string::npos);
    EXPECT_EQ(text.find("stack+"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "ramdump.bin"));
    EXPECT_EQ(boxes.size(), 1u);
}

// A start-up that ends on its input before any guest instruction has run has
// no registers or stack worth showing: the report is its message (and the
// memory dump once memory exists).
TEST_F(HostLog, BeforeAnyGuestCodeHasRunTheReportHasNoRegisters) {
    guest_memory_init();
    cpu.a[7] = 0x8000;
    guest_write32(0x8000, 0x104012);
    EXPECT_EQ(fatal("cdi_vorn not found on disc"), 1);
    EXPECT_EQ(lines(log_text()), "FATAL: cdi_vorn not found on disc\n");
    EXPECT_TRUE(fs::exists(dir / "ramdump.bin"));
    EXPECT_EQ(boxes.size(), 1u);

    // Inside a run loop the registers are shown, even at count 0.
    fs::remove(dir / "ramdump.bin");
    run_depth = 1;
    EXPECT_EQ(fatal("in the run loop"), 1);
    run_depth = 0;
    EXPECT_NE(lines(log_text()).find("FATAL: in the run loop\n  pc=000000 d="), std::string::npos) << log_text();
}

TEST_F(HostLog, FatalDuringRunAheadStillSaysWhy) {
    guest_memory_init();
    runahead_active = 1;
    log_message(1, "hidden field line");
    EXPECT_EQ(fatal("died in a hidden field"), 1);
    std::string text = lines(log_text());
    EXPECT_EQ(text.find("hidden field line"), std::string::npos);
    EXPECT_EQ(text.rfind("FATAL: died in a hidden field\n", 0), 0u);
    EXPECT_TRUE(fs::exists(dir / "ramdump.bin"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(HostLog, AFatalMessageIsCutLikeAnyLine) {
    guest_memory_allocated = false;
    std::string long_text(1500, 'y');
    EXPECT_EQ(fatal(long_text.c_str()), 1);
    std::string first = lines(log_text()).substr(0, lines(log_text()).find('\n'));
    EXPECT_EQ(first, "FATAL: " + std::string(1023 - 7, 'y'));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].size(), std::string("Recomp fatal error|").size() + 1023 + 2);
}
