#include "platform/uProgramFolder.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("VELTO_HOME"); }
};

} // namespace

// The expected folder is read here from the kernel's link, apart from the
// code under test.
TEST_F(ProgramFolderTest, IsTheExecutablesFolderUnlessVeltoHomeIsSet)
{
    char link[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    ASSERT_GT(length, 0);
    const std::string exe(link, static_cast<std::size_t>(length));
    const std::string folder = exe.substr(0, exe.rfind('/'));
    ASSERT_EQ(exe.substr(folder.size()), "/platformTests");

    unsetenv("VELTO_HOME");
    EXPECT_EQ(platform::ProgramPath(), exe);
    EXPECT_EQ(platform::ProgramName(), "platformTests");
    EXPECT_EQ(platform::ProgramFolder(), folder);
    setenv("VELTO_HOME", "", 1);
    EXPECT_EQ(platform::ProgramFolder(), folder) << "an empty setting is no setting";

    const std::pair<const char *, const char *> homes[] = {
        {"/srv/velto", "/srv/velto"},
        {"/srv/velto/", "/srv/velto"},
        {"/srv/velto//", "/srv/velto"},
        {"/", "/"},
        {"relative/home", "relative/home"},
    };
    for (const auto &[home, expected] : homes) {
        setenv("VELTO_HOME", home, 1);
        EXPECT_EQ(platform::ProgramFolder(), expected) << home;
    }
}

TEST_F(ProgramFolderTest, CommandLineLeavesOutTheProgram)
{
    const auto args = platform::CommandLineArguments();
    ASSERT_FALSE(args.empty()); // the test runner passes at least the test filter
    for (const auto &arg : args)
        EXPECT_EQ(arg.find("platformTests"), std::string::npos) << arg;
}
