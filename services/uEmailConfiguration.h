#pragma once

#include "KroShare/uKroDateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {
class TBlowfishCfb8;
class TIniFile;
class TVeltoSecurity;
} // namespace kroshare

using namespace kroshare;

// The key texts the dispatcher and the administration utility share, when
// the credentials store holds none: the stored SMTP password and the [SMS]
// templates, and the test request files.
inline constexpr std::string_view DefaultDispatcherPasswordKey = "K7W2Q9ZB4XH1V8MN3RJ6DA5YP0GE2SF9GQ4A";
inline constexpr std::string_view DefaultTestRequestKey = "hv5nq8zr2tw7mk4px9bl3cy";

// The folders [directories] names when its keys are missing or empty,
// relative to the base folder; the administration utility shows the same.
namespace EmailFolderDefaults {
inline constexpr std::string_view AlarmsDrop = "Emails\\drop\\alarms";
inline constexpr std::string_view ImmediateDrop = "Emails\\drop\\immediate";
inline constexpr std::string_view ExportsDrop = "Emails\\drop\\exports";
inline constexpr std::string_view DirectExportsDrop = "\\Exports\\downloads";
inline constexpr std::string_view DirectExportsZip = "\\Exports\\zip";
inline constexpr std::string_view ReportsDrop = "Emails\\drop\\reports";
inline constexpr std::string_view Summaries = "Emails\\summaries";
inline constexpr std::string_view Trash = "Emails\\Trash";
inline constexpr std::string_view Error = "Emails\\Error";
inline constexpr std::string_view Temp = "Emails\\Temp";
inline constexpr std::string_view Log = "LOG";
inline constexpr std::string_view Interval = "Emails\\Interval";
inline constexpr std::string_view EmailTest = "\\Emails\\EmailTest\\EmailTest";
inline constexpr std::string_view EmailTestResult = "\\Emails\\EmailTest\\EmailTestResult";
} // namespace EmailFolderDefaults

// The cipher of the stored SMTP password and the [SMS] templates, at the
// start of its stream: keyed with the first 128 bits of the key text.
TBlowfishCfb8 DispatcherCipher(std::string_view keyText);
// The key text in the store's slot, `defaultKey` when the slot is empty.
std::string StoredKeyText(const TVeltoSecurity &store, int slot, std::string_view defaultKey);

// The settings file's name in the base folder.
inline constexpr std::string_view EmailConfigurationFileName = "CvEmailDispatcher.ini";
// The list of reading errors, beside the settings file while the last read had any.
inline constexpr std::string_view IniErrorsFileName = "IniErrors.txt";

// The formats the file's time keys are written in ([Meta]).
struct TTimeFormats {
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string AMFormat = "AM";
    std::string PMFormat = "PM";
};

// The dispatcher's settings, CvEmailDispatcher.ini in the base folder, with
// the key texts and the SMTP account from the credentials store. Every key
// keeps its default unless its value is read successfully; a value that
// cannot be read adds a line to IniErrors.txt.
//
// Threads: ReadConfiguration runs once, before any other thread uses the
// object; afterwards every thread reads the members without a lock.
class TEmailConfiguration {
public:
    // programFolder: the base folder that relative folders, the credentials
    // store (security.dat) and IniErrors.txt lie in; fileName: the settings
    // file, CvEmailDispatcher.ini in that folder when empty.
    explicit TEmailConfiguration(std::string programFolder, std::string fileName = {});
    // The base folder of the running program (platform::ProgramFolder()).
    TEmailConfiguration();

    // Reads the whole file, creates the folders, writes back a plain SMTP
    // password as its enciphered form where the file asks for that, and
    // writes or deletes IniErrors.txt.
    void ReadConfiguration();
    // Reads [server] "validate" alone into Validate, as ReadConfiguration
    // reads it but with none of its side effects: for the programs that
    // send mail beside the dispatcher.
    void ReadValidate();

