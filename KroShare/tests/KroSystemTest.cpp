#include "KroShare/uKroSystem.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;

namespace {

// The folders come from the environment: each test sets its own and gives
// the process's back, so other tests of the program keep their temp folder.
class GetFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : Names)
            if (const char *value = std::getenv(name))
                FSaved.emplace_back(name, value);
        setenv("HOME", "/home/tester", 1);
        setenv("XDG_DATA_HOME", "/x/data", 1);
        setenv("XDG_CONFIG_HOME", "/x/config/", 1);
        setenv("TMPDIR", "/x/tmp/", 1);
    }
    void TearDown() override
    {
        SetFolderDocumentOverride("");
        for (const char *name : Names)
            unsetenv(name);
        for (const auto &[name, value] : FSaved)
            setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char *Names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(GetFolderTest, EachKindFromTheEnvironment)
{
    EXPECT_EQ(GetFolder(TFolderType::PrivateUserData), "/home/tester");
    EXPECT_EQ(GetFolder(TFolderType::PrivateAppDataLocal), "/x/data");
    EXPECT_EQ(GetFolder(TFolderType::PrivateAppDataRoaming), "/x/config");
    EXPECT_EQ(GetFolder(TFolderType::TemporaryData), "/x/tmp");
    EXPECT_EQ(GetLongTempPath(), "/x/tmp");
    EXPECT_EQ(GetFolder(TFolderType::PrivateUserDocuments), "/home/tester/Documents");
    EXPECT_EQ(GetFolder(TFolderType::PublicUserData), "/srv");
    EXPECT_EQ(GetFolder(TFolderType::PublicAppData), "/var/lib");
    EXPECT_EQ(GetFolder(TFolderType::ProgramFiles), "/opt");
    EXPECT_EQ(GetFolder(static_cast<TFolderType>(8)), "Error - invalid folder type passed to GetCorrectFolder");
}

TEST_F(GetFolderTest, DefaultsBelowHome)
{
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    unsetenv("TMPDIR");
    EXPECT_EQ(GetFolder(TFolderType::PrivateAppDataLocal), "/home/tester/.local/share");
    EXPECT_EQ(GetFolder(TFolderType::PrivateAppDataRoaming), "/home/tester/.config");
    EXPECT_EQ(GetFolder(TFolderType::TemporaryData), "/tmp");
}

TEST_F(GetFolderTest, DocumentOverride)
{
    SetFolderDocumentOverride("/data/reports");
    EXPECT_EQ(GetFolder(TFolderType::PrivateUserDocuments), "/data/reports");
    SetFolderDocumentOverride("");
    EXPECT_EQ(GetFolder(TFolderType::PrivateUserDocuments), "/home/tester/Documents");
}

TEST(KroSystem, CallStackOnlyWhenEnabled)
{
    EXPECT_EQ(GetCallStack(), "GetCallStack not enabled");
    SetCallStackMethod(1);
    const std::string stack = GetCallStack();
    SetCallStackMethod(0);
    EXPECT_NE(stack.find("KroShareTests"), std::string::npos) << stack;
    EXPECT_NE(stack.find('\n'), std::string::npos) << stack;
    EXPECT_EQ(GetCallStack(), "GetCallStack not enabled");
}

TEST(KroSystem, CommandLineSwitchesAreMatchedInLowerCase)
{
    // ctest starts each test with --gtest_filter=<Suite>.<Name>.
    const std::string filter = "--gtest_filter=krosystem.commandlineswitchesarematchedinlowercase";
    const bool startedByFilter = CommandLineParameterSet(filter);
    if (!startedByFilter)
        GTEST_SKIP() << "not started with a single-test filter";
    EXPECT_FALSE(CommandLineParameterSet("--gtest_filter=KroSystem.CommandLineSwitchesAreMatchedInLowerCase"));
    EXPECT_FALSE(CommandLineParameterSet("-debug"));
}

} // namespace
