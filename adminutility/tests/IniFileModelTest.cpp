/*
 * Tests what the settings models have in common when they save: a value that an INI line cannot
 * hold is refused before the disk is touched, a failed write is reported as EUnableToWrite, and
 * ownership and mode survive a save. Each test follows the same path: construct a model on a file
 * name, Read, change Settings, Save, then inspect the error or the file. The ownership tests use a
 * fixture that skips them unless they run as root.
 */
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileCvTobrelle.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace adminutility;

namespace {

// Content on disk before the refused saves; it has no DOMAIN_NAME key, and any partial write would
// show as a difference from this text.
constexpr const char *ServerContent = "[SERVER]\r\nPORT=14000\r\nLAPTOP_MODE=Yes\r\n";

TEST(IniFileModelTest, AValueHoldingALineBreakIsRefusedBeforeAnyWrite)
{
    // A line feed in the middle, a carriage return at the end and a pair at the start: either
    // character is refused at any position. Written out, the first text would put a second line,
    // EVIL=1, into the section.
    for (const char *text : {"CORP\nEVIL=1", "CORP\r", "\r\nX"}) {
        TTempFolder temp;
        WriteWholeFile(temp / "CvMonitorServer.ini", ServerContent);
        TIniFileCvMonitorServer model(temp.File("CvMonitorServer.ini"));
        model.Read();
        // Written before the bad value, were the file written key by key.
        model.Settings().LAPTOP_MODE = false;
        model.Settings().DOMAIN_NAME = text;
        const std::string expected = "EIniFileValueError: The value of [SERVER] DOMAIN_NAME holds a line break, "
                                     "which " + model.FileName() + " cannot hold";
        // CheckValues must report the same error as Save, so a caller can test the values ahead of
        // saving and show the same message.
        EXPECT_EQ(ErrorOf([&] { model.CheckValues(); }), expected);
        EXPECT_EQ(ErrorOf([&] { model.Save(); }), expected);
        EXPECT_EQ(ReadWholeFile(temp / "CvMonitorServer.ini"), ServerContent);
    }

    TTempFolder temp;
    TIniFileCvEmailDispatcher dispatcher(temp.File("CvEmailDispatcher.ini"));
    dispatcher.Read();
    dispatcher.Settings().Export_City = "Line\nbreak";
    EXPECT_EQ(ErrorOf([&] { dispatcher.Save(); }),
              "EIniFileValueError: The value of [Export] city holds a line break, which " + dispatcher.FileName() +
                  " cannot hold");
    // No file existed before, so a refused save must not leave even an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(temp / "CvEmailDispatcher.ini"));
}

TEST(IniFileModelTest, AWriteTheSystemRefusesIsUnableToWrite)
{
    TTempFolder temp;
    const struct {
        std::string File;
        // Takes the file's place after the read.
        bool Folder;
    } cases[] = {{temp.File("missing/CvTobrelle.ini"), false}, {temp.File("taken.ini"), true}};
    // The first case fails because the parent folder "missing" does not exist, the second because
    // a folder occupies the file's own name.
    for (const auto &c : cases) {
        TIniFileCvTobrelle model(c.File);
        model.Read();
        // Made only after Read, so the model loads as if there were no file and the obstacle is
        // first met by Save.
        if (c.Folder)
            std::filesystem::create_directory(c.File);
        // A changed value gives Save something to write; an unchanged model without a file may
        // save without writing at all.
        model.Settings().ImageCompression = 50;
        EXPECT_EQ(ErrorOf([&] { model.Save(); }), "EUnableToWrite: Unable to write to " + c.File);
    }
}

// Fixture for tests that hand files to another user. The skip in SetUp also keeps the test body
// from running, so the chown calls are not tried without root.
class IniFileModelOwnerTest : public ::testing::Test {
protected:
    // Numeric ids are enough, since chown needs no matching account. They differ from root's 0, so
    // a file left with the process's own ids is noticed.
    static constexpr uid_t OtherUser = 4242;
    static constexpr gid_t OtherGroup = 4343;
    TTempFolder FTemp;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving files away needs root";
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If stat fails,
    // the caller gets a zeroed struct and its own checks fail as well.
    static struct stat StatOf(const std::filesystem::path &path)
    {
        struct stat result {};
        EXPECT_EQ(::stat(path.c_str(), &result), 0) << path;
        return result;
    }
};

TEST_F(IniFileModelOwnerTest, AFileRewrittenKeepsItsOwnerAndMode)
{
    const std::filesystem::path file = FTemp / "CvMonitorServer.ini";
    WriteWholeFile(file, ServerContent);
    ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    TIniFileCvMonitorServer model(file.string());
    model.Read();
    model.Settings().DOMAIN_NAME = "CORP";
    model.Save();
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_uid, OtherUser);
    EXPECT_EQ(after.st_gid, OtherGroup);
    // The mask drops the file type bits: a regular file reads 0100640, and 0100640 & 07777 leaves
    // 0640.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(IniFileModelOwnerTest, AFileCreatedBelongsToTheOwnerOfItsFolder)
{
    const std::filesystem::path folder = FTemp / "base";
    std::filesystem::create_directory(folder);
    // The folder goes to the other user while the process stays root, so a new file would belong
    // to uid 0 unless Save handed it over.
    ASSERT_EQ(::chown(folder.c_str(), OtherUser, OtherGroup), 0);
    TIniFileCvTobrelle model((folder / "CvTobrelle.ini").string());
    model.Read();
    model.Settings().EmbedAllFonts = true;
    model.Save();
    const struct stat after = StatOf(folder / "CvTobrelle.ini");
    EXPECT_EQ(after.st_uid, OtherUser);
    EXPECT_EQ(after.st_gid, OtherGroup);
}

} // namespace
