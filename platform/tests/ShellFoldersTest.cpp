#include "platform/uShellFolders.h"
#include "testing/uTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test runs in a process of its own, so the environment is ours.
class ShellFolders : public ::testing::Test {
protected:
    ShellFolders()
    {
        setenv("HOME", "/home/tester", 1);
        setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
    }
    void UserDirs(const std::string &text) const { std::ofstream(FConfig / "user-dirs.dirs") << text; }

    TTempFolder FConfigFolder;
    fs::path FConfig = FConfigFolder.Path();
};

TEST_F(ShellFolders, DocumentsFromUserDirs)
{
    struct {
        const char *file;
        const char *documents;
    } const cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/tester/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs/\"\r\n", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIR=\"docs\"\n", "/home/tester/Documents"},
        {"XDG_DOCUMENTS_DIRX=\"/elsewhere\"\n", "/home/tester/Documents"},
    };
    for (const auto &c : cases) {
        UserDirs(c.file);
        EXPECT_EQ(platform::DocumentsFolder(), c.documents) << c.file;
    }
}

TEST_F(ShellFolders, NoHomeGivesEmptyUserFolders)
{
    setenv("HOME", "relative", 1);
    unsetenv("XDG_DATA_HOME");
    // The account's home folder stands in for a relative $HOME.
    const std::string home = platform::HomeFolder();
    EXPECT_TRUE(home.empty() || home.starts_with('/')) << home;
    EXPECT_EQ(platform::LocalAppDataFolder(), home.empty() ? "" : home + "/.local/share");
}

} // namespace
