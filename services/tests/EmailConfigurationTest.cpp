#include "services/uEmailConfiguration.h"

#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>

using namespace kroshare;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Base64(std::string_view bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                       reinterpret_cast<const unsigned char *>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The administration utility's side: a value enciphered on a running stream.
std::string Encipher(TBlowfishCfb8 &cipher, std::string_view plain)
{
    return Base64(cipher.Encrypt(plain));
}

TBlowfishCfb8 Cipher(std::string_view keyText = DefaultDispatcherPasswordKey)
{
    return TBlowfishCfb8(keyText.substr(0, 16));
}

class EmailConfigurationTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    std::string FBase = FTemp.Path().string();
    std::string FIni = FTemp.File("CvEmailDispatcher.ini");

    void WriteIni(const std::string &content) { WriteWholeFile(FIni, content); }

    TEmailConfiguration Read()
    {
        TEmailConfiguration configuration(FBase);
        configuration.ReadConfiguration();
        return configuration;
    }

    void Store(std::initializer_list<std::pair<int, std::string>> slots)
    {
        TVeltoSecurity store(FTemp.File("security.dat"));
        for (const auto &[slot, text] : slots)
            store.WriteData(slot, text);
        store.SaveToFile();
    }

    std::string In(const std::string &relative) const { return FBase + "/" + relative; }
    std::string IniErrors() const { return ReadWholeFile(FTemp / "IniErrors.txt"); }
    bool HasIniErrors() const { return std::filesystem::exists(FTemp / "IniErrors.txt"); }
};

