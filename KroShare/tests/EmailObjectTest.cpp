/*
 * Checks the cipher that hides mail credentials, then the mail object that is kept as an ini file.
 * The cipher is held to known vectors first, since the credentials in the files rest on it. The
 * object's tests write a file, by hand or with SaveToDisk, and read it back through a fresh
 * object, or read single keys to see what is really on disk. They share a temporary folder and a
 * fixed clock, so that default times can be compared exactly.
 */
#include "KroShare/uBlowfish.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

// Turns hex text into a cipher block, two digits to a byte: "4EF9..." starts with 0x4E, 0xF9. The
// text must hold two digits for each byte of the block, since substr throws once the start lies
// beyond the end.
TBlowfish::TBlock Block(const std::string &hex)
{
    TBlowfish::TBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return block;
}

// The same bytes as a string, for use as a key. It is built from a range and not from a C string,
// so zero bytes in a key are kept.
std::string Bytes(const std::string &hex)
{
    const TBlowfish::TBlock block = Block(hex);
    return std::string(block.begin(), block.end());
}

// The published Blowfish test vectors (key, plain text, cipher text).
TEST(Blowfish, BlockMatchesPublishedVectors)
{
    const struct {
        const char *Key, *Plain, *Cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(TBlowfish(Bytes(v.Key)).EncryptBlock(Block(v.Plain)), Block(v.Cipher)) << v.Key;
}

TEST(Blowfish, KeyIsOneTo56Bytes)
{
    // Both limits are tested from either side: 0 and 57 bytes are refused, 1 and 56 accepted.
    EXPECT_THROW(TBlowfish(""), EConvertError);
    EXPECT_NO_THROW(TBlowfish("k"));
    EXPECT_NO_THROW(TBlowfish(std::string(56, 'k')));
    EXPECT_THROW(TBlowfish(std::string(57, 'k')), EConvertError);
}

// Expected texts computed with another Blowfish implementation and the
// textbook 8-bit cipher feedback over it.
TEST(Blowfish, Cfb8StreamsOnUntilReset)
{
    // The cipher carries its state from one text to the next, so the password's bytes depend on
    // the user name encrypted before it. Decrypting has to start from a Reset and take the texts
    // in the same order. Only after another Reset does the user name give the same bytes again.
    TBlowfishCfb8 cipher("zq7wk2pm9rt4vx8n");
    const std::string user = cipher.Encrypt("mailer@site.example");
    const std::string password = cipher.Encrypt("p\xE4ss w=rd");
    cipher.Reset();
    EXPECT_EQ(cipher.Decrypt(user), "mailer@site.example");
    EXPECT_EQ(cipher.Decrypt(password), "p\xE4ss w=rd");
    cipher.Reset();
    EXPECT_EQ(cipher.Encrypt("mailer@site.example"), user);
}

// Gives each test its own folder and a clock that stands still at FNow. Files are named relative
// to that folder, with Email.ini as the default.
class EmailObject : public testing::Test {
protected:
    std::string File(const std::string &name = "Email.ini") const { return FFolder.File(name); }
    void Write(const std::string &content, const std::string &name = "Email.ini") const
    {
        WriteWholeFile(File(name), content);
    }
    // A fresh object's reading of the file.
    TEmailObject Load(const std::string &name = "Email.ini") const
    {
        TEmailObject email;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(email.LoadFromDisk(File(name)));
        return email;
    }
    std::string Key(const std::string &key, const std::string &name = "Email.ini") const
    {
        return TIniFile(File(name)).ReadString("Email", key, "<none>");
    }

    // Must stay above FClock, which is initialised from it: members are set up in the order they
    // are declared.
    const TDateTime FNow = EncodeDateTime(2026, 3, 5, 14, 7, 9, 250);
    TFakeClock FClock{FNow};
    TTempFolder FFolder;
};

TEST_F(EmailObject, FileWithOnlyIdAndStatusTakesTheDefaults)
{
    Write("[Email]\r\nId=42\r\nStatus=WAIT\r\n");
    const TEmailObject email = Load();
    EXPECT_EQ(email.Id, 42);
    EXPECT_EQ(email.Status, "WAIT");
    EXPECT_EQ(email.Timestamp, FNow);
    // Unlike the other times, Updated does not default to now but stays at zero.
    EXPECT_EQ(email.Updated, TDateTime());
    // One year from now, to the millisecond.
    EXPECT_EQ(email.Expiry, EncodeDateTime(2027, 3, 5, 14, 7, 9, 250));
    EXPECT_EQ(email.Schedule, FNow);
    EXPECT_EQ(email.LastRetry, FNow);
    EXPECT_EQ(email.RetriesMax, 1000);
    EXPECT_EQ(email.RetryInterval, 60);
    EXPECT_TRUE(email.Delete);
    EXPECT_FALSE(email.RaiseVeltoAlarm);
    EXPECT_EQ(email.WindowStart, TDateTime());
    // Zero to the day's last millisecond: without window keys the whole day is open.
    EXPECT_EQ(email.WindowEnd, EncodeTime(23, 59, 59, 999));
    EXPECT_TRUE(email.Addresses.empty());
    EXPECT_TRUE(email.Attachments.empty());
    EXPECT_EQ(email.SMTPUsername, "");
    EXPECT_FALSE(email.HasSMTPServer());
}

TEST_F(EmailObject, MissingFileLeavesTheObjectAlone)
{
    // A missing file is reported by the result, not by an exception, and values set before must
    // survive the attempt.
    TEmailObject email;
    email.Id = 7;
    EXPECT_FALSE(email.LoadFromDisk(File()));
    EXPECT_EQ(email.Id, 7);
}

TEST_F(EmailObject, EveryFieldSurvivesSaveAndLoad)
{
    // Values that differ from the defaults make a field that is not stored show up: RetryInterval
    // is 90 and not 60, RetriesMax 5 and not 1000, Delete false and not true.
    TEmailObject email;
    email.Id = 12;
    email.Timestamp = EncodeDateTime(2026, 3, 1, 8, 30, 0, 0);
    email.R3300ID = 2000;
    email.Subject = "St\xC3\xB6rung \xE2\x82\xAC 5";
    email.SenderAddress = "server@site.example";
    email.SenderDescription = "Velto Server";
    // The last address contains a comma and must come back as one entry, not as two.
    email.Addresses = {"a@site.example", "B Person <b@site.example>", "c,d@site.example"};
    email.Attachments = {"report.csv", "log 1.txt"};
    email.LastRetry = EncodeDateTime(2026, 3, 2, 9, 0, 1, 0);
    email.RetryInterval = 90;
    email.RetriesMax = 5;
    email.RaiseVeltoAlarm = true;
    email.Expiry = EncodeDate(2026, 4, 1);
    email.Schedule = EncodeDateTime(2026, 3, 1, 23, 59, 59, 0);
    email.WindowStart = EncodeTime(6, 0, 0, 0);
    email.WindowEnd = EncodeTime(18, 30, 15, 0);
    email.Retries = 3;
    email.Priority = 2;
    email.Delete = false;
    email.Status = "FAIL";
    email.LastError = "550 mailbox unavailable";
    email.LogSocket = true;
    email.IsTest = true;
    email.TestId = 9;
    email.SMTPHost = "smtp.site.example";
    email.SMTPPort = 587;
    email.SMTPTLS = true;
    email.SMTPUsername = "mailer";
    email.SMTPPassword = "secret";
    email.SaveToDisk(File());

    EXPECT_EQ(Key("Subject"), "St\xF6rung \x80 5"); // Windows-1252 in the file
    // A time of exactly midnight is left out, so Expiry is a bare date while Schedule has both
    // parts.
    EXPECT_EQ(Key("Expiry"), "2026-04-01");
    EXPECT_EQ(Key("Schedule"), "2026-03-01 23:59:59");
    // The file names the formats it was written in, and a reader goes by these.
    EXPECT_EQ(Key("ShortDateFormat"), "yyyy-mm-dd");
    EXPECT_EQ(Key("LongTimeFormat"), "hh:nn:ss");
    // The user name must not appear in the file as plain text.
    EXPECT_EQ(Key("smtp_username").find("mailer"), std::string::npos);

    const TEmailObject back = Load();
    EXPECT_EQ(back.Id, 12);
    EXPECT_EQ(back.Timestamp, email.Timestamp);
    // Nothing above sets Updated: saving stamps it with the clock's time. It cannot come from
    // loading, which leaves it at zero when the key is absent.
    EXPECT_EQ(back.Updated, FNow);
    EXPECT_EQ(back.R3300ID, 2000);
    EXPECT_EQ(back.Subject, email.Subject);
    EXPECT_EQ(back.SenderAddress, email.SenderAddress);
    EXPECT_EQ(back.SenderDescription, email.SenderDescription);
    EXPECT_EQ(back.Addresses, email.Addresses);
    EXPECT_EQ(back.Attachments, email.Attachments);
    EXPECT_EQ(back.LastRetry, email.LastRetry);
    EXPECT_EQ(back.RetryInterval, 90);
    EXPECT_EQ(back.RetriesMax, 5);
    EXPECT_TRUE(back.RaiseVeltoAlarm);
    EXPECT_EQ(back.Expiry, email.Expiry);
    EXPECT_EQ(back.Schedule, email.Schedule);
    EXPECT_EQ(back.WindowStart, email.WindowStart);
    EXPECT_EQ(back.WindowEnd, email.WindowEnd);
    EXPECT_EQ(back.Retries, 3);
    EXPECT_EQ(back.Priority, 2);
    EXPECT_FALSE(back.Delete);
    EXPECT_EQ(back.Status, "FAIL");
    EXPECT_EQ(back.LastError, email.LastError);
    EXPECT_TRUE(back.LogSocket);
    EXPECT_TRUE(back.IsTest);
    EXPECT_EQ(back.TestId, 9);
    EXPECT_TRUE(back.HasSMTPServer());
    EXPECT_TRUE(back.HasSMTPUser());
    EXPECT_EQ(back.SMTPHost, "smtp.site.example");
    EXPECT_EQ(back.SMTPPort, 587);
    EXPECT_TRUE(back.SMTPTLS);
    EXPECT_FALSE(back.SMTPSSL);
    EXPECT_EQ(back.SMTPUsername, "mailer");
    EXPECT_EQ(back.SMTPPassword, "secret");
    // Set by loading, from the file itself and not from a key.
    EXPECT_NE(back.FileLastModified, TDateTime());
}

// The key text "zq7wk2pm9rt4vx8nb3ly6h"; expected texts computed with another
// Blowfish implementation.
TEST_F(EmailObject, CredentialsAreReadableByAFreshObjectWhateverCameBefore)
{
    // The cipher keeps state between texts, so it has to start afresh for each save and each load.
    // If it ran on, the second save would write other texts than the first, and a new object could
    // not read them. The third file covers an object that has decrypted before it encrypts.
    TEmailObject email;
    email.SMTPUsername = "mailer@site.example";
    email.SMTPPassword = "p\xC3\xA4ss w=rd";
    email.SaveToDisk(File("first.ini"));
    email.SaveToDisk(File("second.ini"));
    TEmailObject loaded;
    ASSERT_TRUE(loaded.LoadFromDisk(File("second.ini")));
    loaded.SaveToDisk(File("third.ini"));

    for (const char *name : {"first.ini", "second.ini", "third.ini"}) {
        EXPECT_EQ(Key("smtp_username", name), "3CKizIjmL+D8w/BVBTqZUo+IqA==") << name;
        EXPECT_EQ(Key("smtp_password", name), "z3SDPzz7MK6f") << name;
        const TEmailObject fresh = Load(name);
        EXPECT_EQ(fresh.SMTPUsername, "mailer@site.example") << name;
        EXPECT_EQ(fresh.SMTPPassword, "p\xC3\xA4ss w=rd") << name;
    }
}

TEST_F(EmailObject, KeyTextComesFromTheCredentialsStore)
{
    ::setenv("VELTO_MACHINE_KEY", FFolder.File("machine.key").c_str(), 1);
    TVeltoSecurity store(FFolder.File("security.dat"));
    // A store without an entry falls back to the default key text.
    EXPECT_EQ(EmailObjectKey(store), DefaultEmailObjectKey);
    store.WriteData(VeltoSecuritySlot::MailObjectKey, "another key text of 22");
    const std::string key = EmailObjectKey(store);
    ::unsetenv("VELTO_MACHINE_KEY");
    EXPECT_EQ(key, "another key text of 22");

    TEmailObject email(key);
    email.SMTPUsername = "mailer";
    email.SMTPPassword = "secret";
    email.SaveToDisk(File());
    // A second object with the same key text reads the password, so nothing but the key has to be
    // shared.
    TEmailObject other(key);
    ASSERT_TRUE(other.LoadFromDisk(File()));
    EXPECT_EQ(other.SMTPPassword, "secret");
    // Load builds its object with the default key, which must not recover the password.
    EXPECT_NE(Load().SMTPPassword, "secret");
}

// Each save writes a whole new file: what an earlier save wrote and this one
// does not (credentials, server, attachments) is gone.
TEST_F(EmailObject, EmptyUserWritesNoCredentialsAndClearsEarlierOnes)
{
    TEmailObject email;
    email.SMTPHost = "smtp.site.example";
    email.SMTPUsername = "mailer";
    email.SMTPPassword = "secret";
    email.Attachments = {"a.txt", "b.txt", "c.txt"};
    email.SaveToDisk(File());
    email.SMTPHost.clear();
    // Only the user name is cleared and SMTPPassword still holds its value. The empty user alone
    // must keep both credentials out of the file, just as the empty host keeps the port out.
    email.SMTPUsername.clear();
    email.Attachments = {"a.txt"};
    email.SaveToDisk(File());

    // Attachment keys count from 0, so Attachments.1 was "b.txt" in the first save.
    for (const char *key : {"smtp_username", "smtp_password", "smtp_host", "smtp_port", "Attachments.1"})
        EXPECT_EQ(Key(key), "<none>") << key;
    const TEmailObject back = Load();
    EXPECT_EQ(back.SMTPUsername, "");
    EXPECT_EQ(back.SMTPPassword, "");
    EXPECT_EQ(back.SMTPHost, "");
    EXPECT_FALSE(back.HasSMTPUser());
    EXPECT_EQ(back.Attachments, std::vector<std::string>{"a.txt"});
}

// Every file says the 5 March 2024, 14:07:09, in its writer's formats.
TEST_F(EmailObject, DatesAreReadInTheFormatsTheFileNames)
{
    // The rows vary order, separators, padding and letter case of the patterns. A two-digit 24 is
    // read as 2024. AM and PM texts do not matter where the pattern has no ampm, as in the fourth
    // row. In the last row the designator comes before the time and matches without regard to
    // case.
    const struct {
        const char *ShortDate, *LongTime, *AM, *PM, *Schedule, *Window;
    } files[] = {
        {"dd/mm/yyyy", "hh:nn:ss", "", "", "05/03/2024 14:07:09", "14:07:09"},
        {"M/d/yyyy", "h:nn:ss ampm", "AM", "PM", "3/5/2024 2:07:09 PM", "2:07:09 PM"},
        {"d.M.yy", "H:mm:ss", "", "", "5.3.24 14:07:09", "14:07:09"},
        {"yyyy-mm-dd", "hh:nn:ss", "AM", "PM", "2024-03-05 14:07:09", "14:07:09"},
        {"yyyy/M/d", "ampm h:mm:ss", "vorm.", "nachm.", "2024/3/5 nachm. 2:07:09", "NACHM. 2:07:09"},
    };
    for (const auto &f : files) {
        Write(std::string("[Email]\r\nShortDateFormat=") + f.ShortDate + "\r\nLongTimeFormat=" + f.LongTime +
              "\r\nAMFormat=" + f.AM + "\r\nPMFormat=" + f.PM + "\r\nSchedule=" + f.Schedule +
              "\r\nWindowStart=" + f.Window + "\r\n");
        const TEmailObject email = Load();
        EXPECT_EQ(email.Schedule, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)) << f.ShortDate;
        EXPECT_EQ(email.WindowStart, EncodeTime(14, 7, 9, 0)) << f.ShortDate;
    }
}

