#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/settings/uEmailSettings.h"
#include "model/settings/uServerSettings.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace kroshare;
using namespace model;

namespace {

std::unique_ptr<TServerSettings> LoadedServerSettings(const TIniFile &ini)
{
    auto settings = TServerSettings::Create();
    settings->EndUpdate();
    LoadServerSettings(*settings, ini);
    return settings;
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override { ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1); }
    void TearDown() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    std::unique_ptr<TEmailSettings> LoadedEmailSettings()
    {
        auto settings = TEmailSettings::Create();
        settings->EndUpdate();
        LoadEmailSettings(*settings, FDispatcherIni, FServerIni, TVeltoSecurity(FStoreFile));
        return settings;
    }

    void SaveEmail(const std::string &password)
    {
        auto settings = TEmailSettings::Create();
        settings->SetDropFolder("/var/spool/velto/drop");
        settings->SetAccount("alarms@plant.example");
        settings->SetPassword(password);
        settings->SetSMTPServer("smtp.plant.example");
        settings->SetSMSGateway("%s@sms.example");
        settings->SetHeaderFrom("Plant Monitor");
        settings->SetHeaderFromAddress("monitor@plant.example");
        settings->SetHeaderSubject("Battery alarm");
        settings->EndUpdate();
        TVeltoSecurity store(FStoreFile);
        SaveEmailSettings(*settings, FDispatcherIni, FServerIni, store);
    }

    std::string StoredMailPassword() const
    {
        return TVeltoSecurity(FStoreFile).ReadData(VeltoSecuritySlot::MailPassword);
    }

    TTempFolder FTemp;
    TIniFile FServerIni{FTemp.File("CvMonitorServer.ini")};
    TIniFile FDispatcherIni{FTemp.File("CvEmailDispatcher.ini")};
    std::string FStoreFile = FTemp.File("security.dat");
};

} // namespace

TEST_F(SettingsFile, MissingServerKeysGiveTheirDefaults)
{
    FServerIni.WriteString("SERVER", "SERVER_LOCATION", "Hall 3");
    const auto settings = LoadedServerSettings(FServerIni);
    EXPECT_EQ(settings->GetDatabasePath(), "Failed to load!");
    EXPECT_EQ(settings->GetLocation(), "Hall 3");
    EXPECT_EQ(settings->GetCountry(), "");
    EXPECT_EQ(settings->GetReadingStatusTimeInterval(), 60);
    EXPECT_EQ(settings->GetCheckBMSInterval(), 0);
    EXPECT_EQ(settings->GetNotifyPort(), 0);
    EXPECT_FALSE(settings->GetLogDebug());
    EXPECT_FALSE(settings->GetReadingStatusEnabled());
}

TEST_F(SettingsFile, ServerSettingsAreReadFromTheirSectionsAndKeys)
{
    WriteWholeFile(FServerIni.FileName(), "[SERVER]\r\nDATABASE=localhost:/var/lib/velto/velto.fdb\r\n"
                                          "SERVER_NOTIFY_PORT=5151\r\nSERVER_LOCATION=Hall 3\r\n"
                                          "SERVER_COUNTRY=Norway\r\n"
                                          "[LOG]\r\nLogVerbose=1\r\nLogNormal=0\r\nLogDebug=1\r\nLogError=1\r\n"
                                          "LogException=TRUE\r\n"
                                          "[COMMUNICATIONS]\r\nCHECKR3KLINK_INTERVAL=90\r\n"
                                          "[STATUS SCHEDULE]\r\nREADING_STATUS_ENABLED=1\r\n"
                                          "READING_STATUS_TIME_INTERVAL=15\r\nFORCE_READING_STATUS_SCHEDULE=1\r\n");
    const auto settings = LoadedServerSettings(FServerIni);
    EXPECT_EQ(settings->GetDatabasePath(), "localhost:/var/lib/velto/velto.fdb");
    EXPECT_EQ(settings->GetNotifyPort(), 5151);
    EXPECT_EQ(settings->GetLocation(), "Hall 3");
    EXPECT_EQ(settings->GetCountry(), "Norway");
    EXPECT_TRUE(settings->GetLogVerbose());
    EXPECT_FALSE(settings->GetLogNormal());
    EXPECT_TRUE(settings->GetLogDebug());
    EXPECT_TRUE(settings->GetLogError());
    EXPECT_FALSE(settings->GetLogException()) << "a word is not a boolean of the settings file";
    EXPECT_EQ(settings->GetCheckBMSInterval(), 90);
    EXPECT_TRUE(settings->GetReadingStatusEnabled());
    EXPECT_EQ(settings->GetReadingStatusTimeInterval(), 15);
    EXPECT_TRUE(settings->GetForceReadingStatusSchedule());
    EXPECT_FALSE(settings->GetCapacityAlarmEnabled());
    EXPECT_EQ(settings->GetCapacityAlarmLimit(), 0);
}

