#include "platform/uProgramFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("VELTO_HOME"); }
};

} // namespace

TEST_F(ProgramFolderTest, IsTheExecutablesFolderUnlessVeltoHomeIsSet)
{
    unsetenv("VELTO_HOME");
    EXPECT_EQ(platform::ProgramName(), "platformTests");
    EXPECT_EQ(platform::ProgramFolder() + "/platformTests", platform::ProgramPath());

    setenv("VELTO_HOME", "/srv/velto/", 1);
    EXPECT_EQ(platform::ProgramFolder(), "/srv/velto");
}

TEST_F(ProgramFolderTest, CommandLineLeavesOutTheProgram)
{
    const auto args = platform::CommandLineArguments();
    ASSERT_FALSE(args.empty()); // the test runner passes at least the test filter
    for (const auto &arg : args)
        EXPECT_EQ(arg.find("platformTests"), std::string::npos) << arg;
}
