// The tests' program runner: arguments reach the program as they are (no
// shell splits or expands them), output and exit codes come back, and a
// program that cannot start is told apart from one that failed.
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
using namespace platform::testsupport;

TEST(RunProgram, ArgumentsArriveUnsplitAndUnexpanded) {
    const ProgramResult r = runProgram({"printf", "[%s]", "a b", "'c'", "$HOME", "*", "x;y"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "[a b]['c'][$HOME][*][x;y]");
}

TEST(RunProgram, ExitCodesAndProgramsThatCannotStart) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    for (const Case& c : {Case{{"true"}, 0}, Case{{"false"}, 1},
                          Case{{"no-such-program-anywhere"}, -1}, Case{{}, -1}}) {
        const ProgramResult r = runProgram(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.out, "");
    }
}

TEST(RunProgram, OutputLargerThanThePipeIsCollectedWhole) {
    // More than a pipe holds: the runner must read while the program writes.
    const ProgramResult r = runProgram({"head", "-c", "300000", "/dev/zero"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.size(), 300000u);
}

TEST(RunProgram, OutputIntoAFileReplacesItsContents) {
    const std::filesystem::path file = useFreshHome() / "out.txt";
    std::ofstream(file) << "old contents that are longer";
    EXPECT_EQ(runProgramTo({"printf", "new"}, file), 0);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "new");
    EXPECT_EQ(runProgramTo({"no-such-program-anywhere"}, file), -1);
}

} // namespace