TEST_F(SettingsFile, ServerSettingsAreWrittenBackAsTheyAreRead)
{
    FServerIni.WriteString("SERVER", "DATABASE", "/srv/velto/velto.fdb");
    FServerIni.WriteString("SERVER", "LAPTOP_MODE", "FALSE");

    auto settings = TServerSettings::Create();
    settings->SetLogVerbose(true);
    settings->SetLogError(true);
    settings->SetNotifyPort(5151);
    settings->SetCheckBMSInterval(45);
    settings->SetLocation("Hall 3");
    settings->SetCountry("Norway");
    settings->SetReadingStatusEnabled(true);
    settings->SetReadingStatusTimeInterval(20);
    settings->SetCapacityAlarmLimit(80);
    settings->EndUpdate();
    SaveServerSettings(*settings, FServerIni);

    EXPECT_EQ(FServerIni.ReadString("SERVER", "DATABASE", ""), "/srv/velto/velto.fdb")
        << "an empty path must leave the database setting alone";
    EXPECT_EQ(FServerIni.ReadString("SERVER", "LAPTOP_MODE", ""), "FALSE");
    EXPECT_EQ(FServerIni.ReadString("LOG", "LogVerbose", ""), "1");
    EXPECT_EQ(FServerIni.ReadString("LOG", "LogNormal", ""), "0");
    EXPECT_EQ(FServerIni.ReadString("COMMUNICATIONS", "CHECKR3KLINK_INTERVAL", ""), "45");
    EXPECT_EQ(FServerIni.ReadString("STATUS SCHEDULE", "FORCE_READING_STATUS_SCHEDULE", ""), "0");

    const auto read = LoadedServerSettings(FServerIni);
    settings->SetDatabasePath("/srv/velto/velto.fdb");
    settings->SetCapacityAlarmLimit(0);
    for (const TItemField &field : TServerSettings::StaticClass().Fields())
        EXPECT_EQ(field.Get(*read), field.Get(*settings)) << field.Name;

    settings->SetDatabasePath("localhost:/var/lib/velto/velto.fdb");
    SaveServerSettings(*settings, FServerIni);
    EXPECT_EQ(FServerIni.ReadString("SERVER", "DATABASE", ""), "localhost:/var/lib/velto/velto.fdb");
}

TEST_F(SettingsFile, MailPasswordNeverLeavesTheServer)
{
    FDispatcherIni.WriteString("SERVER", "host", "smtp.plant.example");
    FDispatcherIni.WriteString("SERVER", "MAIL_ACCOUNT_PASSWORD", "old-secret");
    FServerIni.WriteString("EMAIL", "EMAIL_DROPFOLDER", "/elsewhere");
    TVeltoSecurity store(FStoreFile);
    store.WriteData(VeltoSecuritySlot::MailPassword, "stored-secret");
    store.SaveToFile();

    const auto settings = LoadedEmailSettings();
    EXPECT_EQ(settings->GetPassword(), "");
    EXPECT_EQ(settings->GetSMTPServer(), "smtp.plant.example");
    EXPECT_EQ(settings->GetDropFolder(), "Failed to load") << "read from the dispatcher's file only";
    EXPECT_EQ(settings->GetAccount(), "") << "the store has authentication off";
    EXPECT_EQ(settings->GetHeaderFrom(), "Failed to load");
    EXPECT_EQ(settings->GetHeaderSubject(), "Failed to load");
}