TEST_F(EmailConfigurationTest, AHostAloneGivesEveryDefaultCreatesTheFoldersAndDeletesOldErrors)
{
    WriteIni("[server]\nhost=mail.example.net\n");
    WriteWholeFile(FTemp / "IniErrors.txt", "Error loading paths: old\n");
    const TEmailConfiguration c = Read();

    EXPECT_EQ(c.Host, "mail.example.net");
    EXPECT_EQ(c.Port, 25);
    EXPECT_FALSE(c.Debug);
    EXPECT_FALSE(c.SSL);
    EXPECT_FALSE(c.TLS);
    EXPECT_TRUE(c.Validate);
    EXPECT_EQ(c.RetryInterval, 10);
    EXPECT_FALSE(c.NotificationsEnabled);
    EXPECT_EQ(c.NotificationsExpiry, 72);
    EXPECT_EQ(c.TimeWindowStart, EncodeTime(0, 0, 0, 0));
    EXPECT_EQ(c.TimeWindowStop, EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(c.NotificationsLimit, 10);
    EXPECT_TRUE(c.FullSummary);
    EXPECT_EQ(c.NotificationsRetryInterval, 30);
    // The heartbeat to the maker is the operator's choice.
    EXPECT_FALSE(c.HeartbeatEnabled);
    EXPECT_EQ(c.HeartbeatSchedule, EncodeTime(0, 0, 0, 0));
    EXPECT_EQ(c.HeartbeatExpiry, 720);
    EXPECT_THAT(c.HeartbeatEmail, ElementsAre("velto-support@localhost"));
    EXPECT_EQ(c.AdminUtilityIni, In("VeltoAdminUtility.ini"));
    EXPECT_EQ(c.SmsAddress, "");
    EXPECT_FALSE(c.ReportsEnabled);
    EXPECT_EQ(c.ReportsInterval, 3600);
    EXPECT_TRUE(c.ReportsEmail.empty());
    EXPECT_EQ(c.ReportsSubject, "Corvane Report");
    EXPECT_EQ(c.ReportsFilesPerEmail, 10);
    EXPECT_EQ(c.ReportsExpiry, 86400);
    EXPECT_FALSE(c.ExportEnabled);
    EXPECT_TRUE(c.SingleEmail);
    EXPECT_EQ(c.Company, "Missing Company Name");
    EXPECT_EQ(c.Facility, "Missing Facility Name");
    EXPECT_EQ(c.City, "Missing City Name");
    EXPECT_EQ(c.CountryCode, "NA");
    EXPECT_EQ(c.Format, "7z");
    EXPECT_EQ(c.Extension, "");
    EXPECT_EQ(c.FileSizeKB, 2000);
    EXPECT_EQ(c.ExportFilesPerEmail, 1);
    EXPECT_EQ(c.FilesPerZip, 1000);
    EXPECT_EQ(c.ExportSchedule, EncodeTime(0, 0, 0, 0));
    EXPECT_EQ(c.ExportSenderAddress, "localhost");
    EXPECT_EQ(c.ExportSenderDescription, "localhost");
    EXPECT_EQ(c.ExportExpiry, 720);
    EXPECT_TRUE(c.ExportEmail.empty());
    EXPECT_FALSE(c.Detailed);
    EXPECT_EQ(c.PasswordKey, DefaultDispatcherPasswordKey);
    EXPECT_EQ(c.TestRequestKey, DefaultTestRequestKey);

    // The defaults that begin with a backslash lie in the base folder too.
    const std::pair<const std::string *, std::string> folders[] = {
        {&c.AlarmsDrop, "Emails/drop/alarms"},
        {&c.ImmediateDrop, "Emails/drop/immediate"},
        {&c.ExportsDrop, "Emails/drop/exports"},
        {&c.DirectExportsDrop, "Exports/downloads"},
        {&c.DirectExportsZip, "Exports/zip"},
        {&c.ReportsDrop, "Emails/drop/reports"},
        {&c.Summaries, "Emails/summaries"},
        {&c.Trash, "Emails/Trash"},
        {&c.Error, "Emails/Error"},
        {&c.Temp, "Emails/Temp"},
        {&c.Log, "LOG"},
        {&c.Interval, "Emails/Interval"},
        {&c.EmailTest, "Emails/EmailTest/EmailTest"},
        {&c.EmailTestResult, "Emails/EmailTest/EmailTestResult"},
    };
    for (const auto &[member, relative] : folders) {
        EXPECT_EQ(*member, In(relative));
        EXPECT_TRUE(std::filesystem::is_directory(*member)) << relative;
    }
    EXPECT_TRUE(c.Errors().empty());
    EXPECT_FALSE(HasIniErrors());
}

TEST_F(EmailConfigurationTest, AMissingFileReadsAsDefaultsWithoutErrors)
{
    const TEmailConfiguration c = Read();
    EXPECT_EQ(c.Host, "localhost");
    EXPECT_EQ(c.Log, In("LOG"));
    EXPECT_FALSE(HasIniErrors());
}

TEST_F(EmailConfigurationTest, ABooleanIsTrueExactlyForTheWordTrue)
{
    const std::pair<std::string, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"True", true}, {"1", false}, {"yes", false}, {"false", false}, {"", false},
    };
    for (const auto &[text, expected] : cases) {
        WriteIni("[Notifications]\nenabled=" + text + "\n[Logs]\ndetailed=" + text + "\n");
        const TEmailConfiguration c = Read();
        EXPECT_EQ(c.NotificationsEnabled, expected) << text;
        EXPECT_EQ(c.Detailed, expected) << text;
    }
}