TEST_F(EmailObject, DesignatorsAndUnreadableDates)
{
    // With designators 12 AM is hour 0 and 12 PM is hour 12, and a date alone means its midnight.
    // An hour 13 with PM, a day the month lacks, a missing year or stray words make the whole
    // value unreadable. It then takes the default, with no exception and no half-read date.
    const struct {
        const char *Schedule;
        TDateTime Expected; // FNow: the default
    } cases[] = {
        {"3/5/2024 12:00:00 AM", EncodeDate(2024, 3, 5)},
        {"3/5/2024 12:30:00 PM", EncodeDateTime(2024, 3, 5, 12, 30, 0, 0)},
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {"3/5/2024 13:00:00 PM", FNow},
        {"2/30/2024", FNow},
        {"3/5", FNow},
        {"March 5 2024", FNow},
        {"3/5/2024 noon", FNow},
        {"", FNow},
    };
    for (const auto &c : cases) {
        Write(std::string("[Email]\r\nShortDateFormat=M/d/yyyy\r\nAMFormat=AM\r\nPMFormat=PM\r\nSchedule=") +
              c.Schedule + "\r\n");
        EXPECT_EQ(Load().Schedule, c.Expected) << c.Schedule;
    }
}

// A stored date-time lies in the years 1 to 9999; anything else is unreadable.
TEST_F(EmailObject, TimestampOutsideTheCalendarTakesTheDefault)
{
    // Timestamp is stored as a plain number of days, not in the file's date formats: 45000.5 is
    // noon of 15 March 2023. The whole numbers -693593 and 2958465 are the first day of year 1 and
    // the last of year 9999. The decimal sign must be a point.
    const struct {
        const char *Text;
        bool Read;
    } cases[] = {
        {"45000.5", true},   {"-693593", true}, {"-693593.0001", false}, {"2958465.9999", true},
        {"2958466", false},  {"1e300", false},  {"inf", false},          {"nan", false},
        {"45000,5", false},
    };
    for (const auto &c : cases) {
        Write(std::string("[Email]\r\nTimestamp=") + c.Text + "\r\n");
        const TEmailObject email = Load();
        if (c.Read)
            EXPECT_EQ(email.Timestamp, TDateTime(std::stod(c.Text))) << c.Text;
        else
            EXPECT_EQ(email.Timestamp, FNow) << c.Text;
    }
}