TEST_F(SettingsFile, MailSettingsAreWrittenToBothFilesAndThePasswordToTheStore)
{
    SaveEmail("n3w-secret");

    EXPECT_EQ(StoredMailPassword(), "n3w-secret");
    for (const TIniFile *ini : {&FDispatcherIni, &FServerIni})
        EXPECT_EQ(ReadWholeFile(ini->FileName()).find("n3w-secret"), std::string::npos) << ini->FileName();
    EXPECT_EQ(FDispatcherIni.ReadString("SERVER", "DROPFOLDER", ""), "/var/spool/velto/drop");
    EXPECT_EQ(FServerIni.ReadString("EMAIL", "EMAIL_DROPFOLDER", ""), "/var/spool/velto/drop");
    // The folders the dispatcher reads its alarm and notification files from.
    EXPECT_EQ(FDispatcherIni.ReadString("directories", "alarms_drop", ""), "/var/spool/velto/drop");
    EXPECT_EQ(FDispatcherIni.ReadString("directories", "immediate_drop", ""), "/var/spool/velto/drop");

    const auto read = LoadedEmailSettings();
    EXPECT_EQ(read->GetDropFolder(), "/var/spool/velto/drop");
    EXPECT_EQ(read->GetAccount(), "alarms@plant.example");
    EXPECT_EQ(read->GetSMTPServer(), "smtp.plant.example");
    EXPECT_EQ(read->GetSMSGateway(), "%s@sms.example");
    EXPECT_EQ(read->GetHeaderFrom(), "Plant Monitor");
    EXPECT_EQ(read->GetHeaderFromAddress(), "monitor@plant.example");
    EXPECT_EQ(read->GetHeaderSubject(), "Battery alarm");
    EXPECT_EQ(read->GetPassword(), "");

    // A client that never saw the password sends it back empty.
    SaveEmail("");
    EXPECT_EQ(StoredMailPassword(), "n3w-secret");
}

// An older installation kept the password in the dispatcher's file in the
// clear; saving takes it out of there without losing it.
TEST_F(SettingsFile, OldClearTextMailPasswordIsRemovedFromTheFile)
{
    struct TCase {
        const char *Given;
        const char *AlreadyStored;
        const char *Expected;
    };
    const TCase cases[] = {
        {"", "", "old-secret"},
        {"", "stored-secret", "stored-secret"},
        {"n3w-secret", "stored-secret", "n3w-secret"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Given) + "/" + c.AlreadyStored);
        FDispatcherIni.WriteString("SERVER", "MAIL_ACCOUNT_PASSWORD", "old-secret");
        TVeltoSecurity store(FStoreFile);
        store.WriteData(VeltoSecuritySlot::MailPassword, c.AlreadyStored);
        store.SaveToFile();

        SaveEmail(c.Given);
        EXPECT_FALSE(FDispatcherIni.ValueExists("SERVER", "MAIL_ACCOUNT_PASSWORD"));
        EXPECT_EQ(StoredMailPassword(), c.Expected);
    }
}

// The dispatcher reads the host from "host" and the account and password
// from the store; its own "username", "password" and "encrypted" would
// override the store, so they go.
TEST_F(SettingsFile, MailAccountGoesWhereTheDispatcherReadsIt)
{
    struct TCase {
        const char *Account;
        const char *Authentication;
        const char *StoredUser;
        const char *StoredPassword;
    };
    const TCase cases[] = {
        {"alarms@plant.example", "TRUE", "alarms@plant.example", "n3w-secret"},
        {"", "FALSE", "", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Account);
        for (const char *key : {"username", "password", "encrypted", "MAIL_ACCOUNT_HOST", "MAIL_ACCOUNT_USER"})
            FDispatcherIni.WriteString("SERVER", key, "old");
        auto settings = TEmailSettings::Create();
        settings->SetAccount(c.Account);
        settings->SetPassword("n3w-secret");
        settings->SetSMTPServer("smtp.plant.example");
        settings->EndUpdate();
        TVeltoSecurity store(FStoreFile);
        SaveEmailSettings(*settings, FDispatcherIni, FServerIni, store);

        EXPECT_EQ(FDispatcherIni.ReadString("SERVER", "host", ""), "smtp.plant.example");
        for (const char *key : {"username", "password", "encrypted", "MAIL_ACCOUNT_HOST", "MAIL_ACCOUNT_USER"})
            EXPECT_FALSE(FDispatcherIni.ValueExists("SERVER", key)) << key;
        const TVeltoSecurity saved(FStoreFile);
        EXPECT_EQ(saved.ReadData(VeltoSecuritySlot::MailAuthentication), c.Authentication);
        EXPECT_EQ(saved.ReadData(VeltoSecuritySlot::MailUser), c.StoredUser);
        EXPECT_EQ(saved.ReadData(VeltoSecuritySlot::MailPassword), c.StoredPassword);
        EXPECT_EQ(LoadedEmailSettings()->GetAccount(), c.StoredUser);
    }
}
