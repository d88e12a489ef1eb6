#include "testing/uReportProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// The peak is the child's own, not that of the process that started it: a
// spawned child shares its parent's pages until it runs its program, and
// the kernel's resource figures count them.
TEST(ReportProgramRun, ThePeakMemoryIsTheChildsOwn)
{
    std::vector<char> parentPages(256 << 20, 1);
    const TReportProgramResult run =
        RunReportProgram("/usr/bin/python3",
                         {"-c", "import time\nblock = b'x' * (64 << 20)\ntime.sleep(0.1)\nprint(len(block))"}, {},
                         std::filesystem::temp_directory_path());
    EXPECT_EQ(run.ExitCode, 0) << run.StandardError;
    EXPECT_EQ(run.StandardOutput, std::to_string(64 << 20) + "\n");
    EXPECT_GE(run.PeakKb, 64 * 1024);
    EXPECT_LT(run.PeakKb, 160 * 1024) << "with the parent's " << parentPages.size() / 1024 << " kB";
}

} // namespace
