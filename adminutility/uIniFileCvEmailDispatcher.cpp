#include "adminutility/uIniFileCvEmailDispatcher.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoSecurity.h"
#include "services/uEmailConfiguration.h"
#include "platform/uProgramFolder.h"

#include <filesystem>
#include <limits>
#include <string_view>

using namespace kroshare;

namespace adminutility {

namespace {

// The dispatcher reads milliseconds too: the whole day's window ends at
// 23:59:59.999, and writing it without them would close it a second early.
std::string WindowTimeText(TDateTime value)
{
    const std::string milliseconds = FormatDateTime("zzz", value);
    return milliseconds == "000" ? TimeText(value) : TimeText(value) + "." + milliseconds;
}

constexpr const char *Server = "Server";
constexpr const char *Directories = "Directories";
constexpr const char *Notifications = "Notifications";
constexpr const char *Sms = "SMS";
constexpr const char *Export = "Export";
constexpr int MaxInt = std::numeric_limits<int>::max();

// Folders the dispatcher does not read; the values the utility has always shown.
constexpr std::string_view SmsTestFolder = "\\Emails\\EmailTest\\SMSTest";
constexpr std::string_view SmsTestResultFolder = "\\Emails\\EmailTest\\SMSTestResult";

// The dispatcher's key text of the stored password and the [SMS] texts:
// from the credentials store in the base folder, which reading never creates.
std::string PasswordKeyText()
{
    const std::string storeFile = platform::ProgramFolder() + "/security.dat";
    std::error_code error;
    if (!std::filesystem::exists(storeFile, error))
        return std::string(DefaultDispatcherPasswordKey);
    try {
        return StoredKeyText(TVeltoSecurity(storeFile), VeltoSecuritySlot::DispatcherPasswordKey,
                             DefaultDispatcherPasswordKey);
    } catch (const std::exception &) {
        // The dispatcher falls back on the shared key as well.
        return std::string(DefaultDispatcherPasswordKey);
    }
}

// Whole minutes of a number of seconds, a half to the even neighbour.
int MinutesOf(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return rest > 30 || (rest == 30 && minutes % 2 != 0) ? minutes + 1 : minutes;
}

std::string Joined(const std::vector<std::string> &addresses)
{
    std::string text;
    for (const std::string &address : addresses)
        text += (text.empty() ? "" : ",") + address;
    return text;
}

// Reads a key as the dispatcher does: a missing key, or a value it cannot
// take, keeps the dispatcher's default.
class TReader {
public:
    explicit TReader(const TIniFile &file) : FFile(file) {}

    bool Exists(const char *section, const char *key) const { return FFile.ValueExists(section, key); }
    std::string Raw(const char *section, const char *key) const { return FFile.ReadString(section, key, ""); }

