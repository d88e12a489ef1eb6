#include "services/uEmailConfiguration.h"

#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uAtomicFile.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

using namespace kroshare;

namespace {

// The cipher takes the first 128 bits of a key text.
constexpr std::size_t CipherKeyBytes = 16;
// Hours an expiry may lie ahead: beyond a century no e-mail waits.
constexpr int MaxExpiryHours = 1'000'000;
constexpr int MaxInt = std::numeric_limits<int>::max();

std::string Quoted(std::string_view value)
{
    return "\"" + std::string(value) + "\"";
}

std::optional<int> ParseInteger(std::string_view text)
{
    text = Trim(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

TBlowfishCfb8 DispatcherCipher(std::string_view keyText)
{
    return TBlowfishCfb8(keyText.substr(0, CipherKeyBytes));
}

std::string StoredKeyText(const TVeltoSecurity &store, int slot, std::string_view defaultKey)
{
    std::string key = store.ReadData(slot);
    return key.empty() ? std::string(defaultKey) : key;
}

// Reads the keys of one section at a time; a value that cannot be read
// keeps the member's default and adds an error line.
class TEmailConfiguration::TReader {
public:
    TReader(const TIniFile &ini, std::string programFolder, std::vector<std::string> &errors)
        : FIni(ini), FProgramFolder(std::move(programFolder)), FErrors(errors)
    {
    }

    // Runs the section's reads; an exception (the file cannot be read) ends
    // the section with one line, and its remaining keys keep their defaults.
    template <typename TReads> void Section(std::string_view section, std::string_view prefix, TReads reads)
    {
        FSection = section;
        FPrefix = prefix;
        try {
            reads();
        } catch (const std::exception &e) {
            FErrors.push_back(std::string(prefix) + e.what());
        }
    }

    bool Exists(std::string_view key) const { return FIni.ValueExists(FSection, key); }
    std::string Raw(std::string_view key) const { return FIni.ReadString(FSection, key, ""); }

    void Text(std::string_view key, std::string &member) const
    {
        if (Exists(key))
            member = Raw(key);
    }

    // True exactly for "true" in any letter case.
    void Bool(std::string_view key, bool &member) const
    {
        if (Exists(key))
            member = LowerCase(Raw(key)) == "true";
    }

    void Integer(std::string_view key, int &member, int min, int max)
    {
        if (!Exists(key))
            return;
        const std::string value = Raw(key);
        const auto number = ParseInteger(value);
        if (!number)
            Error(key, Quoted(value) + " is not a number");
        else if (*number < min || *number > max)
            Error(key, Quoted(value) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        else
            member = *number;
    }

    void Time(std::string_view key, TDateTime &member, const TTimeFormats &formats)
    {
        const std::string value = Raw(key);
        if (Trim(value).empty())
            return;
        if (const auto time = ParseTime(value, formats))
            member = *time;
        else
            Error(key, Quoted(value) + " is not a time of day");
    }

    void List(std::string_view key, std::vector<std::string> &member) const
    {
        if (!Exists(key))
            return;
        member.clear();
        for (std::string &address : ReadCommaText(Raw(key)))
            if (!address.empty())
                member.push_back(std::move(address));
    }

    // The folder of DirectoryPath, created when missing.
    void Folder(std::string_view key, std::string &member, std::string_view defaultValue)
    {
        member = DirectoryPath(FProgramFolder, Raw(key), defaultValue);
        std::error_code error;
        std::filesystem::create_directories(member, error);
        if (error || !std::filesystem::is_directory(member, error))
            Error(key, "the folder " + Quoted(member) + " cannot be created");
    }

    void Error(std::string_view key, const std::string &reason)
    {
        FErrors.push_back(FPrefix + " [" + FSection + "] " + std::string(key) + ": " + reason +
                          "; the default is kept");
    }

private:
    // Constant after construction.
    const TIniFile &FIni;
    const std::string FProgramFolder;

    std::vector<std::string> &FErrors;
    std::string FSection;
    std::string FPrefix;
};

TEmailConfiguration::TEmailConfiguration() : TEmailConfiguration(platform::ProgramFolder()) {}

TEmailConfiguration::TEmailConfiguration(std::string programFolder, std::string fileName)
    : FProgramFolder(std::move(programFolder)), FFileName(std::move(fileName))
{
    while (FProgramFolder.size() > 1 && FProgramFolder.ends_with('/'))
        FProgramFolder.pop_back();
    if (FFileName.empty())
        FFileName = FProgramFolder + "/" + std::string(EmailConfigurationFileName);
    AdminUtilityIni = FProgramFolder + "/VeltoAdminUtility.ini";
}

std::string TEmailConfiguration::FolderPath(const std::string &programFolder, std::string_view value)
{
    std::string path(Trim(value));
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.starts_with('/'))
        path = programFolder + "/" + path;
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

std::string TEmailConfiguration::DirectoryPath(const std::string &programFolder, std::string_view value,
                                               std::string_view defaultValue)
{
    if (!Trim(value).empty() && Trim(value) != defaultValue)
        return FolderPath(programFolder, value);
    std::string relative(defaultValue);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return FolderPath(programFolder, std::string_view(relative).substr(relative.find_first_not_of('/')));
}

std::optional<TDateTime> TEmailConfiguration::ParseTime(std::string_view text, const TTimeFormats &formats)
{
    text = Trim(text);
    enum { None, Morning, Afternoon } designator = None;
    for (const auto &[word, kind] : {std::pair{std::string_view(formats.AMFormat), Morning},
                                     std::pair{std::string_view(formats.PMFormat), Afternoon}}) {
        if (designator != None || word.empty() || text.size() < word.size())
            continue;
        if (SameText(text.substr(text.size() - word.size()), word)) {
            text = Trim(text.substr(0, text.size() - word.size()));
            designator = kind;
        } else if (SameText(text.substr(0, word.size()), word)) {
            text = Trim(text.substr(word.size()));
            designator = kind;
        }
    }
    // h:n, h:n:s or h:n:s.z, each of one or two digits (z up to three).
    int parts[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (count < 4) {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        const std::size_t digits = i - start;
        if (digits == 0 || digits > (count == 3 ? 3u : 2u))
            return std::nullopt;
        std::from_chars(text.data() + start, text.data() + i, parts[count]);
        ++count;
        if (i == text.size())
            break;
        const char separator = text[i++];
        if (separator != (count == 3 ? '.' : ':'))
            return std::nullopt;
    }
    if (count < 2 || i != text.size())
        return std::nullopt;
    int hour = parts[0];
    if (designator != None) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (designator == Afternoon ? 12 : 0);
    }
    // A millisecond part of fewer than three digits is a fraction: ".5" is 500 ms.
    int millisecond = parts[3];
    if (count == 4)
        for (std::size_t digits = text.size() - text.rfind('.') - 1; digits < 3; ++digits)
            millisecond *= 10;
    try {
        return EncodeTime(hour, parts[1], parts[2], millisecond);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

void TEmailConfiguration::ReadConfiguration()
{
    FErrors.clear();
    TMemIniFile ini(FFileName);
    TReader read(ini, FProgramFolder, FErrors);

    read.Section("Meta", "Error loading meta:", [&] {
        read.Text("ShortDateFormat", Formats.ShortDateFormat);
        read.Text("LongTimeFormat", Formats.LongTimeFormat);
        read.Text("AMFormat", Formats.AMFormat);
        read.Text("PMFormat", Formats.PMFormat);
    });
    bool hasEncrypted = false;
    std::string encrypted;
    read.Section("server", "Error loading server configuration:", [&] {
        read.Bool("debug", Debug);
        read.Text("host", Host);
        read.Integer("port", Port, 1, 65535);
        read.Bool("ssl", SSL);
        read.Bool("tls", TLS);
        read.Text("username", Username);
        read.Text("password", Password);
        hasEncrypted = read.Exists("encrypted");
        if (hasEncrypted)
            encrypted = read.Raw("encrypted");
        read.Bool("validate", Validate);
        read.Integer("retry_interval", RetryInterval, 0, MaxInt);
    });
    read.Section("directories", "Error loading paths:", [&] {
        read.Folder("alarms_drop", AlarmsDrop, EmailFolderDefaults::AlarmsDrop);
        read.Folder("immediate_drop", ImmediateDrop, EmailFolderDefaults::ImmediateDrop);
        read.Folder("exports_drop", ExportsDrop, EmailFolderDefaults::ExportsDrop);
        read.Folder("direct_exports_drop", DirectExportsDrop, EmailFolderDefaults::DirectExportsDrop);
        read.Folder("direct_exports_zip", DirectExportsZip, EmailFolderDefaults::DirectExportsZip);
        read.Folder("reports_drop", ReportsDrop, EmailFolderDefaults::ReportsDrop);
        read.Folder("summaries", Summaries, EmailFolderDefaults::Summaries);
        read.Folder("trash", Trash, EmailFolderDefaults::Trash);
        read.Folder("error", Error, EmailFolderDefaults::Error);
        read.Folder("temp", Temp, EmailFolderDefaults::Temp);
        read.Folder("log", Log, EmailFolderDefaults::Log);
        read.Folder("interval", Interval, EmailFolderDefaults::Interval);
        read.Folder("email_test", EmailTest, EmailFolderDefaults::EmailTest);
        read.Folder("email_test_result", EmailTestResult, EmailFolderDefaults::EmailTestResult);
    });
    read.Section("Notifications", "Error loading notifications:", [&] {
        read.Bool("enabled", NotificationsEnabled);
        read.Text("sender_name", NotificationsSenderName);
        read.Text("sender_address", NotificationsSenderAddress);
        read.Integer("expiry", NotificationsExpiry, 1, MaxExpiryHours);
        read.Time("time_window_start", TimeWindowStart, Formats);
        read.Time("time_window_stop", TimeWindowStop, Formats);
        read.Integer("limit", NotificationsLimit, 0, MaxInt);
        read.Bool("full_summary", FullSummary);
        read.Integer("retry_interval", NotificationsRetryInterval, 0, MaxInt);
    });
    read.Section("Heartbeat", "Error loading paths:", [&] {
        read.Bool("enabled", HeartbeatEnabled);
        read.Time("schedule", HeartbeatSchedule, Formats);
        read.Integer("expiry", HeartbeatExpiry, 1, MaxExpiryHours);
        read.List("email", HeartbeatEmail);
        if (const std::string file = read.Raw("admin_utility_ini"); !Trim(file).empty())
            AdminUtilityIni = FolderPath(FProgramFolder, file);
    });

    // The key texts come before the values they decipher.
    std::optional<TVeltoSecurity> store;
    try {
        store.emplace(FProgramFolder + "/security.dat");
        PasswordKey = StoredKeyText(*store, VeltoSecuritySlot::DispatcherPasswordKey, DefaultDispatcherPasswordKey);
        TestRequestKey = StoredKeyText(*store, VeltoSecuritySlot::TestRequestKey, DefaultTestRequestKey);
    } catch (const std::exception &) {
        // Without a store the shared defaults stand.
        store.reset();
    }

    read.Section("SMS", "Error loading sms:", [&] {
        // One stream over the three values, in this order.
        TBlowfishCfb8 cipher = DispatcherCipher(PasswordKey);
        for (const auto &[key, member] : {std::pair{"address", &SmsAddress}, std::pair{"subject", &SmsSubject},
                                          std::pair{"message", &SmsMessage}}) {
            if (!read.Exists(key))
                continue;
            const auto bytes = Base64Decode(Trim(read.Raw(key)));
            if (!bytes) {
                // The stream cannot go on past a value it could not take.
                read.Error(key, "the value is not Base64; it and the templates after it stay empty");
                break;
            }
            *member = cipher.Decrypt(*bytes);
        }
    });
    read.Section("Reports", "Error loading report:", [&] {
        read.Bool("enabled", ReportsEnabled);
        read.Integer("interval", ReportsInterval, 1, MaxInt);
        read.List("email", ReportsEmail);
        read.Text("subject", ReportsSubject);
        read.Integer("files_per_email", ReportsFilesPerEmail, std::numeric_limits<int>::min(), MaxInt);
        read.Text("sender_address", ReportsSenderAddress);
        read.Text("sender_description", ReportsSenderDescription);
        read.Integer("expiry", ReportsExpiry, 1, MaxExpiryHours);
    });
    read.Section("export", "Error loading ExportConfiguration:", [&] {
        read.Bool("enabled", ExportEnabled);
        read.Bool("single_email", SingleEmail);
        read.Text("company", Company);
        read.Text("facility", Facility);
        read.Text("city", City);
        read.Text("country_code", CountryCode);
        read.Text("format", Format);
        read.Text("extension", Extension);
        read.Integer("file_size_kb", FileSizeKB, 0, MaxInt);
        read.Integer("files_per_email", ExportFilesPerEmail, 1, MaxInt);
        read.Integer("files_per_zip", FilesPerZip, 1, MaxInt);
        read.Time("schedule", ExportSchedule, Formats);
        read.Text("sender_address", ExportSenderAddress);
        read.Text("sender_description", ExportSenderDescription);
        read.Integer("expiry", ExportExpiry, 1, MaxExpiryHours);
        read.List("email", ExportEmail);
    });
    read.Section("Logs", "Error loading LogConfiguration:", [&] { read.Bool("Detailed", Detailed); });

    ReadCredentials(ini, store ? &*store : nullptr, hasEncrypted, encrypted);
    WriteErrors();
}

void TEmailConfiguration::ReadValidate()
{
    std::vector<std::string> ignored;
    TMemIniFile ini(FFileName);
    TReader read(ini, FProgramFolder, ignored);
    read.Section("server", "", [&] { read.Bool("validate", Validate); });
}

void TEmailConfiguration::ReadCredentials(TIniFile &ini, const TVeltoSecurity *store, bool hasEncrypted,
                                          std::string encrypted)
{
    if (!hasEncrypted) {
        // The account lies in the credentials store alone.
        Username.clear();
        Password.clear();
        if (store) {
            Username = store->ReadData(VeltoSecuritySlot::MailUser);
            Password = store->ReadData(VeltoSecuritySlot::MailPassword);
        }
        return;
    }
    if (!Password.empty()) {
        // The plain password leaves the file, enciphered in its place.
        encrypted = Base64Encode(DispatcherCipher(PasswordKey).Encrypt(Password));
        try {
            ini.WriteString("server", "encrypted", encrypted);
            ini.WriteString("server", "password", "");
        } catch (const std::exception &) {
            // The password still serves this run; the next start tries again.
        }
    }
    const auto bytes = Base64Decode(Trim(encrypted));
    if (!bytes) {
        Password.clear();
        FErrors.push_back("Error loading server configuration: [server] encrypted: the value is not Base64; "
                          "the password is empty");
        return;
    }
    Password = DispatcherCipher(PasswordKey).Decrypt(*bytes);
}

void TEmailConfiguration::WriteErrors() const
{
    const std::string file = FProgramFolder + "/" + std::string(IniErrorsFileName);
    try {
        if (FErrors.empty()) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            return;
        }
        std::string content;
        for (const std::string &line : FErrors)
            content += line + "\n";
        content += "Created:" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + "\n";
        platform::WriteFileAtomic(file, content);
    } catch (const std::exception &) {
        // The list is a help for the operator; the settings stand without it.
    }
}
