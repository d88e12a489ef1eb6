#include "server/actions/uCvActionLogClean.h"

#include "server/actions/uCvActionParams.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

using namespace server;

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

TEST(FileMask, StarAndQuestionMarkMatchAnyLetterCase)
{
    const struct {
        const char *Name;
        const char *Mask;
        bool Matches;
    } cases[] = {
        {"240701_CvMonitorServer.log", "*.log", true},
        {"OLD.LOG", "*.log", true},
        {"server.log.bak", "*.log", false},
        {"server.lo", "*.log", false},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"abcbd", "a*bd", true},
        {"aXbYc", "a*b*c", true},
        {"aXbY", "a*b*c", false},
        {"", "*", true},
        {"a", "", false},
        {"x.log", "x.log", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesFileMask(c.Name, c.Mask), c.Matches) << c.Name << " / " << c.Mask;
}

class LogClean : public ::testing::Test {
protected:
    static constexpr sys_seconds Start{sys_days{year{2024} / 7 / 1} + hours(10)};

    // A file of the log folder last written that long before now.
    void File(const std::string &name, seconds age)
    {
        const fs::path path = FFolder / name;
        fs::create_directories(path.parent_path());
        WriteWholeFile(path, "log text");
        fs::last_write_time(path, file_clock::from_sys(Start - age));
    }

    // Runs the clean-up with the age and mask, as the queue runs it.
    void Clean(const std::string &folder, int age, const std::string &mask)
    {
        TCvActionLogClean action(folder);
        ASSERT_TRUE(action.AcceptDataPacket(EncodeActnLogCleanParams(age, mask)));
        EXPECT_EQ(action.GetPriority(), 10);
        EXPECT_TRUE(action.TryAction());
    }

    std::set<std::string> Left() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(FFolder.Path()))
            if (!entry.is_directory())
                names.insert(fs::relative(entry.path(), FFolder.Path()).string());
        return names;
    }

    TTempFolder FFolder;
    TFakeClock FClock{system_clock::time_point(Start)};
};

TEST_F(LogClean, FilesOfTheMaskOlderThanTheAgeAreDeleted)
{
    File("older.log", seconds(172801));
    File("OLDER.LOG", seconds(172801));
    File("at the age.log", seconds(172800));
    File("today.log", seconds(0));
    File("other.txt", hours(24 * 365));
    File("Downloads/Download1.log", hours(24 * 365));
    fs::create_directory(FFolder / "folder.log");
    fs::last_write_time(FFolder / "folder.log", file_clock::from_sys(Start - hours(24 * 365)));

    Clean(FFolder.Path().string(), 172800, "*.log");
    EXPECT_EQ(Left(), (std::set<std::string>{"at the age.log", "today.log", "other.txt", "Downloads/Download1.log"}));
    EXPECT_TRUE(fs::is_directory(FFolder / "folder.log"));
}

TEST_F(LogClean, AMissingLogFolderIsNothingToClean)
{
    TLogCapture log;
    Clean((FFolder / "missing").string(), 172800, "*.log");
    EXPECT_TRUE(TLogCapture::Lines().empty());
    EXPECT_FALSE(fs::exists(FFolder / "missing"));
}

} // namespace