TEST_F(EmailConfigurationTest, AnUnreadableValueKeepsItsDefaultAndTheKeysAfterItAreStillRead)
{
    struct TCase {
        std::string Section, Key, Value;
        std::function<bool(const TEmailConfiguration &)> KeptDefault;
        std::string Line;
    };
    const TCase cases[] = {
        {"Notifications", "expiry", "abc", [](auto &c) { return c.NotificationsExpiry == 72; },
         "Error loading notifications: [Notifications] expiry: \"abc\" is not a number"},
        // Zero would expire every alarm e-mail at once.
        {"Notifications", "expiry", "0", [](auto &c) { return c.NotificationsExpiry == 72; },
         "Error loading notifications: [Notifications] expiry: \"0\" is out of range (1 to 1000000)"},
        {"Notifications", "expiry", "1000001", [](auto &c) { return c.NotificationsExpiry == 72; },
         "Error loading notifications: [Notifications] expiry: \"1000001\" is out of range (1 to 1000000)"},
        {"Notifications", "limit", "99999999999", [](auto &c) { return c.NotificationsLimit == 10; },
         "Error loading notifications: [Notifications] limit: \"99999999999\" is not a number"},
        {"Notifications", "limit", "-1", [](auto &c) { return c.NotificationsLimit == 10; },
         "Error loading notifications: [Notifications] limit: \"-1\" is out of range (0 to 2147483647)"},
        {"Notifications", "time_window_start", "25:00", [](auto &c) { return c.TimeWindowStart == EncodeTime(0, 0, 0, 0); },
         "Error loading notifications: [Notifications] time_window_start: \"25:00\" is not a time of day"},
        {"Notifications", "time_window_stop", "noon", [](auto &c) { return c.TimeWindowStop == EncodeTime(23, 59, 59, 999); },
         "Error loading notifications: [Notifications] time_window_stop: \"noon\" is not a time of day"},
        {"server", "port", "smtp", [](auto &c) { return c.Port == 25; },
         "Error loading server configuration: [server] port: \"smtp\" is not a number"},
        {"server", "port", "65536", [](auto &c) { return c.Port == 25; },
         "Error loading server configuration: [server] port: \"65536\" is out of range (1 to 65535)"},
        {"Heartbeat", "expiry", "12h", [](auto &c) { return c.HeartbeatExpiry == 720; },
         "Error loading paths: [Heartbeat] expiry: \"12h\" is not a number"},
        {"Heartbeat", "schedule", "6:30:99", [](auto &c) { return c.HeartbeatSchedule == EncodeTime(0, 0, 0, 0); },
         "Error loading paths: [Heartbeat] schedule: \"6:30:99\" is not a time of day"},
        {"Reports", "interval", "0", [](auto &c) { return c.ReportsInterval == 3600; },
         "Error loading report: [Reports] interval: \"0\" is out of range (1 to 2147483647)"},
        {"export", "files_per_zip", "1.5", [](auto &c) { return c.FilesPerZip == 1000; },
         "Error loading ExportConfiguration: [export] files_per_zip: \"1.5\" is not a number"},
        {"export", "schedule", "7", [](auto &c) { return c.ExportSchedule == EncodeTime(0, 0, 0, 0); },
         "Error loading ExportConfiguration: [export] schedule: \"7\" is not a time of day"},
    };
    const TFakeClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    for (const TCase &c : cases) {
        // A key read after the bad one in the same section, and one section later.
        WriteIni("[" + c.Section + "]\n" + c.Key + "=" + c.Value + "\nsender_address=after@example.net\n" +
                 "[Logs]\nDetailed=true\n");
        const TEmailConfiguration configuration = Read();
        EXPECT_TRUE(c.KeptDefault(configuration)) << c.Key << "=" << c.Value;
        EXPECT_THAT(configuration.Errors(), ElementsAre(c.Line + "; the default is kept"));
        EXPECT_EQ(IniErrors(), c.Line + "; the default is kept\nCreated:2024-05-06 07:08:09\n");
        EXPECT_TRUE(configuration.Detailed) << c.Key;
        if (c.Section == "Notifications") {
            EXPECT_EQ(configuration.NotificationsSenderAddress, "after@example.net");
        }
        if (c.Section == "export") {
            EXPECT_EQ(configuration.ExportSenderAddress, "after@example.net");
        }
    }
}

