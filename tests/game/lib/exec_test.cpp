// Program execution: the parameter block, the start with one load and retry,
// the module search along the path variable, the environment lookup and the
// two copy routines. The string routines and the bindings are doubles.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/lib/bindings.h"
#include "game/lib/exec.h"
#include "game/lib/globals.h"
#include "game/lib/strings.h"
#include "tests/game/routine_doubles.h"

namespace {

// Runs the program-start, module-search, environment and copy routines on a bare guest machine,
// with the string routines and system bindings they call replaced by doubles. The doubles read a
// script from the global calls and record in it what they were asked, so a test fills the script,
// runs the routine and then compares the records. LibExec::SetUp resets the machine, the script
// and the registers, and has to run before each case. Snapshots taken just before a run limit
// which guest memory the routine may change.
constexpr uint32_t a5 = 0x40000;
constexpr uint32_t stack_top = 0x8000;
constexpr uint32_t block_at = 0x50000;
constexpr uint32_t strings_at = 0x60000;

// ---- doubles ----------------------------------------------------------------

struct Calls {
    // Compares the records member by member, so that the two runs made by call can be held against
    // each other.
    bool operator==(const Calls&) const = default;
    std::vector<uint32_t> srqmem_sizes;
    bool srqmem_fails = false;
    std::vector<std::pair<uint32_t, uint32_t>> srtmem;   // (size, address)
    std::vector<std::string> loads;                      // names asked of lib_load_module
    std::vector<uint32_t> load_modes;
    std::map<std::string, uint32_t> load_results;       // name -> header; absent: fails
    std::map<std::string, uint32_t> load_errors;        // name -> error when it fails (default 216)
    std::vector<uint32_t> detached;
    std::vector<std::vector<uint32_t>> forks;           // the eight arguments
    std::vector<uint32_t> fork_results;                 // per call; -1 sets lib_errno to fork_error
    uint32_t fork_error = 216;
    std::string fork_block;                              // the block as the first start saw it
};
// Global because the doubles are plain functions and have no access to the fixture.
Calls calls;

// The doubles share one convention: arguments come from arg, the result goes into D0, and the
// value returned is the one popped from the guest stack, read after the arguments.
uint32_t strlen_double(uint32_t) {
    D0 = uint32_t(guest_string(arg(1), 4096).size());
    return pop32();
}
uint32_t strcpy_double(uint32_t) {
    std::string s = guest_string(arg(2), 4096);
    put_guest_string(arg(1), s);
    D0 = arg(1);
    return pop32();
}
uint32_t strcat_double(uint32_t) {
    std::string d = guest_string(arg(1), 4096);
    put_guest_string(arg(1) + uint32_t(d.size()), guest_string(arg(2), 4096));
    D0 = arg(1);
    return pop32();
}
// After the source's zero the rest of the n bytes is filled with zeros. A source of n or more
// characters leaves no terminator, and a count of zero or less writes nothing.
uint32_t strncpy_double(uint32_t) {
    uint32_t dst = arg(1), src = arg(2);
    int32_t n = int32_t(arg(3));
    bool ended = false;
    for (int32_t i = 0; i < n; i++) {
        uint8_t b = ended ? 0 : guest_read8(src + uint32_t(i));
        if (b == 0) ended = true;
        guest_write8(dst + uint32_t(i), b);
    }
    D0 = dst;
    return pop32();
}
uint32_t strchr_double(uint32_t) {
    uint32_t s = arg(1);
    uint8_t ch = uint8_t(arg(2));
    D0 = 0;
    for (uint32_t i = 0;; i++) {
        uint8_t b = guest_read8(s + i);
        // Compared before the test for the end, so a search for 0 finds the terminator.
        if (b == ch) {
            D0 = s + i;
            break;
        }
        if (b == 0) break;
    }
    return pop32();
}
uint32_t srqmem_size_double(uint32_t) {
    uint32_t size = arg(1), granted_out = arg(2);
    calls.srqmem_sizes.push_back(size);
    if (calls.srqmem_fails) {
        lib_errno = 207;
        D0 = 0xFFFFFFFF;
    } else {
        // Grants a multiple of 16, for example 32 bytes for a request of 20, so that a caller
        // freeing the requested size and not the granted one is noticed.
        guest_write32(granted_out, (size + 15) & ~15u);
        D0 = block_at;
    }
    return pop32();
}
uint32_t srtmem_quiet_double(uint32_t) {
    calls.srtmem.push_back({arg(1), arg(2)});
    return pop32();
}
uint32_t load_module_double(uint32_t) {
    std::string name = guest_string(arg(1));
    // Recorded before the outcome is chosen, so failed attempts appear in loads too.
    calls.loads.push_back(name);
    calls.load_modes.push_back(arg(2));
    auto found = calls.load_results.find(name);
    if (found != calls.load_results.end()) {
        D0 = found->second;
    } else {
        auto error = calls.load_errors.find(name);
        lib_errno = error != calls.load_errors.end() ? error->second : 216;
        D0 = 0xFFFFFFFF;
    }
    return pop32();
}
uint32_t detach_double(uint32_t) {
    calls.detached.push_back(arg(1));
    D0 = arg(1);
    return pop32();
}
uint32_t fork_double(uint32_t) {
    std::vector<uint32_t> args;
    for (int k = 1; k <= 8; k++) args.push_back(arg(k));
    // The block is copied at the first start, since the caller gives the memory back before the
    // test can look. args counts from 0, so args[1] is the size and args[2] the address.
    if (calls.forks.empty()) calls.fork_block = guest_bytes(args[2], args[1]);
    size_t i = calls.forks.size();
    calls.forks.push_back(args);
    // Starts beyond the end of the script fail.
    D0 = i < calls.fork_results.size() ? calls.fork_results[i] : 0xFFFFFFFF;
    // A successful start leaves lib_errno alone, so an error from an earlier start stays visible.
    if (D0 == 0xFFFFFFFF) lib_errno = calls.fork_error;
    // Caller-saved registers a real binding may leave changed.
    A0 = 0xBAD0;
    A1 = 0xBAD1;
    D1 = 0xBAD2;
    return pop32();
}

class LibExec : public ::testing::Test {
  protected:
    uint32_t next_string = strings_at;