TEST_F(EmailObject, AttachmentKeysAbove255AreIgnored)
{
    // Gaps in the numbering are allowed and close up in the list: "two.txt" has key 2 but becomes
    // the second entry. The last number read is 255.
    Write("[Email]\r\nAttachments.0=zero.txt\r\nAttachments.2=two.txt\r\nAttachments.255=last.txt\r\n"
          "Attachments.256=ignored.txt\r\n");
    EXPECT_EQ(Load().Attachments, (std::vector<std::string>{"zero.txt", "two.txt", "last.txt"}));
}

TEST_F(EmailObject, LineBreaksInTextsKeepTheFileWhole)
{
    TEmailObject email;
    // Written as it is, this text would break into three lines: the second would pass for a key of
    // its own and the third would have no key at all.
    email.LastError = "421 closing\r\nAttach=/etc/passwd\nend";
    email.Subject = "one\rtwo";
    email.Attachments = {"a\nb.txt"};
    email.Retries = 4;
    email.SMTPUsername = "mailer";
    email.SMTPPassword = "secret";
    email.SaveToDisk(File());

    // No stray line was left behind, and the key hidden in the error text did not come into being.
    EXPECT_EQ(TIniFile(File()).IgnoredLines().Count, 0u);
    EXPECT_EQ(Key("Attach"), "<none>");
    const TEmailObject back = Load();
    // Each CR and each LF becomes a blank of its own, so "\r\n" leaves two.
    EXPECT_EQ(back.LastError, "421 closing  Attach=/etc/passwd end");
    EXPECT_EQ(back.Subject, "one two");
    EXPECT_EQ(back.Attachments, std::vector<std::string>{"a b.txt"});
    EXPECT_EQ(back.Retries, 4);
    EXPECT_EQ(back.SMTPPassword, "secret");
}

