/*
 * Checks the helpers that turn a site name, a date, a configuration answer, a controller line or
 * an INI file into the values a backup works with; no controller is contacted. The first tests
 * pass text straight to the functions and compare the result, or the exception, with a table of
 * cases. The settings tests write INI files into a temporary home folder and read them back
 * through ReadControllerBackupSettings. They call it again after a change to the files, so it has
 * to read them anew at each call.
 */
#include "tools/controllerbackup/uControllerAPI.h"
#include "tools/controllerbackup/uControllerBackup.h"
#include "tools/controllerbackup/uControllerBackupSettings.h"

#include "KroShare/uIniFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kroshare;

namespace {

TEST(ControllerBackupReaders, CleanFileNameMakesOneBlankOfEachRun)
{
    // In the third row the run of four characters between "z" and "w" becomes one blank, and the
    // runs at both ends vanish. The accented name must come through unchanged, so the bytes of a
    // UTF-8 letter do not count as forbidden characters.
    const struct {
        std::string Name;
        std::string Cleaned;
    } cases[] = {
        {"A/B: C", "A B C"},
        {"North Depot", "North Depot"},
        {" \t\"x*y?z<>|\\w\r\n", "x y z w"},
        {"Unknown", "Unknown"},
        {"Dépôt Nord", "Dépôt Nord"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanFileName(c.Name), c.Cleaned) << c.Name;
    // The inner handler checks the text and throws again, because EXPECT_THROW can only see an
    // exception that leaves the block. A name made up of nothing but blanks and forbidden
    // characters has no usable rest, and the message quotes the input as it was given.
    EXPECT_THROW(
        {
            try {
                CleanFileName(" /:: ");
            } catch (const EControllerBackup &e) {
                EXPECT_STREQ(e.what(), "Resulting FileName was empty Input string was:  /:: ");
                throw;
            }
        },
        EControllerBackup);
}

TEST(ControllerBackupReaders, BackupNamesCarryTheMonthWithoutLeadingZero)
{
    EXPECT_EQ(InitialBackupName("North Depot"), "North Depot initial.bak");
    // The last minute of March still belongs to 3-2024: the day and the time play no part in the
    // name, so the runs of one month all look for the same file.
    EXPECT_EQ(MonthlyBackupName("North Depot", EncodeDateTime(2024, 3, 31, 23, 59, 0, 0)), "North Depot 3-2024.bak");
    EXPECT_EQ(MonthlyBackupName("S", EncodeDate(2023, 12, 1)), "S 12-2023.bak");
}

TEST(ControllerBackupReaders, SystemInfoOfTheConfigurationAnswer)
{
    // Each field falls back on its own, also when it has the wrong type. A missing platform gives
    // 1002 for version "1.0.1" alone, so the row with "1.0.2" gives 0. The number 99999999999 does
    // not fit an int and is treated like a missing one.
    const struct {
        std::string Body;
        std::string Name;
        std::string Version;
        int PlatformId;
    } cases[] = {
        {R"({"system_info": {"name": "North", "software_version": " 2.4.1 ", "platform_id": 3}})", "North", "2.4.1", 3},
        {R"({"system_info": {"software_version": "1.0.1"}})", "Unknown", "1.0.1", 1002},
        {R"({"system_info": {"name": "N", "software_version": "1.0.2"}})", "N", "1.0.2", 0},
        {R"({"system_info": {"name": 7, "software_version": null, "platform_id": "3"}})", "Unknown", "Unknown", 0},
        {R"({"string_settings": []})", "Unknown", "Unknown", 0},
        {R"({"system_info": {"platform_id": 99999999999}})", "Unknown", "Unknown", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Body);
        const TMonitorInfo info = ReadMonitorInfo(c.Body);
        EXPECT_EQ(info.Name, c.Name);
        EXPECT_EQ(info.SoftwareVersion, c.Version);
        EXPECT_EQ(info.PlatformId, c.PlatformId);
    }
    // The empty text and the lone brace do not parse, while the array and the string parse but are
    // no objects. Both kinds must end in the same exception.
    for (const char *bad : {"", "[1]", "{", "\"text\""})
        EXPECT_THROW(ReadMonitorInfo(bad), EControllerAPI) << bad;
}

TEST(ControllerBackupReaders, ControllerLinesSplitAtTheFirstColon)
{
    // A port of 0 in this table marks a line that must be refused. "h:80:90" is split at its first
    // colon, which leaves "80:90" as the port, and that is not a whole number.
    const struct {
        std::string Line;
        std::string Host;
        int Port;
    } cases[] = {
        {"10.0.0.5:8080", "10.0.0.5", 8080},
        {"controller.example", "controller.example", 443},
        {"h:80:90", "h", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        if (c.Port == 0) {
            EXPECT_THROW(SplitControllerLine(c.Line, 443), EControllerAPI);
            continue;
        }
        const TControllerAddress address = SplitControllerLine(c.Line, 443);
        EXPECT_EQ(address.Host, c.Host);
        EXPECT_EQ(address.Port, c.Port);
    }
    // These fail for different reasons: no digits at all, a letter, a number too large for an int,
    // and a blank before the digits, which is not skipped.
    for (const char *bad : {"h:", "h:x", "h:99999999999", "h: 80"})
        EXPECT_THROW(SplitControllerLine(bad, 443), EControllerAPI) << bad;
}

TEST(ControllerBackupReaders, UrlRuleOfThePort)
{
    // Port 443 is left out of the URL, whereas port 80 is written out although it is the usual one
    // for HTTP.
    EXPECT_EQ(TControllerAPI("10.0.0.5", 443).BuildURL("api-v1.0/backup"), "https://10.0.0.5/api-v1.0/backup");
    EXPECT_EQ(TControllerAPI("10.0.0.5", 80).BuildURL("api-v1.0/backup"), "http://10.0.0.5:80/api-v1.0/backup");
}

TEST(ControllerBackupSettings, MissingFileAndDefaults)
{
    TTempFolder home;
    try {
        ReadControllerBackupSettings(home.Path());
        FAIL() << "no settings file";
    } catch (const EControllerBackupSettings &e) {
        EXPECT_EQ(std::string(e.what()), "Missing INI file:" + (home / "CvControllerBackup.ini").string());
    }

    // Keys that are present but empty count as not set. The database then comes from the server's
    // own INI file, with "localhost:" put before its path.
    WriteWholeFile(home / "CvControllerBackup.ini", "[Database]\nName=\nDLL=\n[Main]\nBackupPath=\n");
    TIniFile((home / "CvMonitorServer.ini").string()).WriteString("SERVER", "DATABASE", "/data/velto.fdb");
    const TControllerBackupSettings s = ReadControllerBackupSettings(home.Path());
    EXPECT_EQ(s.Database, "localhost:/data/velto.fdb") << "the server's database";
    EXPECT_EQ(s.BackupPath, home / "Backups" / "Controllers");
    EXPECT_EQ(s.LogFolder, home / "LOG");
    EXPECT_EQ(s.Schedule, EncodeTime(22, 0, 0, 0));
    EXPECT_FALSE(s.ValidateCertificate);

    // From here the same file holds real values. Its database name now wins over the one in
    // CvMonitorServer.ini, which is still there, and an hour of one digit is accepted.
    TIniFile file((home / "CvControllerBackup.ini").string());
    file.WriteString("Database", "Name", "other:/x.fdb");
    file.WriteString("Main", "BackupPath", "/srv/backups");
    file.WriteString("Main", "Schedule", "6:30");
    file.WriteString("Main", "TLS_VALIDATE_CONTROLLER_CERTIFICATE", "true");
    const TControllerBackupSettings set = ReadControllerBackupSettings(home.Path());
    EXPECT_EQ(set.Database, "other:/x.fdb");
    EXPECT_EQ(set.BackupPath, "/srv/backups");
    EXPECT_EQ(set.Schedule, EncodeTime(6, 30, 0, 0));
    EXPECT_TRUE(set.ValidateCertificate);
}

// The shipped file holds the values the program takes without it.
TEST(ControllerBackupSettings, TheShippedFileIsTheBuiltInValues)
{
    TTempFolder shipped, bare;
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    // The test has to stop here when the variable is not set, because a path cannot be built from
    // a null pointer.
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(std::filesystem::path(source) / "deploy" / "CvControllerBackup.ini",
                               shipped / "CvControllerBackup.ini");
    // The file must exist even though it is empty, since a missing one raises an exception instead
    // of giving the defaults.
    WriteWholeFile(bare / "CvControllerBackup.ini", "");
    const TControllerBackupSettings withFile = ReadControllerBackupSettings(shipped.Path());
    const TControllerBackupSettings without = ReadControllerBackupSettings(bare.Path());
    EXPECT_EQ(withFile.Database, without.Database);
    EXPECT_EQ(withFile.DatabaseDLL, without.DatabaseDLL);
    // The default backup folder lies under the home folder, and the two homes differ, so only the
    // part below the home can be compared.
    EXPECT_EQ(withFile.BackupPath.lexically_relative(shipped.Path()), "Backups/Controllers");
    EXPECT_EQ(withFile.Schedule, without.Schedule);
    EXPECT_FALSE(withFile.ValidateCertificate);
}

TEST(ControllerBackupSettings, TimeOfDay)
{
    const struct {
        std::string Text;
        bool Valid;
        TDateTime Time;
    } cases[] = {
        {"22:00", true, EncodeTime(22, 0, 0, 0)},   {"07:05:09", true, EncodeTime(7, 5, 9, 0)},
        {"0:00", true, EncodeTime(0, 0, 0, 0)},     {"24:00", false, {}},
        {"22", false, {}},                          {"22:60", false, {}},
        {"22:00:00:00", false, {}},                 {"22:00pm", false, {}},
        {"", false, {}},
    };
    // A schedule in no time-of-day form leaves the default, 22:00.
    const TDateTime unread = EncodeTime(22, 0, 0, 0);
    TTempFolder home;
    TIniFile file((home / "CvControllerBackup.ini").string());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // Each round overwrites the same key and then reads the settings from disk, so the text
        // must have reached the file by the time WriteString returns.
        file.WriteString("Main", "Schedule", c.Text);
        const TDateTime time = ReadControllerBackupSettings(home.Path()).Schedule;
        if (c.Valid) {
            EXPECT_EQ(time, c.Time);
        } else {
            EXPECT_EQ(time, unread);
        }
    }
}

} // namespace