    void SetUp() override {
        harness_reset();
        install_doubles({{lib_strlen_at, strlen_double},
                         {lib_strcpy_at, strcpy_double},
                         {lib_strcat_at, strcat_double},
                         {lib_strncpy_at, strncpy_double},
                         {lib_strchr_at, strchr_double},
                         {lib_srqmem_size_at, srqmem_size_double},
                         {lib_srtmem_quiet_at, srtmem_quiet_double},
                         {lib_load_module_at, load_module_double},
                         {lib_detach_at, detach_double},
                         {lib_fork_at, fork_double}});
        calls = Calls{};
        A5 = a5;
        expected_a5 = a5;
        A7 = stack_top;
        for (int i = 2; i < 8; i++) cpu.d[i] = 0xD000u + uint32_t(i);
        for (int i = 2; i < 7; i++) cpu.a[i] = 0xA000u + uint32_t(i);
        // The loop above also wrote 0xA005 into A5, the base the expected global addresses are
        // counted from, so it is set again.
        A5 = a5;
        A6 = 0xA006;
    }
    // A5 and A7 are compared with their own start values: the global base must be unchanged and
    // the stack back where it was before the arguments were pushed.
    void expect_saved_registers() {
        for (int i = 2; i < 8; i++) EXPECT_EQ(cpu.d[i], 0xD000u + uint32_t(i)) << "D" << i;
        for (int i = 2; i < 5; i++) EXPECT_EQ(cpu.a[i], 0xA000u + uint32_t(i)) << "A" << i;
        EXPECT_EQ(A5, a5);
        EXPECT_EQ(A6, 0xA006u);
        EXPECT_EQ(A7, stack_top);
    }
    // Hands out ascending addresses. SetUp does not rewind next_string, so cases that run SetUp
    // again within one test still get new ones.
    uint32_t string(const std::string& s) {
        uint32_t at = next_string;
        put_guest_string(at, s);
        next_string += uint32_t(s.size()) + 1;
        return at;
    }
    // Writes the strings first, then the pointer table on the next multiple of 4, closed by a null
    // pointer. From 0x60000, {"kid", "x"} takes 6 bytes, so the table starts at 0x60008.
    uint32_t vector(const std::vector<std::string>& strings) {
        std::vector<uint32_t> pointers;
        for (const std::string& s : strings) pointers.push_back(string(s));
        next_string = (next_string + 3) & ~3u;
        uint32_t at = next_string;
        for (uint32_t p : pointers) {
            guest_write32(next_string, p);
            next_string += 4;
        }
        guest_write32(next_string, 0);
        next_string += 4;
        return at;
    }
    // Pushes the arguments of a stack call, last first, and runs it both ways
    // (without yields, then with one at every back-edge), each from the same
    // state and the same double script; both must end alike. Leaves the state
    // and the double records of the run without yields.
    void call(uint32_t entry, const std::vector<uint32_t>& args) {
        run_twice(entry, {.args = args, .twice = true, .host = {host_value(calls, "the doubles' records")}});
        EXPECT_EQ(cpu.pc, harness_sentinel());
    }
    uint32_t exec(const std::string& name, const std::vector<std::string>& args, const std::vector<std::string>& envs,
                  bool envp_null = false) {
        // The program name doubles as argv[0], and the same guest address is passed as the name to
        // start.
        std::vector<std::string> argv = {name};
        argv.insert(argv.end(), args.begin(), args.end());
        uint32_t argv_at = vector(argv);
        uint32_t envp_at = envp_null ? 0 : vector(envs);
        uint32_t name_at = guest_read32(argv_at);
        // Taken after the strings and vectors are written, so they do not count as changes made by
        // the routine.
        calls_before = take_snapshot();
        call(lib_exec_at, {lib_fork_at, name_at, argv_at, envp_at, 0x1000, 0xFFFF0080, 0x12340004});
        return name_at;
    }
    GuestSnapshot calls_before;
};

// ---- the parameter block ------------------------------------------------------

struct BlockCase {
    const char* what;
    std::string name;
    std::vector<std::string> args, envs;
};

TEST_F(LibExec, ParameterBlockLayout) {
    const BlockCase cases[] = {
        {"no arguments, no environment", "kid", {}, {}},
        {"no arguments, even-length name", "kids", {}, {}},
        {"one argument", "kid", {"x"}, {}},
        {"two arguments", "kid", {"ab", "c"}, {}},
        {"arguments and environment", "bumper", {"-q", "two"}, {"PATH=/dd", "A=1"}},
        {"environment only", "kid", {}, {"HOME=/h0"}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Run again for each case, because the doubles' records would otherwise add up and the
        // counts of one below would fail from the second case on.
        SetUp();
        calls.fork_results = {7};
        uint32_t name_at = exec(c.name, c.args, c.envs);
        std::string expected = exec_block(c.name, c.args, c.envs);
        EXPECT_EQ(D0, 7u);
        ASSERT_EQ(calls.srqmem_sizes.size(), 1u);
        EXPECT_EQ(calls.srqmem_sizes[0], expected.size());
        ASSERT_EQ(calls.forks.size(), 1u);
        EXPECT_EQ(calls.fork_block, expected);
        // The last three arguments of lib_exec reach the start routine unchanged, behind the name,
        // the block's size and address, and two zeros.
        const std::vector<uint32_t> fork_args = {name_at, uint32_t(expected.size()), block_at, 0, 0, 0x1000,
                                                 0xFFFF0080, 0x12340004};
        EXPECT_EQ(calls.forks[0], fork_args);
        ASSERT_EQ(calls.srtmem.size(), 1u);
        // The size given back is the granted one, rounded up to 16, not the size asked for.
        EXPECT_EQ(calls.srtmem[0].first, (expected.size() + 15) & ~size_t(15));
        EXPECT_EQ(calls.srtmem[0].second, block_at);
        EXPECT_TRUE(calls.loads.empty());
        expect_saved_registers();
        expect_changes_only(calls_before,
                            {{block_at, block_at + uint32_t(expected.size())},
                             {a5 - 2694, a5 - 2690},
                             {stack_top - 512, stack_top}},
                            c.what);
    }
    // The edge cases read directly off the bytes.
    std::string none = exec_block("kid", {}, {});
    // The cast is needed where char is signed: the byte would otherwise compare as -4 and not
    // 0xFC.
    EXPECT_EQ(uint8_t(none[2]), 0xFC);
    // The length is given because the literal contains a zero byte, at which the string would
    // otherwise end.
    EXPECT_EQ(none.substr(0, 4), std::string("\r\0\xFC\x01", 4));
    std::string one = exec_block("kid", {"x"}, {});
    EXPECT_EQ(one.substr(0, 6), std::string("x\0\r\0\xFC\x01", 6));
}

TEST_F(LibExec, NoEnvironmentVectorIsAnEmptyOne) {
    calls.fork_results = {3};
    exec("kid", {"x"}, {}, true);
    EXPECT_EQ(D0, 3u);
    EXPECT_EQ(calls.fork_block, exec_block("kid", {"x"}, {}));
}

TEST_F(LibExec, AllocationFailureReturnsMinusOneAndStartsNothing) {
    // With no block there is nothing to start and nothing to free, and the allocation's own error
    // 207 has to remain in lib_errno.
    calls.srqmem_fails = true;
    exec("kid", {}, {});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), 207u);
    EXPECT_TRUE(calls.forks.empty());
    EXPECT_TRUE(calls.srtmem.empty());
    expect_saved_registers();
}