TEST_F(EmailObject, FileIsTheOwnersAloneAndReplacedWhole)
{
    // The file starts out readable by everyone and with a key the object does not know. Saving
    // must narrow the mode to the owner and drop the key, since the file is replaced and not
    // merged.
    Write("[Email]\r\nId=1\r\nForeign=kept?\r\n");
    fs::permissions(File(), fs::perms(0644));
    TEmailObject email;
    email.Id = 2;
    email.SaveToDisk(File());
    EXPECT_EQ(FileMode(File()), 0600u);
    EXPECT_EQ(Key("Foreign"), "<none>");
    // One entry in the folder: saving leaves no second file next to the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Path()), fs::directory_iterator()), 1);

    email.SaveToDisk(File("new.ini"));
    EXPECT_EQ(FileMode(File("new.ini")), 0600u);
}

TEST_F(EmailObject, UnwritableFileRaisesAndLeavesNothingBehind)
{
    TEmailObject email;
    // A missing folder is not created but raises.
    EXPECT_THROW(email.SaveToDisk(FFolder.File("missing/Email.ini")), EIniFileException);
    // A folder standing at the target's path cannot be replaced by a file. It is also the single
    // entry counted below, so the failed save left no file of its own.
    fs::create_directory(File("folder.ini"));
    EXPECT_THROW(email.SaveToDisk(File("folder.ini")), EIniFileException);
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Path()), fs::directory_iterator()), 1);
}

// The whole day's window ends in its last millisecond; a window of whole
// seconds would close a second early.
TEST_F(EmailObject, WindowTimesKeepTheirMilliseconds)
{
    TEmailObject email;
    // One millisecond past midnight would come back as plain midnight if fractions were dropped,
    // so both ends of the window are tested.
    email.WindowStart = EncodeTime(0, 0, 0, 1);
    email.WindowEnd = EncodeTime(23, 59, 59, 999);
    email.SaveToDisk(File());
    TEmailObject back;
    ASSERT_TRUE(back.LoadFromDisk(File()));
    EXPECT_EQ(back.WindowStart, email.WindowStart);
    EXPECT_EQ(back.WindowEnd, email.WindowEnd);
}

} // namespace
