/*
 * Runs CvMonitorServer.ini through TIniFileCvMonitorServer and checks both directions: values are
 * read by the server's rules, and a save writes them in one fixed form. The tests read a given
 * content, optionally change settings, save, and compare single keys or the whole file. Together
 * they fix what a save may touch: keys already in the file are rewritten in their normal form,
 * missing ones appear only once changed, and some settings are shown but not written at all.
 */
#include "adminutility/uIniFileCvMonitorServer.h"

#include "KroShare/uIniFile.h"
#include "server/settings/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <filesystem>

using namespace kroshare;
using namespace server;

using namespace adminutility;

namespace {

class IniFileCvMonitorServerTest : public ::testing::Test {
protected:
    // Declared before FIni, whose initialiser uses it.
    TTempFolder FTemp;
    std::string FIni = FTemp.File("CvMonitorServer.ini");

    // Writes the file first, so it is of no use for testing a missing file.
    std::unique_ptr<TIniFileCvMonitorServer> Read(const std::string &content)
    {
        WriteWholeFile(FIni, content);
        auto model = std::make_unique<TIniFileCvMonitorServer>(FIni);
        model->Read();
        return model;
    }
    std::string Key(const char *section, const char *key) const
    {
        // Reads from disk on each call, so it shows the result of a save; an absent key and an
        // empty one stay distinguishable.
        return TIniFile(FIni).ReadString(section, key, "<missing>");
    }
};

TEST_F(IniFileCvMonitorServerTest, BooleansReadAsTheServerReadsThemAndAreWrittenTrueOrFalse)
{
    // LogShutdown is off by default and LogDebug on. An unreadable or empty text is tried with
    // both, so a reader that turned such text into a fixed value would fail for one of them.
    const struct {
        const char *Key;
        const char *Text;
        bool Value;
    } cases[] = {
        {"LogShutdown", "True", true},   {"LogShutdown", "yes", true},    {"LogShutdown", "1", true},
        {"LogShutdown", "2", true},      {"LogShutdown", "false", false}, {"LogDebug", "No", false},
        {"LogDebug", "0", false},        {"LogDebug", "FALSE", false},
        // Anything else is the server's default for the key.
        {"LogShutdown", "banana", false}, {"LogShutdown", "", false},     {"LogDebug", "banana", true},
        {"LogDebug", "", true},
    };
    for (const auto &c : cases) {
        const std::string line = std::string(c.Key) + "=" + c.Text;
        auto model = Read("[LOG]\r\n" + line + "\r\n");
        // Picks the settings field by pointer to member. The key is turned into a std::string
        // because comparing two char pointers would compare addresses.
        EXPECT_EQ(model->Settings().*(c.Key == std::string("LogDebug") ? &TMonitorSettings::LogDebug
                                                                       : &TMonitorSettings::LogShutdown),
                  c.Value)
            << line;
        model->Save();
        EXPECT_EQ(Key("LOG", c.Key), c.Value ? "true" : "false") << line;
    }
}

TEST_F(IniFileCvMonitorServerTest, NumbersReadAsTheServerReadsThemSoASaveKeepsThem)
{
    // 0x3A98 is 3 * 4096 + 10 * 256 + 9 * 16 + 8 = 15000. A leading zero does not mean octal:
    // 015000 is 15000 as well. A decimal point makes the text unreadable, even with a zero after
    // it.
    const struct {
        const char *Text;
        int Value;
    } cases[] = {
        {"15000", 15000}, {"0x3A98", 15000}, {"+15000", 15000}, {"015000", 15000},
        // Anything else is the server's default.
        {"fifteen", ServerIniDefaults::Port}, {"15000.0", ServerIniDefaults::Port},
    };
    for (const auto &c : cases) {
        auto model = Read(std::string("[SERVER]\r\nPORT=") + c.Text + "\r\n");
        EXPECT_EQ(model->Settings().PORT, c.Value) << c.Text;
        model->Save();
        // The key exists, so it is rewritten in plain decimal, and an unreadable text gives way to
        // the default.
        EXPECT_EQ(Key("SERVER", "PORT"), std::to_string(c.Value)) << c.Text;
    }
}

TEST_F(IniFileCvMonitorServerTest, MissingKeysShowTheServersDefaultsAndStayMissingAfterASave)
{
    const std::string content = "; the server's settings\r\n[SERVER]\r\nPORT=14001\r\n[OTHER]\r\nKEY=Value\r\n";
    auto model = Read(content);
    const TMonitorSettings &s = model->Settings();
    EXPECT_EQ(s.PORT, 14001);
    EXPECT_FALSE(s.AUTO_CLEAR_ENABLED);
    EXPECT_TRUE(s.LOCAL_HOST_ONLY);
    EXPECT_EQ(s.DATABASE, ServerIniDefaults::Database);
    EXPECT_EQ(s.JOB_MANAGER_MAXTHREADS, 50);
    EXPECT_EQ(s.AUTO_CLEAR_MONITOR_SCHEDULE, "hourly");
    EXPECT_EQ(TimeText(s.AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY), "13:00:00");
    EXPECT_EQ(TimeText(s.PERMANENT_LOG_START_TIME_OF_DAY), "01:00:00");
    EXPECT_EQ(TimeText(s.TIME_WINDOW_MIN), "13:00:00");
    EXPECT_EQ(TimeText(s.TIME_WINDOW_MAX), "15:00:00");
    EXPECT_EQ(s.EMAIL_DROPFOLDER, "Emails/Drop/Alarms");
    EXPECT_TRUE(s.DOWNLOAD_ENABLED);
    EXPECT_EQ(s.DOWNLOAD_POLL_INTERVAL, 15);

    model->Save();
    // The comment line, the foreign section and its key's mixed case must come through unchanged,
    // with none of the defaults added.
    EXPECT_EQ(ReadWholeFile(FIni), content);
}

TEST_F(IniFileCvMonitorServerTest, AMissingFileShowsTheDefaultsAndASaveWithoutEditsCreatesNothing)
{
    // Built directly, since the fixture's Read would create the file.
    TIniFileCvMonitorServer model(FIni);
    model.Read();
    EXPECT_TRUE(model.Settings().THREADED_CONNECT);
    model.Save();
    EXPECT_FALSE(std::filesystem::exists(FIni));
}

TEST_F(IniFileCvMonitorServerTest, OnlyTheChangedFieldsOfMissingKeysAreWritten)
{
    auto model = Read("[SERVER]\r\nPORT=14001\r\n");
    model->Settings().AUTO_CLEAR_ENABLED = true;
    model->Settings().AUTO_CLEAR_MONITOR_SCHEDULE = "Daily";
    model->Settings().AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY = EncodeTime(4, 30, 0, 0);
    model->Save();
    // The new section follows after a blank line, with its keys in the order of the model and not
    // of any alphabet. THREAD_COUNT and the other untouched settings of that section are left out.
    EXPECT_EQ(ReadWholeFile(FIni), "[SERVER]\r\nPORT=14001\r\n\r\n[AUTO CLEAR]\r\nENABLED=true\r\n"
                                   "AUTO_CLEAR_MONITOR_SCHEDULE=Daily\r\n"
                                   "AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY=04:30:00\r\n");

    // A second save writes the keys the first one added, unchanged.
    model->Save();
    EXPECT_EQ(Key("AUTO CLEAR", "ENABLED"), "true");
    EXPECT_EQ(Key("AUTO CLEAR", "THREAD_COUNT"), "<missing>");
}

TEST_F(IniFileCvMonitorServerTest, TheServerPathKeepsThePathsCaseAndComparesOnlyThePrefixWithoutCase)
{
    // A path without the prefix gets "localhost:" put in front; one that has it, in either case,
    // is left as it is and does not get a second one. A drive letter's colon does not count as a
    // host. An empty entry and a missing one both lead to the default database.
    const struct {
        const char *Content;
        const char *ServerPath;
    } cases[] = {
        {"[SERVER]\r\nDATABASE=LOCALHOST:C:\\Data\\X.FDB\r\n", "LOCALHOST:C:\\Data\\X.FDB"},
        {"[SERVER]\r\nDATABASE=localhost:/var/lib/Velto/X.fdb\r\n", "localhost:/var/lib/Velto/X.fdb"},
        {"[SERVER]\r\nDATABASE=/var/lib/Velto/X.FDB\r\n", "localhost:/var/lib/Velto/X.FDB"},
        {"[SERVER]\r\nDATABASE=C:\\Data\\X.FDB\r\n", "localhost:C:\\Data\\X.FDB"},
        {"[SERVER]\r\nDATABASE=\r\n", "localhost:/var/lib/velto/velto.fdb"},
        {"[SERVER]\r\n", "localhost:/var/lib/velto/velto.fdb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.Content)->Settings().DATABASE_LOCALHOST, c.ServerPath) << c.Content;

    auto model = Read("[SERVER]\r\nDATABASE=/var/lib/Velto/X.FDB\r\n");
    // This setting is derived from DATABASE, so a change to it has nowhere to go and the file
    // stays as it was.
    model->Settings().DATABASE_LOCALHOST = "localhost:/elsewhere.fdb";
    model->Save();
    EXPECT_EQ(ReadWholeFile(FIni), "[SERVER]\r\nDATABASE=/var/lib/Velto/X.FDB\r\n");
}

TEST_F(IniFileCvMonitorServerTest, TimesReadInTheServersFormsAndAreWrittenInOneFixedForm)
{
    // Hours may have one digit and seconds may be absent. An unreadable value gives midnight,
    // which differs from the 13:00:00 shown when the key is missing.
    const struct {
        const char *Text;
        const char *Read;
    } cases[] = {
        {"1:30", "01:30:00"},
        {"02:15:30", "02:15:30"},
        {"23:59", "23:59:00"},
        // The server reads no date: its fallback for the key, midnight.
        {"2024-05-01 13:00:00", "00:00:00"},
        {"25:00", "00:00:00"},
    };
    for (const auto &c : cases) {
        auto model = Read(std::string("[TIME SYNC]\r\nTIME_WINDOW_MIN=") + c.Text + "\r\n");
        EXPECT_EQ(TimeText(model->Settings().TIME_WINDOW_MIN), c.Read) << c.Text;
        model->Save();
        EXPECT_EQ(Key("TIME SYNC", "TIME_WINDOW_MIN"), c.Read) << c.Text;
        TDateTime server;
        // Parses the written text with the server's function, which shows that the fixed form is
        // one the server accepts and that no part of the time is lost.
        ASSERT_TRUE(TryParseTimeOfDay(Key("TIME SYNC", "TIME_WINDOW_MIN"), server)) << c.Text;
        EXPECT_EQ(server, model->Settings().TIME_WINDOW_MIN) << c.Text;
    }
}

TEST_F(IniFileCvMonitorServerTest, TheDownloadScheduleIsReadButNeverWritten)
{
    const std::string content = "[DOWNLOAD SCHEDULE]\r\nENABLED=No\r\nTIME_OF_DAY=4:05\r\nPOLL_INTERVAL=30\r\n";
    auto model = Read(content);
    EXPECT_FALSE(model->Settings().DOWNLOAD_ENABLED);
    EXPECT_EQ(TimeText(model->Settings().DOWNLOAD_TIME_OF_DAY), "04:05:00");
    EXPECT_EQ(model->Settings().DOWNLOAD_POLL_INTERVAL, 30);
    // The keys exist and the values differ from those read, so any other setting would be
    // rewritten here.
    model->Settings().DOWNLOAD_ENABLED = true;
    model->Settings().DOWNLOAD_POLL_INTERVAL = 5;
    model->Save();
    EXPECT_EQ(ReadWholeFile(FIni), content);

    // The same with the section absent: a changed value must not create it either.
    auto missing = Read("[SERVER]\r\nPORT=1\r\n");
    missing->Settings().DOWNLOAD_ENABLED = false;
    missing->Settings().DOWNLOAD_TIME_OF_DAY = EncodeTime(5, 0, 0, 0);
    missing->Save();
    EXPECT_EQ(ReadWholeFile(FIni), "[SERVER]\r\nPORT=1\r\n");
}

TEST_F(IniFileCvMonitorServerTest, LinesOutsideTheTableSurviveASave)
{
    // LAPTOP_MODE is a key the model knows and DISK_SPACE_ENABLED one it leaves alone. On saving,
    // "Yes" therefore becomes "true", while the upper-case "TRUE" stays.
    auto model = Read("; comment\r\n[SERVER]\r\nWATCHDOG_ACCOUNT_NAME=guard\r\nLAPTOP_MODE=Yes\r\n"
                                         "\r\n[DISK SPACE]\r\nDISK_SPACE_ENABLED=TRUE\r\n");
    EXPECT_TRUE(model->Settings().LAPTOP_MODE);
    // A key new to an existing section goes after that section's last line, ahead of the blank
    // line that separates it from the next.
    model->Settings().DOMAIN_NAME = "CORP";
    model->Save();
    EXPECT_EQ(ReadWholeFile(FIni), "; comment\r\n[SERVER]\r\nWATCHDOG_ACCOUNT_NAME=guard\r\nLAPTOP_MODE=true\r\n"
                                   "DOMAIN_NAME=CORP\r\n\r\n[DISK SPACE]\r\nDISK_SPACE_ENABLED=TRUE\r\n");
}

} // namespace