TEST_F(EmailConfigurationTest, ValuesAtTheEdgesOfTheirRangesAreRead)
{
    WriteIni("[server]\nport=65535\n[Notifications]\nexpiry=1\nlimit=0\ntime_window_start=22:00\n"
             "time_window_stop=06:00:00.5\n[Heartbeat]\nexpiry=1000000\n[Reports]\nfiles_per_email=-1\n");
    const TEmailConfiguration c = Read();
    EXPECT_EQ(c.Port, 65535);
    EXPECT_EQ(c.NotificationsExpiry, 1);
    EXPECT_EQ(c.NotificationsLimit, 0);
    EXPECT_EQ(c.TimeWindowStart, EncodeTime(22, 0, 0, 0));
    EXPECT_EQ(c.TimeWindowStop, EncodeTime(6, 0, 0, 500));
    EXPECT_EQ(c.HeartbeatExpiry, 1000000);
    EXPECT_EQ(c.ReportsFilesPerEmail, -1);
    EXPECT_TRUE(c.Errors().empty());
}

TEST(EmailConfigurationTime, TimesOfDayInTheFileFormsAndTheMetaDesignators)
{
    TTimeFormats ours;
    TTimeFormats meta;
    meta.AMFormat = "vorm.";
    meta.PMFormat = "nachm.";
    struct TCase {
        std::string Text;
        const TTimeFormats *Formats;
        std::optional<TDateTime> Expected;
    };
    const TCase cases[] = {
        {"06:30", &ours, EncodeTime(6, 30, 0, 0)},
        {"6:05:07", &ours, EncodeTime(6, 5, 7, 0)},
        {"23:59:59.999", &ours, EncodeTime(23, 59, 59, 999)},
        {"00:00:00.000", &ours, EncodeTime(0, 0, 0, 0)},
        {" 12:00 ", &ours, EncodeTime(12, 0, 0, 0)},
        {"12:00 AM", &ours, EncodeTime(0, 0, 0, 0)},
        {"1:15 pm", &ours, EncodeTime(13, 15, 0, 0)},
        {"PM 11:00", &ours, EncodeTime(23, 0, 0, 0)},
        {"11:00 nachm.", &meta, EncodeTime(23, 0, 0, 0)},
        {"11:00 PM", &meta, std::nullopt},
        {"13:00 PM", &ours, std::nullopt},
        {"0:00 AM", &ours, std::nullopt},
        {"24:00", &ours, std::nullopt},
        {"12:60", &ours, std::nullopt},
        {"12", &ours, std::nullopt},
        {"12:", &ours, std::nullopt},
        {"12:00:00:00", &ours, std::nullopt},
        {"12:00:00.1000", &ours, std::nullopt},
        {"123:00", &ours, std::nullopt},
        {"-1:00", &ours, std::nullopt},
        {"12.00", &ours, std::nullopt},
        {"", &ours, std::nullopt},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TEmailConfiguration::ParseTime(c.Text, *c.Formats), c.Expected) << c.Text;
}

TEST_F(EmailConfigurationTest, TimeKeysParseWithTheFilesMetaFormats)
{
    WriteIni("[Meta]\nAMFormat=vorm.\nPMFormat=nachm.\n[Heartbeat]\nschedule=2:30 nachm.\n");
    EXPECT_EQ(Read().HeartbeatSchedule, EncodeTime(14, 30, 0, 0));
}

TEST_F(EmailConfigurationTest, FoldersLieInTheBaseFolderUnlessAbsolute)
{
    TTempFolder elsewhere;
    const std::string absolute = (elsewhere / "Mail").string();
    struct TCase {
        std::string Value, Folder;
    };
    const TCase cases[] = {
        {"Mail\\Trash", In("Mail/Trash")},
        {"Mail/Trash/", In("Mail/Trash")},
        // A drive letter means nothing here: the folder lies in the base folder.
        {"C:\\Mail", In("C:/Mail")},
        {absolute, absolute},
        {"\\" + absolute.substr(1), absolute},
        {"", In("Emails/Trash")},
    };
    for (const TCase &c : cases) {
        WriteIni("[directories]\ntrash=" + c.Value + "\n");
        const TEmailConfiguration configuration = Read();
        EXPECT_EQ(configuration.Trash, c.Folder) << c.Value;
        EXPECT_TRUE(std::filesystem::is_directory(c.Folder)) << c.Value;
        EXPECT_TRUE(configuration.Errors().empty()) << c.Value;
    }
}

