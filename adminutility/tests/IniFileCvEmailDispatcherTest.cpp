/*
 * Writes a CvEmailDispatcher.ini, reads it through TIniFileCvEmailDispatcher, changes some
 * settings, saves, and compares the file with what the dispatcher's own TEmailConfiguration makes
 * of it. The two readers must agree on defaults, number and time forms, and on enciphered texts. A
 * save must also leave alone what was not changed: missing keys stay missing and foreign lines
 * survive. Enciphered values depend on a key in the credentials store, so a test that needs its
 * own key stores it before the first read.
 */
#include "adminutility/uIniFileCvEmailDispatcher.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "services/uEmailConfiguration.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>

using namespace kroshare;

using namespace adminutility;

namespace {

// The dispatcher's base folder, which holds its settings file and the
// credentials store under a machine key of the test's own.
class IniFileCvEmailDispatcherTest : public ::testing::Test {
protected:
    // Has to stay ahead of FIni: members are initialised in order of declaration, and FIni takes
    // its path from this folder.
    TTempFolder FTemp;
    std::string FIni = FTemp.File("CvEmailDispatcher.ini");

    void SetUp() override
    {
        ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // Replaces the whole file before reading, so each call starts from exactly the given content.
    // The returned model remembers what it read, which is what a later Save compares with.
    std::unique_ptr<TIniFileCvEmailDispatcher> Read(const std::string &content)
    {
        WriteWholeFile(FIni, content);
        auto model = std::make_unique<TIniFileCvEmailDispatcher>(FIni);
        model->Read();
        return model;
    }
    // Opens the file anew each time, so it sees what a save put on disk and not the model's
    // memory. The fallback text tells a missing key from an empty one. Names match without regard
    // to case: tests write [server] and ask for "Server".
    std::string Key(const char *section, const char *key) const
    {
        return TIniFile(FIni).ReadString(section, key, "<missing>");
    }
    // What the dispatcher itself reads from the file.
    TEmailConfiguration Dispatcher() const
    {
        // Takes the base folder, not the file's path. The constructor alone gives the defaults;
        // ReadConfiguration then applies the file.
        TEmailConfiguration configuration(FTemp.Path().string());
        configuration.ReadConfiguration();
        return configuration;
    }
    // Call it before Read or Dispatcher, since both decipher with the key found in the store.
    // Without it the default key applies.
    void StoreKey(const std::string &key) const
    {
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DispatcherPasswordKey, key);
        store.SaveToFile();
    }
};

TEST_F(IniFileCvEmailDispatcherTest, TheRetryIntervalShowsWholeMinutesAndKeepsItsSecondsUntilChanged)
{
    // Rounding to whole minutes is what the page shows; a save that did not
    // change the field leaves the dispatcher's seconds as they were.
    const struct {
        // Halves go to the even minute: 90 seconds are 1.5 minutes and 150 are 2.5, and both show
        // 2. 29 seconds show 0 and 31 show 1. "abc" is no number, so the dispatcher's 10 seconds
        // apply, which show as 0 minutes and are written as "10".
        const char *Seconds;
        int Minutes;
        const char *Written;
    } cases[] = {
        {"900", 15, "900"}, {"100", 2, "100"}, {"90", 2, "90"}, {"150", 2, "150"},
        {"29", 0, "29"},    {"31", 1, "31"},   {"10", 0, "10"}, {"abc", 0, "10"},
    };
    for (const auto &c : cases) {
        auto model = Read(std::string("[server]\r\nretry_interval=") + c.Seconds + "\r\n");
        EXPECT_EQ(model->Settings().Server_Retry_Interval, c.Minutes) << c.Seconds;
        EXPECT_EQ(model->Settings().Temp_Server_Retry_Interval, c.Minutes) << c.Seconds;
        model->Save();
        EXPECT_EQ(Key("Server", "retry_interval"), c.Written) << c.Seconds;
    }

    auto model = Read("[server]\r\nretry_interval=100\r\n");
    // 100 seconds show as 2 minutes, so 3 counts as a change and is written as 3 * 60 = 180.
    model->Settings().Server_Retry_Interval = 3;
    model->Save();
    EXPECT_EQ(Key("Server", "retry_interval"), "180");
    // A second save must take the 180 as the new original value and not return to the 100 seconds
    // first read.
    model->Save();
    EXPECT_EQ(Key("Server", "retry_interval"), "180");
    EXPECT_EQ(Dispatcher().RetryInterval, 180);
}

TEST_F(IniFileCvEmailDispatcherTest, TheWholeDayWindowKeepsItsLastMillisecond)
{
    auto model = Read("[Notifications]\r\ntime_window_start=00:00:00.000\r\ntime_window_stop=23:59:59.999\r\n");
    // Milliseconds are written only when there are some: the start loses its ".000", while the
    // stop keeps ".999". Without them the window would end almost a second before midnight.
    model->Save();
    EXPECT_EQ(Key("Notifications", "time_window_start"), "00:00:00");
    EXPECT_EQ(Key("Notifications", "time_window_stop"), "23:59:59.999");
    EXPECT_EQ(Dispatcher().TimeWindowStop, EncodeTime(23, 59, 59, 999));
}

TEST_F(IniFileCvEmailDispatcherTest, AMissingRetryIntervalShowsTheDispatchersDefaultUntilAPageChangesIt)
{
    auto model = Read("[server]\r\nhost=mail.example.net\r\n");
    // The dispatcher's 10 seconds.
    ASSERT_EQ(TEmailConfiguration(FTemp.Path().string()).RetryInterval, 10);
    // 10 seconds round to 0 minutes. That 0 is only a display value; writing it would set an
    // interval of zero, so the unchanged field must not create the key.
    EXPECT_EQ(model->Settings().Server_Retry_Interval, 0);
    model->Save();
    EXPECT_EQ(Key("Server", "retry_interval"), "<missing>");
    // Now the field differs from the 0 that was shown, and 5 * 60 = 300 is written.
    model->Settings().Server_Retry_Interval = 5;
    model->Save();
    EXPECT_EQ(Key("Server", "retry_interval"), "300");
    EXPECT_EQ(Dispatcher().RetryInterval, 300);
}

TEST_F(IniFileCvEmailDispatcherTest, TheStoredAccountIsReadAndLeavesTheFileAtTheFirstSave)
{
    // Enciphered under the default key, because this test puts none in the store.
    const std::string encrypted = Base64Encode(DispatcherCipher(DefaultDispatcherPasswordKey).Encrypt("s3cret"));
    auto model = Read("[server]\r\nhost=mail\r\nusername=alice\r\npassword=plain\r\nencrypted=" +
                                           encrypted + "\r\nport=587\r\n");
    EXPECT_EQ(model->Settings().Server_Username, "alice");
    EXPECT_EQ(model->Settings().Server_Encrypted, encrypted);
    // The enciphered entry wins over the plain password line next to it.
    EXPECT_EQ(model->Settings().Server_Password, "s3cret");
    EXPECT_EQ(model->Settings().Temp_Server_Username, "alice");
    EXPECT_EQ(model->Settings().Temp_Server_Encrypted, encrypted);
    // Unlike the user name and the enciphered text, the deciphered password is not copied to its
    // Temp field.
    EXPECT_EQ(model->Settings().Temp_Server_Password, "");
    model->Save();
    // The user name, the plain and the enciphered password are all gone, though no setting was
    // changed. The other lines keep their order.
    EXPECT_EQ(ReadWholeFile(FIni), "[server]\r\nhost=mail\r\nport=587\r\n");
}

TEST_F(IniFileCvEmailDispatcherTest, TheSmsTextsTheModelWritesAreWhatTheDispatcherReads)
{
    // With a stored key other than the default, a model that ignored the store would write texts
    // the dispatcher cannot decipher.
    StoreKey("ZX81SPECTRUMC64AMIGA2600ATARIST1040");
    // The flags say which texts a case sets. The cases mix absent, empty and changed entries
    // because the three texts share one cipher stream, in which what is written for one affects
    // how the next is read.
    const struct {
        const char *Name;
        const char *Content;
        bool Address, Subject, Message;
    } cases[] = {
        {"a file without the texts, all three set", "", true, true, true},
        {"a file without the texts, the subject alone set", "", false, true, false},
        {"a file holding address and message, the subject set",
         "[SMS]\r\nAddress=\r\nMessage=\r\n", false, true, false},
        {"all three held, the message alone changed", "[SMS]\r\nAddress=\r\nSubject=\r\nMessage=\r\n", false, false,
         true},
    };
    for (const auto &c : cases) {
        auto model = Read(c.Content);
        TEmailSettings &s = model->Settings();
        if (c.Address)
            s.SMS_Address = "%PHONE%@sms.example.net";
        if (c.Subject)
            s.SMS_Subject = "Alarm at %SITE%";
        if (c.Message)
            s.SMS_Message = "%ALARM% since %TIME%";
        model->Save();
        // Unset texts are compared too, so changing one must not spoil how the others read.
        const TEmailConfiguration dispatcher = Dispatcher();
        EXPECT_EQ(dispatcher.SmsAddress, s.SMS_Address) << c.Name;
        EXPECT_EQ(dispatcher.SmsSubject, s.SMS_Subject) << c.Name;
        EXPECT_EQ(dispatcher.SmsMessage, s.SMS_Message) << c.Name;

        // And back: a fresh model reads what the dispatcher reads.
        TIniFileCvEmailDispatcher again(FIni);
        again.Read();
        EXPECT_EQ(again.Settings().SMS_Address, s.SMS_Address) << c.Name;
        EXPECT_EQ(again.Settings().SMS_Subject, s.SMS_Subject) << c.Name;
        EXPECT_EQ(again.Settings().SMS_Message, s.SMS_Message) << c.Name;
    }
}

TEST_F(IniFileCvEmailDispatcherTest, TextsEncipheredForTheDispatcherReadAsOneStreamUnderTheStoredKey)
{
    const std::string keyText = "ZX81SPECTRUMC64AMIGA2600ATARIST1040";
    StoreKey(keyText);
    // One cipher object enciphers address, subject and message in this order, and its feedback
    // state carries over from each to the next. Another order, or a fresh object per text, would
    // give different bytes. The password stands apart and starts its own stream.
    TBlowfishCfb8 stream = DispatcherCipher(keyText);
    const std::string address = Base64Encode(stream.Encrypt("to@example.net"));
    const std::string subject = Base64Encode(stream.Encrypt("Subject"));
    const std::string message = Base64Encode(stream.Encrypt("Body text"));
    const std::string password = Base64Encode(DispatcherCipher(keyText).Encrypt("pw"));
    const std::string content = "[server]\r\nencrypted=" + password + "\r\n[SMS]\r\nAddress=" + address +
                                "\r\nSubject=" + subject + "\r\nMessage=" + message + "\r\n";

    // The comma operator writes the file first and only then lets the dispatcher read it.
    const TEmailConfiguration dispatcher = (WriteWholeFile(FIni, content), Dispatcher());
    // Makes sure that the dispatcher really deciphered the texts; otherwise two readers failing
    // alike would pass the comparisons below.
    ASSERT_EQ(dispatcher.SmsSubject, "Subject");
    auto model = Read(content);
    EXPECT_EQ(model->Settings().SMS_Address, dispatcher.SmsAddress);
    EXPECT_EQ(model->Settings().SMS_Subject, dispatcher.SmsSubject);
    EXPECT_EQ(model->Settings().SMS_Message, dispatcher.SmsMessage);
    EXPECT_EQ(model->Settings().Server_Password, "pw");

    // Unchanged texts are written back as the same stream.
    model->Save();
    // Equal Base64 text means that the save started the stream afresh and ran through the texts in
    // the same order.
    EXPECT_EQ(Key("SMS", "Address"), address);
    EXPECT_EQ(Key("SMS", "Subject"), subject);
    EXPECT_EQ(Key("SMS", "Message"), message);
}

TEST_F(IniFileCvEmailDispatcherTest, MissingKeysShowTheDispatchersDefaultsAndStayMissingAfterASave)
{
    const std::string content = "[server]\r\nhost=mail.example.net\r\n[Other]\r\nkey=value\r\n";
    auto model = Read(content);
    const TEmailSettings &s = model->Settings();
    // Not followed by ReadConfiguration, so these are the built-in defaults, taken from the
    // dispatcher's class instead of being repeated here.
    const TEmailConfiguration defaults(FTemp.Path().string());
    EXPECT_EQ(s.Server_Port, 25);
    // The whole day.
    EXPECT_EQ(s.Notifications_Time_Window_Start, defaults.TimeWindowStart);
    EXPECT_EQ(s.Notifications_Time_Window_Stop, defaults.TimeWindowStop);
    EXPECT_EQ(s.Notifications_Limit, 10);
    EXPECT_TRUE(s.Notifications_Full_Summary);
    EXPECT_EQ(s.Export_Email, "");
    EXPECT_EQ(s.Export_Company, defaults.Company);
    EXPECT_EQ(s.Export_Sender_Address, defaults.ExportSenderAddress);
    EXPECT_EQ(s.Directory_Alarms_Drop, EmailFolderDefaults::AlarmsDrop);
    EXPECT_EQ(s.Directory_Log, "LOG");
    EXPECT_EQ(s.Directory_Email_Test, EmailFolderDefaults::EmailTest);
    EXPECT_EQ(s.Directory_SMS_Test, "\\Emails\\EmailTest\\SMSTest");
    EXPECT_EQ(s.Temp_Server_Host, "mail.example.net");
    model->Save();
    // Compared as a whole: none of the defaults shown above may appear in the file, and the
    // unrelated section stays.
    EXPECT_EQ(ReadWholeFile(FIni), content);
}

TEST_F(IniFileCvEmailDispatcherTest, ValuesAreReadAsTheDispatcherReadsThemAndWrittenInFormsItReadsBack)
{
    // "TRUE" counts as on, while "yes" does not. "7:05 PM" becomes 19:05, and the unreadable stop
    // time falls back to the end of the day.
    auto model =
        Read("[Server]\r\nssl=TRUE\r\ntls=yes\r\n[Notifications]\r\ntime_window_start=7:05 PM\r\n"
             "time_window_stop=bad\r\n[Meta]\r\nPMFormat=PM\r\n");
    TEmailSettings &s = model->Settings();
    EXPECT_TRUE(s.Server_UseSSL);
    EXPECT_FALSE(s.Server_UseTLS);
    EXPECT_EQ(TimeText(s.Notifications_Time_Window_Start), "19:05:00");
    EXPECT_EQ(TimeText(s.Notifications_Time_Window_Stop), "23:59:59");

    // s is a reference into the model, so these assignments are what Save writes.
    s.Server_UseTLS = true;
    s.Notifications_Time_Window_Start = EncodeTime(8, 30, 0, 0);
    s.Notifications_Time_Window_Stop = EncodeTime(17, 45, 10, 0);
    s.Export_Schedule = EncodeTime(3, 30, 0, 0);
    s.Export_Email = "a@example.net,b@example.net";
    model->Save();
    // The "TRUE" read above is rewritten in lower case although the setting did not change.
    EXPECT_EQ(Key("Server", "ssl"), "true");
    EXPECT_EQ(Key("Server", "tls"), "true");
    EXPECT_EQ(Key("Notifications", "time_window_start"), "08:30:00");
    const TEmailConfiguration dispatcher = Dispatcher();
    EXPECT_TRUE(dispatcher.SSL);
    EXPECT_TRUE(dispatcher.TLS);
    EXPECT_EQ(dispatcher.TimeWindowStart, s.Notifications_Time_Window_Start);
    EXPECT_EQ(dispatcher.TimeWindowStop, s.Notifications_Time_Window_Stop);
    EXPECT_EQ(dispatcher.ExportSchedule, s.Export_Schedule);
    // The settings hold the addresses as one text with commas; the dispatcher splits it into a
    // list.
    EXPECT_EQ(dispatcher.ExportEmail, (std::vector<std::string>{"a@example.net", "b@example.net"}));
}

TEST_F(IniFileCvEmailDispatcherTest, TheTestFoldersAreNeverWritten)
{
    const std::string content = "[Directories]\r\nemail_test=/srv/tests\r\n";
    auto model = Read(content);
    EXPECT_EQ(model->Settings().Directory_Email_Test, "/srv/tests");
    // All four folders are changed, one with a key in the file and three without, so neither an
    // update nor an added line may come out of the save.
    model->Settings().Directory_Email_Test = "/elsewhere";
    model->Settings().Directory_Email_Test_Result = "/elsewhere";
    model->Settings().Directory_SMS_Test = "/elsewhere";
    model->Settings().Directory_SMS_Test_Result = "/elsewhere";
    model->Save();
    EXPECT_EQ(ReadWholeFile(FIni), content);
}

} // namespace