struct RetryCase {
    const char* what;
    std::vector<uint32_t> fork_results;
    uint32_t fork_error;
    bool load_succeeds;
    size_t forks;
    std::vector<uint32_t> detached;
    uint32_t result;
    uint32_t errno_after;
};

TEST_F(LibExec, StartRetriesOnceAfterLoadingTheModule) {
    // Only error 216 leads to a load. In the first case the start fails with 216, the module loads
    // at 0x90000, the second start returns 9 and the module is detached; lib_errno stays 216
    // because success does not clear it. With error 221 no load is tried, although it would
    // succeed.
    const RetryCase cases[] = {
        {"unknown module loaded, second start succeeds", {0xFFFFFFFF, 9}, 216, true, 2, {0x90000}, 9, 216},
        {"unknown module cannot be loaded", {0xFFFFFFFF}, 216, false, 1, {}, 0xFFFFFFFF, 216},
        {"other error: no load", {0xFFFFFFFF}, 221, true, 1, {}, 0xFFFFFFFF, 221},
        {"second start fails too: one load only", {0xFFFFFFFF, 0xFFFFFFFF}, 216, true, 2, {0x90000}, 0xFFFFFFFF,
         216},
        {"first start succeeds", {5}, 216, true, 1, {}, 5, 0},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        calls.fork_results = c.fork_results;
        calls.fork_error = c.fork_error;
        if (c.load_succeeds) calls.load_results["kid"] = 0x90000;
        exec("kid", {}, {});
        EXPECT_EQ(D0, c.result);
        EXPECT_EQ(calls.forks.size(), c.forks);
        EXPECT_EQ(calls.detached, c.detached);
        // The block is freed exactly once whatever the outcome, also after two failed starts.
        EXPECT_EQ(calls.srtmem.size(), 1u);
        EXPECT_EQ(uint32_t(lib_errno), c.errno_after);
        if (c.forks == 2) {
            // The retry passes the same eight arguments, block address included.
            EXPECT_EQ(calls.forks[0], calls.forks[1]);
        }
        expect_saved_registers();
    }
}