TEST_F(EmailConfigurationTest, AFolderThatCannotBeCreatedIsAnError)
{
    WriteWholeFile(FTemp / "blocked", "a file, not a folder");
    WriteIni("[directories]\nerror=blocked\\Error\nlog=LOG\n");
    const TEmailConfiguration c = Read();
    EXPECT_THAT(c.Errors(), ElementsAre("Error loading paths: [directories] error: the folder \"" + In("blocked/Error") +
                                        "\" cannot be created; the default is kept"));
    EXPECT_TRUE(std::filesystem::is_directory(c.Log));
}

TEST_F(EmailConfigurationTest, TheReportsDropFolderHasItsOwnKey)
{
    WriteIni("[directories]\ndirect_exports_drop=Exports/Downloads\n");
    TEmailConfiguration c = Read();
    EXPECT_EQ(c.DirectExportsDrop, In("Exports/Downloads"));
    EXPECT_EQ(c.ReportsDrop, In("Emails/drop/reports"));

    WriteIni("[directories]\ndirect_exports_drop=Exports/Downloads\nreports_drop=Emails/Drop/Reports\n");
    c = Read();
    EXPECT_EQ(c.DirectExportsDrop, In("Exports/Downloads"));
    EXPECT_EQ(c.ReportsDrop, In("Emails/Drop/Reports"));
}

TEST_F(EmailConfigurationTest, ListsAreCommaTextWithoutEmptyAddresses)
{
    WriteIni("[Reports]\nemail=a@example.net, \"b c@example.net\",,d@example.net\n"
             "[Heartbeat]\nemail=\n[export]\nemail=one@example.net\n");
    const TEmailConfiguration c = Read();
    EXPECT_THAT(c.ReportsEmail, ElementsAre("a@example.net", "b c@example.net", "d@example.net"));
    EXPECT_TRUE(c.HeartbeatEmail.empty());
    EXPECT_THAT(c.ExportEmail, ElementsAre("one@example.net"));
}

TEST_F(EmailConfigurationTest, WithoutEncryptedTheAccountComesFromTheStoreAlone)
{
    Store({{VeltoSecuritySlot::MailUser, "store-user"}, {VeltoSecuritySlot::MailPassword, "store-pass"}});
    WriteIni("[server]\nusername=file-user\npassword=file-pass\nMAIL_ACCOUNT_USER=other\n");
    TEmailConfiguration c = Read();
    EXPECT_EQ(c.Username, "store-user");
    EXPECT_EQ(c.Password, "store-pass");

    std::filesystem::remove(FTemp / "security.dat");
    Store({});
    c = Read();
    EXPECT_EQ(c.Username, "");
    EXPECT_EQ(c.Password, "");
}

TEST_F(EmailConfigurationTest, APlainPasswordIsReplacedByItsEncipheredFormAndReadAgain)
{
    WriteIni("[server]\nusername=file-user\npassword=s3cret pass\nencrypted=\n");
    TEmailConfiguration c = Read();
    EXPECT_EQ(c.Username, "file-user");
    EXPECT_EQ(c.Password, "s3cret pass");
    TIniFile ini(FIni);
    EXPECT_EQ(ini.ReadString("server", "password", "?"), "");
    TBlowfishCfb8 cipher = Cipher();
    EXPECT_EQ(ini.ReadString("server", "encrypted", ""), Encipher(cipher, "s3cret pass"));
    EXPECT_THAT(ReadWholeFile(FIni), Not(HasSubstr("s3cret")));

    c = Read();
    EXPECT_EQ(c.Password, "s3cret pass");
}

