#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct TProbeRun {
    int ExitCode = -1;
    std::string Output;
};

TProbeRun RunProbe(const std::string &filter)
{
    TProbeRun run;
    const std::string command = std::string(SUITE_SETUP_PROBE) + " --gtest_filter='" + filter + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
        run.Output.append(buffer.data(), read);
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Google Test's skip mark. Never in this test's own output, not even in a
// failure message, where CTest would take it for a skip of this test.
const std::string SkipMark = std::string("[  SKIP") + "PED ]";

bool HasSkipMark(const std::string &output)
{
    return output.find(SkipMark) != std::string::npos;
}

// The probe's output for a failure message, its skip marks written otherwise.
std::string Shown(std::string output)
{
    for (std::size_t at = output.find(SkipMark); at != std::string::npos; at = output.find(SkipMark, at))
        output.replace(at, SkipMark.size(), "(SKIPPED)");
    return output;
}

// CTest runs each test alone and takes the skip mark anywhere in its output
// for a deliberate skip, whatever the exit code.
TEST(TestMain, ASuiteWhoseSetUpFailedFailsItsTestsAndOnlyDeliberateSkipsPrintAsSkipped)
{
    const struct {
        const char *Filter;
        int ExitCode;
        bool Skipped;
        const char *Shows;
    } cases[] = {
        {"FailingSetUp.NeverRuns", 1, false, "[  FAILED  ] FailingSetUp.NeverRuns"},
        {"DeliberateSkip.SkipsItself", 0, true, "not on this machine"},
        {"Plain.Passes", 0, false, "[  PASSED  ] 1 test."},
        {"*", 1, true, "[  FAILED  ] FailingSetUp: SetUpTestSuite or TearDownTestSuite"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Filter);
        const TProbeRun run = RunProbe(test.Filter);
        EXPECT_EQ(run.ExitCode, test.ExitCode) << Shown(run.Output);
        EXPECT_EQ(HasSkipMark(run.Output), test.Skipped) << Shown(run.Output);
        EXPECT_NE(run.Output.find(test.Shows), std::string::npos) << Shown(run.Output);
    }
}

} // namespace