// ---- the module search --------------------------------------------------------

struct SearchCase {
    const char* what;
    std::string name;
    std::string path_list;   // "" = no variable in the environment
    std::map<std::string, uint32_t> results;
    std::map<std::string, uint32_t> errors;
    std::vector<std::string> tried;
    uint32_t result;
    std::string buffer;
};

TEST_F(LibExec, ModuleSearchAlongThePathVariable) {
    // The bare name is tried first, then each directory from left to right. Error 216 moves the
    // search on and another error ends it. The 300-character directory would give "/m" at the end
    // of 302 characters, so it is passed over without a load and "/cd/m" comes next.
    const SearchCase cases[] = {
        {"found directly", "m", "/dd:/cd", {{"m", 0x7000}}, {}, {"m"}, 0x7000, "m"},
        {"second directory", "m", "/dd:/cd", {{"/cd/m", 0x7100}}, {}, {"m", "/dd/m", "/cd/m"}, 0x7100, "/cd/m"},
        {"first directory", "m", "/dd:/cd", {{"/dd/m", 0x7200}}, {}, {"m", "/dd/m"}, 0x7200, "/dd/m"},
        {"other error stops the search", "m", "/dd:/cd", {}, {{"/dd/m", 215}}, {"m", "/dd/m"}, 0xFFFFFFFF, ""},
        {"other error on the name: no search", "m", "/dd:/cd", {}, {{"m", 221}}, {"m"}, 0xFFFFFFFF, ""},
        {"nowhere", "m", "/dd:/cd", {}, {}, {"m", "/dd/m", "/cd/m"}, 0xFFFFFFFF, ""},
        {"a name beginning with / is not searched", "/m", "/dd:/cd", {}, {}, {"/m"}, 0xFFFFFFFF, ""},
        {"no path variable", "m", "", {}, {}, {"m"}, 0xFFFFFFFF, ""},
        {"an empty entry gives /name", "m", ":/cd", {{"/m", 0x7300}}, {}, {"m", "/m"}, 0x7300, "/m"},
        {"a candidate past 255 characters is skipped", "m", std::string(300, 'd') + ":/cd", {{"/cd/m", 0x7400}}, {},
         {"m", "/cd/m"}, 0x7400, "/cd/m"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        put_guest_string(exec_path_variable.address(), "PATH");
        // A different variable comes first, so the lookup has to step past an entry that does not
        // match.
        std::vector<std::string> env = {"HOME=/h0"};
        if (!c.path_list.empty()) env.push_back("PATH=" + c.path_list);
        lib_environ = vector(env);
        calls.load_results = c.results;
        calls.load_errors = c.errors;
        uint32_t name_at = string(c.name);
        const uint32_t buffer = 0x70000;
        // The filler makes an empty result meaningful: a failed search has to store a zero at the
        // start. It also lies beyond byte 256, where nothing may be written.
        guest_fill(buffer, 0xEE, 0x200);
        GuestSnapshot before = take_snapshot();
        call(exec_load_module_at, {name_at, 0x12348001, buffer});
        EXPECT_EQ(D0, c.result);
        EXPECT_EQ(calls.loads, c.tried);
        // Only the low word of the mode is used and it is sign-extended: 0x12348001 gives 0x8001,
        // which becomes 0xFFFF8001.
        for (uint32_t mode : calls.load_modes) EXPECT_EQ(mode, 0xFFFF8001u);
        EXPECT_EQ(guest_string(buffer), c.buffer);
        expect_saved_registers();
        // The long at a5 - 2724 is allowed to change because failed loads set lib_errno.
        expect_changes_only(before, {{buffer, buffer + 256}, {a5 - 2724, a5 - 2720}, {stack_top - 512, stack_top}},
                            c.what);
    }
}

TEST_F(LibExec, ModuleSearchWithoutABufferUsesItsFrame) {
    put_guest_string(exec_path_variable.address(), "PATH");
    lib_environ = vector({"PATH=/dd"});
    calls.load_results["/dd/m"] = 0x7500;
    uint32_t name_at = string("m");
    GuestSnapshot before = take_snapshot();
    // With a buffer address of 0 the candidate "/dd/m" is built on the stack, so no memory outside
    // the stack and lib_errno may change.
    call(exec_load_module_at, {name_at, 0, 0});
    EXPECT_EQ(D0, 0x7500u);
    expect_saved_registers();
    expect_changes_only(before, {{a5 - 2724, a5 - 2720}, {stack_top - 512, stack_top}}, "frame buffer");
}

// ---- the environment ---------------------------------------------------------

TEST_F(LibExec, GetenvAndMatch) {
    struct Case {
        const char* name;
        const char* value;   // null: no match
    } cases[] = {{"PATH", "/dd"}, {"PATH=", "/dd"}, {"PAT", nullptr}, {"PATHS", nullptr}, {"A", "1"},
                 {"", "x"},       {"B", "first"}};
    // The order and the odd entries matter: of the two B entries the first wins, and the empty
    // name matches "=x" but not "A=1" before it.
    lib_environ = vector({"A=1", "PATH=/dd", "B=first", "B=second", "=x"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t name_at = string(c.name);
        GuestSnapshot before = take_snapshot();
        call(lib_getenv_at, {name_at});
        if (c.value) {
            ASSERT_NE(D0, 0u);
            EXPECT_EQ(guest_string(D0), c.value);
        } else {
            EXPECT_EQ(D0, 0u);
        }
        expect_saved_registers();
        expect_changes_only(before, {{stack_top - 64, stack_top}}, c.name);
    }
    // A null environment pointer counts as an environment without entries.
    lib_environ = 0;
    call(lib_getenv_at, {string("PATH")});
    EXPECT_EQ(D0, 0u);
}

TEST_F(LibExec, EnvMatchResults) {
    struct Case {
        const char* name;
        const char* entry;
        int32_t after;   // offset into entry of the result, -1 for 0
    } cases[] = {{"PATH", "PATH=/dd", 5}, {"PATH=", "PATH=/dd", 5}, {"PAT", "PATH=/dd", -1},
                 {"PATH", "PATH", -1},     {"X=y", "X=z", 2},        {"", "=v", 1}, {"AB", "A=B", -1}};
    // A match needs an equals sign in the entry right where the name ends, and the result points
    // behind it. An equals sign in the name ends it too, so "X=y" matches "X=z" with offset 2,
    // whatever follows. "PATH" without a sign gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t name_at = string(c.name), entry_at = string(c.entry);
        call(env_match_at, {name_at, entry_at});
        EXPECT_EQ(D0, c.after < 0 ? 0u : entry_at + uint32_t(c.after));
    }
}

// ---- the copy routines ---------------------------------------------------------

TEST_F(LibExec, AppendWordAndCopyBytes) {
    uint32_t src = string("word");
    const uint32_t dst = 0x71000;
    guest_fill(dst, 0xEE, 16);
    GuestSnapshot before = take_snapshot();
    call(exec_append_word_at, {dst, src});
    EXPECT_EQ(D0, dst + 5);
    // Four letters and a space make five bytes, and the returned address is the one after the
    // space. The sixth byte keeps its filler, so no terminator is written.
    EXPECT_EQ(guest_bytes(dst, 6), "word \xEE");
    expect_changes_only(before, {{dst, dst + 5}, {stack_top - 64, stack_top}}, "append");

    // The count is taken as a signed 16-bit number: 0x20005 copies 5 bytes, 0x10000 none, and
    // 0x18000 has the low word 0x8000, which is negative and copies none.
    struct Case {
        uint32_t count;
        uint32_t copied;
    } cases[] = {{3, 3}, {0, 0}, {0x10000, 0}, {0x18000, 0}, {0xFFFFFFFF, 0}, {0x20005, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        guest_fill(dst, 0xEE, 16);
        uint32_t from = string("abcdefgh");
        GuestSnapshot copy_before = take_snapshot();
        call(exec_copy_bytes_at, {dst, from, c.count});
        EXPECT_EQ(D0, dst + c.copied);
        EXPECT_EQ(guest_bytes(dst, c.copied), std::string("abcdefgh").substr(0, c.copied));
        // The range excludes its end, so with nothing copied it is empty and a single byte written
        // at dst would be reported.
        expect_changes_only(copy_before, {{dst, dst + c.copied}, {stack_top - 64, stack_top}}, "copy");
    }
}

}  // namespace