    // A time of day as the file writes it: "hh:nn", "hh:nn:ss" or
    // "hh:nn:ss.zzz", with the morning or afternoon designator before or
    // after; nothing when it is not one.
    static std::optional<TDateTime> ParseTime(std::string_view text, const TTimeFormats &formats);
    // A folder value: "\" becomes "/", a relative folder lies in the base folder.
    static std::string FolderPath(const std::string &programFolder, std::string_view value);
    // A [directories] value as the dispatcher takes it: a blank one, or the
    // default text itself (whose leading "\" means the base folder), is the
    // default folder in the base folder; any other is FolderPath's.
    static std::string DirectoryPath(const std::string &programFolder, std::string_view value,
                                     std::string_view defaultValue);

    const std::string &ProgramFolder() const { return FProgramFolder; }
    const std::string &FileName() const { return FFileName; }
    // The lines of the last read's IniErrors.txt, without its "Created:" line.
    const std::vector<std::string> &Errors() const { return FErrors; }

    // [Meta]
    TTimeFormats Formats;

    // [server]
    bool Debug = false;
    std::string Host = "localhost";
    int Port = 25;
    bool SSL = false;
    bool TLS = false;
    // From the file when it holds the key "encrypted", else from the
    // credentials store.
    std::string Username;
    std::string Password;
    bool Validate = true;
    int RetryInterval = 10;

    // [directories]: absolute folders.
    std::string AlarmsDrop;
    std::string ImmediateDrop;
    std::string ExportsDrop;
    std::string DirectExportsDrop;
    std::string DirectExportsZip;
    std::string ReportsDrop;
    std::string Summaries;
    std::string Trash;
    std::string Error;
    std::string Temp;
    std::string Log;
    std::string Interval;
    std::string EmailTest;
    std::string EmailTestResult;

    // [Notifications]
    bool NotificationsEnabled = false;
    std::string NotificationsSenderName;
    std::string NotificationsSenderAddress;
    // Hours.
    int NotificationsExpiry = 72;
    // Times of day.
    TDateTime TimeWindowStart = EncodeTime(0, 0, 0, 0);
    TDateTime TimeWindowStop = EncodeTime(23, 59, 59, 999);
    int NotificationsLimit = 10;
    bool FullSummary = true;
    int NotificationsRetryInterval = 30;

    // [Heartbeat]
    bool HeartbeatEnabled = false;
    TDateTime HeartbeatSchedule = EncodeTime(0, 0, 0, 0);
    // Hours.
    int HeartbeatExpiry = 720;
    std::vector<std::string> HeartbeatEmail{"velto-support@localhost"};
    std::string AdminUtilityIni;

    // [SMS]: the gateway's templates.
    std::string SmsAddress;
    std::string SmsSubject;
    std::string SmsMessage;

    // [Reports]
    bool ReportsEnabled = false;
    // Seconds.
    int ReportsInterval = 3600;
    std::vector<std::string> ReportsEmail;
    std::string ReportsSubject = "Corvane Report";
    int ReportsFilesPerEmail = 10;
    std::string ReportsSenderAddress;
    std::string ReportsSenderDescription;
    // Hours.
    int ReportsExpiry = 86400;

    // [export]
    bool ExportEnabled = false;
    bool SingleEmail = true;
    std::string Company = "Missing Company Name";
    std::string Facility = "Missing Facility Name";
    std::string City = "Missing City Name";
    std::string CountryCode = "NA";
    std::string Format = "7z";
    std::string Extension;
    int FileSizeKB = 2000;
    int ExportFilesPerEmail = 1;
    int FilesPerZip = 1000;
    TDateTime ExportSchedule = EncodeTime(0, 0, 0, 0);
    std::string ExportSenderAddress = "localhost";
    std::string ExportSenderDescription = "localhost";
    // Hours.
    int ExportExpiry = 720;
    std::vector<std::string> ExportEmail;

    // [Logs]
    bool Detailed = false;

    // Key texts from the credentials store, the shared defaults when a slot is empty.
    std::string PasswordKey{DefaultDispatcherPasswordKey};
    std::string TestRequestKey{DefaultTestRequestKey};

private:
    class TReader;

    void ReadCredentials(TIniFile &ini, const TVeltoSecurity *store, bool hasEncrypted, std::string encrypted);
    void WriteErrors() const;

    // Constant after construction.
    std::string FProgramFolder;
    std::string FFileName;

    std::vector<std::string> FErrors;
};