TEST_F(EmailConfigurationTest, TheKeyTextsComeFromTheirSlots)
{
    const std::string key = "Z9Y8X7W6V5U4T3S2R1Q0ponmlkjihgfedcba";
    Store({{VeltoSecuritySlot::DispatcherPasswordKey, key}, {VeltoSecuritySlot::TestRequestKey, "test-key-text"},
           {VeltoSecuritySlot::MailObjectKey, "not-this-one"}});
    TBlowfishCfb8 password = Cipher(key);
    TBlowfishCfb8 sms = Cipher(key);
    const std::string address = Encipher(sms, "sms-number@gateway.example.net");
    WriteIni("[server]\nencrypted=" + Encipher(password, "from the slot") + "\n[SMS]\naddress=" + address + "\n");
    const TEmailConfiguration c = Read();
    EXPECT_EQ(c.PasswordKey, key);
    EXPECT_EQ(c.TestRequestKey, "test-key-text");
    EXPECT_EQ(c.Password, "from the slot");
    EXPECT_EQ(c.SmsAddress, "sms-number@gateway.example.net");
}

TEST_F(EmailConfigurationTest, SmsTemplatesAreOneCipherStream)
{
    TBlowfishCfb8 stream = Cipher();
    const std::string address = Encipher(stream, "sms-number@gateway.example.net");
    const std::string subject = Encipher(stream, "To sms-number");
    const std::string message = Encipher(stream, "Alert: sms-message");
    WriteIni("[SMS]\naddress=" + address + "\nsubject=" + subject + "\nmessage=" + message + "\n");
    TEmailConfiguration c = Read();
    EXPECT_EQ(c.SmsAddress, "sms-number@gateway.example.net");
    EXPECT_EQ(c.SmsSubject, "To sms-number");
    EXPECT_EQ(c.SmsMessage, "Alert: sms-message");

    // Enciphered one by one with fresh objects, the second value on reads wrongly.
    TBlowfishCfb8 first = Cipher(), second = Cipher();
    WriteIni("[SMS]\naddress=" + Encipher(first, "a@b") + "\nsubject=" + Encipher(second, "To sms-number") + "\n");
    c = Read();
    EXPECT_EQ(c.SmsAddress, "a@b");
    EXPECT_NE(c.SmsSubject, "To sms-number");
}

TEST_F(EmailConfigurationTest, EncipheredValuesThatAreNotBase64NameNoSecret)
{
    TBlowfishCfb8 stream = Cipher();
    const std::string address = Encipher(stream, "sms-number@gateway.example.net");
    WriteIni("[server]\nencrypted=s3cret-not-b64\n[SMS]\naddress=" + address +
             "\nsubject=hidden-subject!\nmessage=hidden-message\n");
    const TEmailConfiguration c = Read();
    EXPECT_EQ(c.Password, "");
    EXPECT_EQ(c.SmsAddress, "sms-number@gateway.example.net");
    EXPECT_EQ(c.SmsSubject, "");
    EXPECT_EQ(c.SmsMessage, "");
    EXPECT_THAT(c.Errors(),
                ElementsAre("Error loading sms: [SMS] subject: the value is not Base64; it and the templates after it "
                            "stay empty; the default is kept",
                            "Error loading server configuration: [server] encrypted: the value is not Base64; the "
                            "password is empty"));
    const std::string errors = IniErrors();
    EXPECT_THAT(errors, Not(HasSubstr("s3cret")));
    EXPECT_THAT(errors, Not(HasSubstr("hidden")));
}

TEST_F(EmailConfigurationTest, AFileThatCannotBeReadGivesDefaultsAndOneLinePerSection)
{
    std::filesystem::create_directory(FIni);
    const TEmailConfiguration c = Read();
    EXPECT_EQ(c.Host, "localhost");
    EXPECT_EQ(c.NotificationsExpiry, 72);
    ASSERT_EQ(c.Errors().size(), 9u);
    EXPECT_THAT(c.Errors()[0], HasSubstr("Error loading meta:"));
    EXPECT_THAT(c.Errors()[8], HasSubstr("Error loading LogConfiguration:"));
    EXPECT_TRUE(HasIniErrors());
}

} // namespace
