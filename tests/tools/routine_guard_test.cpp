// The host-state guard on planted faults (every marked line reported, nothing
// else) and on code it must accept, and its reading of the source text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/routine_guard/routine_guard.h"

static std::string fixture(const char* name) {
    std::ifstream in(std::string(QARVEX_GUARD_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// line -> message of the lines marked "// finding: message".
static std::map<int, std::string> marked_findings(const std::string& text) {
    std::map<int, std::string> marked;
    std::istringstream lines(text);
    std::string line;
    const std::string marker = "// finding: ";
    for (int number = 1; std::getline(lines, line); number++) {
        size_t at = line.find(marker);
        if (at != std::string::npos) marked[number] = line.substr(at + marker.size());
    }
    return marked;
}

static std::map<int, std::string> reported(const GuardResult& result) {
    std::map<int, std::string> found;
    for (const GuardFinding& f : result.findings) {
        EXPECT_EQ(found.count(f.line), 0u) << "two findings on line " << f.line;
        found[f.line] = f.what;
    }
    return found;
}

TEST(RoutineGuard, ReportsEveryPlantedFaultAndNothingElse) {
    std::string text = fixture("planted_faults.cpp");
    ASSERT_FALSE(text.empty());
    GuardResult result = check_routine_bodies(text);
    EXPECT_EQ(result.routines, 3);
    std::map<int, std::string> marked = marked_findings(text);
    ASSERT_EQ(marked.size(), 11u);
    EXPECT_EQ(reported(result), marked);
    ASSERT_FALSE(result.findings.empty());
    EXPECT_EQ(result.findings[0].routine, "counts_its_calls");
    EXPECT_EQ(result.findings[1].routine, "keeps_d2_on_the_host");
}

TEST(RoutineGuard, AcceptsInitialisedTemporariesConstantsAndCodeOutsideRoutines) {
    GuardResult result = check_routine_bodies(fixture("clean.cpp"));
    EXPECT_EQ(result.routines, 2);
    EXPECT_TRUE(result.findings.empty()) << result.findings[0].line << ": " << result.findings[0].what;
}

TEST(RoutineGuard, ReadsTheSourceTextAsTheCompilerDoes) {
    struct Case {
        const char* name;
        std::string body;
        size_t findings;
    };
    const Case cases[] = {
        {"block comment", "/* static int a; */ D0 = 1;", 0},
        {"comment across lines", "/* int a;\n int b; */ int c;", 1},
        {"escaped quote", "log(\"\\\" int a;\"); int b;", 1},
        {"character literals", "D0 = ';'; D1 = '\\''; int a;", 1},
        {"digit separators", "D0 = 1'000; int a;", 1},
        {"preprocessor line", "#if 1\n int a;\n#endif\n", 1},
        {"continued preprocessor line", "#define X \\\n int a;\n D0 = 1;", 0},
        {"for header", "for (int i = 0; i < 2; i++) D0 += 1;", 0},
        {"if with a declaration after it", "if (D0) int a;", 1},
        {"label", "again: int a;", 1},
        {"qualified type", "std::uint32_t a;", 1},
        {"qualified call", "std::memset(p, 0, 4);", 0},
        {"member access", "slot.x = 1; slot->y = 2;", 0},
        {"reference initialised", "uint32_t& r = D0;", 0},
        {"constructor form", "Foo a(1, 2);", 0},
        {"static constexpr", "static constexpr int k = 3;", 0},
        {"constexpr local", "constexpr int k = 3;", 0},
        {"two statics", "static int a = 0; static int b;", 2},
        {"return and goto", "return x; goto y;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardResult result = check_routine_bodies("ROUTINE(r)\n" + c.body + "\nEND_ROUTINE(r)\n");
        EXPECT_EQ(result.routines, 1);
        EXPECT_EQ(result.findings.size(), c.findings);
    }
}

TEST(RoutineGuard, ABodyWithoutItsEndIsReported) {
    GuardResult result = check_routine_bodies("ROUTINE(open)\n  D0 = 1;\nEND_ROUTINE(other)\n");
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0].what, "ROUTINE without its END_ROUTINE");
    EXPECT_EQ(result.findings[0].line, 1);
}