    std::string Text(const char *section, const char *key, std::string_view defaultValue) const
    {
        return Exists(section, key) ? Raw(section, key) : std::string(defaultValue);
    }
    // True exactly for "true" in any letter case.
    bool Bool(const char *section, const char *key, bool defaultValue) const
    {
        return Exists(section, key) ? SameText(Raw(section, key), "true") : defaultValue;
    }
    int Integer(const char *section, const char *key, int defaultValue, int min, int max) const
    {
        int value = 0;
        if (!TryStrToInt(Trim(Raw(section, key)), value) || value < min || value > max)
            return defaultValue;
        return value;
    }
    TDateTime Time(const char *section, const char *key, TDateTime defaultValue, const TTimeFormats &formats) const
    {
        return TEmailConfiguration::ParseTime(Raw(section, key), formats).value_or(defaultValue);
    }
    // A missing or empty value is the default folder.
    std::string Folder(const char *section, const char *key, std::string_view defaultValue) const
    {
        const std::string value = Raw(section, key);
        return Trim(value).empty() ? std::string(defaultValue) : value;
    }

private:
    const TIniFile &FFile;
};

} // namespace

TIniFileCvEmailDispatcher::TIniFileCvEmailDispatcher(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvEmailDispatcher::Read()
{
    const TMemIniFile file(FileName());
    FHeld.Read(file);
    const TReader r(file);
    // The dispatcher's own defaults.
    const TEmailConfiguration d(std::filesystem::path(FileName()).parent_path().string(), FileName());
    TTimeFormats formats;
    formats.AMFormat = r.Text("Meta", "AMFormat", formats.AMFormat);
    formats.PMFormat = r.Text("Meta", "PMFormat", formats.PMFormat);
    FPasswordKey = PasswordKeyText();

    TEmailSettings s;
    s.Server_Host = r.Text(Server, "host", d.Host);
    s.Server_Port = r.Integer(Server, "port", d.Port, 1, 65535);
    s.Server_UseSSL = r.Bool(Server, "ssl", d.SSL);
    s.Server_UseTLS = r.Bool(Server, "tls", d.TLS);
    s.Server_Username = r.Raw(Server, "username");
    s.Server_Encrypted = r.Raw(Server, "encrypted");
    FRetryIntervalSeconds = r.Integer(Server, "retry_interval", d.RetryInterval, 0, MaxInt);
    s.Server_Retry_Interval = MinutesOf(FRetryIntervalSeconds);

    s.Directory_Alarms_Drop = r.Folder(Directories, "alarms_drop", EmailFolderDefaults::AlarmsDrop);
    s.Directory_Immediate_Drop = r.Folder(Directories, "immediate_drop", EmailFolderDefaults::ImmediateDrop);
    s.Directory_Exports_Drop = r.Folder(Directories, "exports_drop", EmailFolderDefaults::ExportsDrop);
    s.Directory_Summaries = r.Folder(Directories, "summaries", EmailFolderDefaults::Summaries);
    s.Directory_Exports = r.Raw(Directories, "exports");
    s.Directory_Log = r.Folder(Directories, "log", EmailFolderDefaults::Log);
    s.Directory_Email_Test = r.Folder(Directories, "email_test", EmailFolderDefaults::EmailTest);
    s.Directory_Email_Test_Result = r.Folder(Directories, "email_test_result", EmailFolderDefaults::EmailTestResult);
    s.Directory_SMS_Test = r.Folder(Directories, "sms_test", SmsTestFolder);
    s.Directory_SMS_Test_Result = r.Folder(Directories, "sms_test_result", SmsTestResultFolder);

    s.Notifications_Enabled = r.Bool(Notifications, "enabled", d.NotificationsEnabled);
    s.Notifications_Limits_Filename = r.Raw(Notifications, "limits_filename");
    s.Notifications_Sender_Name = r.Text(Notifications, "sender_name", d.NotificationsSenderName);
    s.Notifications_Sender_Address = r.Text(Notifications, "sender_address", d.NotificationsSenderAddress);
    s.Notifications_Time_Window_Start = r.Time(Notifications, "time_window_start", d.TimeWindowStart, formats);
    s.Notifications_Time_Window_Stop = r.Time(Notifications, "time_window_stop", d.TimeWindowStop, formats);
    s.Notifications_Limit = r.Integer(Notifications, "limit", d.NotificationsLimit, 0, MaxInt);
    s.Notifications_Full_Summary = r.Bool(Notifications, "full_summary", d.FullSummary);

    // One stream over the three texts; a key that is missing does not take
    // part, and one that is not Base64 ends the stream as the dispatcher ends it.
    TBlowfishCfb8 cipher = DispatcherCipher(FPasswordKey);
    for (const auto &[key, field] : {std::pair{"Address", &s.SMS_Address}, std::pair{"Subject", &s.SMS_Subject},
                                     std::pair{"Message", &s.SMS_Message}}) {
        if (!r.Exists(Sms, key))
            continue;
        const auto bytes = Base64Decode(Trim(r.Raw(Sms, key)));
        if (!bytes)
            break;
        *field = cipher.Decrypt(*bytes);
    }

    s.Export_Enabled = r.Bool(Export, "enabled", d.ExportEnabled);
    s.Export_Email = r.Text(Export, "email", Joined(d.ExportEmail));
    s.Export_Company = r.Text(Export, "company", d.Company);
    s.Export_Facility = r.Text(Export, "facility", d.Facility);
    s.Export_City = r.Text(Export, "city", d.City);
    s.Export_Country_Code = r.Text(Export, "country_code", d.CountryCode);
    s.Export_Schedule = r.Time(Export, "schedule", d.ExportSchedule, formats);
    s.Export_FileSize = r.Integer(Export, "file_size_kb", d.FileSizeKB, 0, MaxInt);
    s.Export_Sender_Address = r.Text(Export, "sender_address", d.ExportSenderAddress);
    s.Export_Sender_Description = r.Text(Export, "sender_description", d.ExportSenderDescription);

    // The stored password after a reset of its own.
    if (const auto bytes = Base64Decode(Trim(s.Server_Encrypted)))
        s.Server_Password = DispatcherCipher(FPasswordKey).Decrypt(*bytes);

    s.Temp_Server_Host = s.Server_Host;
    s.Temp_Server_Port = s.Server_Port;
    s.Temp_Server_UseSSL = s.Server_UseSSL;
    s.Temp_Server_UseTLS = s.Server_UseTLS;
    s.Temp_Server_Username = s.Server_Username;
    s.Temp_Server_Encrypted = s.Server_Encrypted;
    s.Temp_Server_Retry_Interval = s.Server_Retry_Interval;

    FSettings = s;
    FRead = s;
}

// The account leaves the file: the credentials store holds it. The test
// folders are the dispatcher's and never written.
std::vector<TIniWrite> TIniFileCvEmailDispatcher::Writes() const
{
    const TEmailSettings &s = FSettings;
    const TEmailSettings &was = FRead;
    TIniWriteList list(FHeld);
    auto text = [&](const char *section, const char *key, std::string TEmailSettings::*field) {
        list.Add(section, key, s.*field != was.*field, s.*field);
    };
    auto integer = [&](const char *section, const char *key, int TEmailSettings::*field) {
        list.Add(section, key, s.*field != was.*field, IntegerText(s.*field));
    };
    auto boolean = [&](const char *section, const char *key, bool TEmailSettings::*field) {
        list.Add(section, key, s.*field != was.*field, BoolText(s.*field));
    };
    auto time = [&](const char *section, const char *key, TDateTime TEmailSettings::*field) {
        list.Add(section, key, s.*field != was.*field, WindowTimeText(s.*field));
    };
    using E = TEmailSettings;

    text(Server, "host", &E::Server_Host);
    integer(Server, "port", &E::Server_Port);
    boolean(Server, "ssl", &E::Server_UseSSL);
    boolean(Server, "tls", &E::Server_UseTLS);
    list.Remove(Server, "username");
    list.Remove(Server, "password");
    list.Remove(Server, "encrypted");
    // The field holds whole minutes; unchanged, the seconds as read go back,
    // so a save without edits leaves a 10-second retry at 10 seconds.
    const bool retryChanged = s.Server_Retry_Interval != was.Server_Retry_Interval;
    list.Add(Server, "retry_interval", retryChanged,
             IntegerText(retryChanged ? s.Server_Retry_Interval * 60 : FRetryIntervalSeconds));

    text(Directories, "alarms_drop", &E::Directory_Alarms_Drop);
    text(Directories, "immediate_drop", &E::Directory_Immediate_Drop);
    text(Directories, "exports_drop", &E::Directory_Exports_Drop);
    text(Directories, "summaries", &E::Directory_Summaries);
    text(Directories, "exports", &E::Directory_Exports);
    text(Directories, "log", &E::Directory_Log);

    boolean(Notifications, "enabled", &E::Notifications_Enabled);
    text(Notifications, "limits_filename", &E::Notifications_Limits_Filename);
    text(Notifications, "sender_name", &E::Notifications_Sender_Name);
    text(Notifications, "sender_address", &E::Notifications_Sender_Address);
    time(Notifications, "time_window_start", &E::Notifications_Time_Window_Start);
    time(Notifications, "time_window_stop", &E::Notifications_Time_Window_Stop);
    integer(Notifications, "limit", &E::Notifications_Limit);
    boolean(Notifications, "full_summary", &E::Notifications_Full_Summary);

    // One stream over the texts written, in this order; a key left out is
    // missing from the file, so the dispatcher's stream skips it too.
    TBlowfishCfb8 cipher = DispatcherCipher(FPasswordKey);
    for (const auto &[key, field] : {std::pair{"Address", &E::SMS_Address}, std::pair{"Subject", &E::SMS_Subject},
                                     std::pair{"Message", &E::SMS_Message}}) {
        const bool changed = s.*field != was.*field;
        if (list.Includes(Sms, key, changed))
            list.Add(Sms, key, changed, Base64Encode(cipher.Encrypt(s.*field)));
    }

    boolean(Export, "enabled", &E::Export_Enabled);
    text(Export, "email", &E::Export_Email);
    text(Export, "company", &E::Export_Company);
    text(Export, "facility", &E::Export_Facility);
    text(Export, "city", &E::Export_City);
    text(Export, "country_code", &E::Export_Country_Code);
    time(Export, "schedule", &E::Export_Schedule);
    integer(Export, "file_size_kb", &E::Export_FileSize);
    text(Export, "sender_address", &E::Export_Sender_Address);
    text(Export, "sender_description", &E::Export_Sender_Description);
    return list.Take();
}

void TIniFileCvEmailDispatcher::Saved()
{
    if (FSettings.Server_Retry_Interval != FRead.Server_Retry_Interval)
        FRetryIntervalSeconds = FSettings.Server_Retry_Interval * 60;
    FRead = FSettings;
}

} // namespace adminutility
