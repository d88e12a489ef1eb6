#include "KroShare/uEmailObject.h"

#include "KroShare/uBase64.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uAtomicFile.h"
#include "platform/uPlatformError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

namespace kroshare {

namespace fs = std::filesystem;

std::string EmailObjectKey(const TVeltoSecurity &store)
{
    std::string key = store.ReadData(VeltoSecuritySlot::MailObjectKey);
    return key.empty() ? std::string(DefaultEmailObjectKey) : key;
}

namespace {

constexpr std::string_view Section = "Email";
constexpr std::size_t CipherKeyBytes = 16;
constexpr int AttachmentKeysRead = 256;

// The one form this system writes its dates and times in.
constexpr std::string_view ShortDateFormat = "yyyy-mm-dd";
constexpr std::string_view LongTimeFormat = "hh:nn:ss";
constexpr std::string_view WindowTimeFormat = "hh:nn:ss.zzz";

// 0001-01-01 and 10000-01-01: a stored date-time outside (infinities and
// not-a-number too) is not a date.
constexpr double FirstDateTime = -693593.0;
constexpr double EndDateTime = 2958466.0;

// What a reader needs of the writer's formats.
struct TDateFormats {
    // The order of year, month and day: "ymd", "dmy", "mdy", ...
    std::string Order = "ymd";
    std::string AM = "AM";
    std::string PM = "PM";
};

// The order of the first y, m and d of a short date format; empty when one lacks.
std::string DateOrder(std::string_view format)
{
    std::string order;
    for (const char c : format) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((lower == 'y' || lower == 'm' || lower == 'd') && order.find(lower) == std::string::npos)
            order += lower;
    }
    return order.size() == 3 ? order : std::string();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Leading digit runs of the text, at most `count`, split by separators that
// are neither digits nor letters. `rest` receives what follows the last one.
// Nothing when a letter comes first or a number has more than 9 digits.
std::optional<std::vector<int>> Numbers(std::string_view text, std::size_t count, std::string_view &rest,
                                        std::vector<std::size_t> *lengths = nullptr)
{
    std::vector<int> numbers;
    std::size_t i = 0;
    while (numbers.size() < count && i < text.size()) {
        if (IsLetter(text[i]))
            return std::nullopt;
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i - start > 9)
            return std::nullopt;
        numbers.push_back(std::stoi(std::string(text.substr(start, i - start))));
        if (lengths)
            lengths->push_back(i - start);
    }
    rest = text.substr(i);
    return numbers;
}

bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix)
{
    return !suffix.empty() && text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

// "h:n[:s[.z]]" with the designator before or after; the parts of a time of day.
std::optional<TDateTimeParts> ParseTimeParts(std::string_view text, const TDateFormats &formats)
{
    text = Trim(text);
    enum { None, Morning, Afternoon } designator = None;
    for (const auto &[word, kind] : {std::pair{std::string_view(formats.AM), Morning}, {formats.PM, Afternoon}}) {
        if (designator != None)
            break;
        if (EndsWithText(text, word)) {
            text.remove_suffix(word.size());
            designator = kind;
        } else if (StartsWithText(text, word)) {
            text.remove_prefix(word.size());
            designator = kind;
        }
    }
    std::string_view rest;
    const auto numbers = Numbers(text, 4, rest);
    if (!numbers || numbers->size() < 2 || !Trim(rest).empty())
        return std::nullopt;
    TDateTimeParts parts;
    parts.Hour = (*numbers)[0];
    parts.Minute = (*numbers)[1];
    parts.Second = numbers->size() > 2 ? (*numbers)[2] : 0;
    parts.Millisecond = numbers->size() > 3 ? (*numbers)[3] : 0;
    if (designator != None) {
        if (parts.Hour < 1 || parts.Hour > 12)
            return std::nullopt;
        parts.Hour = parts.Hour % 12 + (designator == Afternoon ? 12 : 0);
    }
    return parts;
}

std::optional<TDateTime> ParseTime(std::string_view text, const TDateFormats &formats)
{
    const auto parts = ParseTimeParts(text, formats);
    if (!parts)
        return std::nullopt;
    try {
        return EncodeTime(parts->Hour, parts->Minute, parts->Second, parts->Millisecond);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// A date in the writer's order, then optionally a time.
std::optional<TDateTime> ParseDateTime(std::string_view text, const TDateFormats &formats)
{
    std::string_view rest;
    std::vector<std::size_t> lengths;
    const auto numbers = Numbers(Trim(text), 3, rest, &lengths);
    if (!numbers || numbers->size() != 3)
        return std::nullopt;
    TDateTimeParts parts;
    for (std::size_t i = 0; i < 3; ++i) {
        switch (formats.Order[i]) {
        case 'y':
            parts.Year = (*numbers)[i];
            // Two digits: the years 1950 to 2049.
            if (lengths[i] <= 2)
                parts.Year += parts.Year < 50 ? 2000 : 1900;
            break;
        case 'm':
            parts.Month = (*numbers)[i];
            break;
        default:
            parts.Day = (*numbers)[i];
        }
    }
    if (!Trim(rest).empty()) {
        const auto time = ParseTimeParts(rest, formats);
        if (!time)
            return std::nullopt;
        parts.Hour = time->Hour;
        parts.Minute = time->Minute;
        parts.Second = time->Second;
        parts.Millisecond = time->Millisecond;
    }
    try {
        return EncodeDateTime(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second,
                              parts.Millisecond);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// The shortest decimal text that reads back as the same value.
std::string FloatDateTimeText(TDateTime value)
{
    std::array<char, 400> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value.Value, std::chars_format::fixed);
    return std::string(text.data(), result.ptr);
}

// The date, and the time unless it is midnight exactly.
std::string DateTimeText(TDateTime value)
{
    double whole = 0;
    const bool midnight = std::modf(value.Value, &whole) == 0.0;
    std::string text = FormatDateTime(ShortDateFormat, value);
    if (!midnight)
        text += " " + FormatDateTime(LongTimeFormat, value);
    return text;
}

std::optional<TDateTime> ParseFloatDateTime(std::string_view text)
{
    try {
        const double value = KroStrToFloat(text);
        if (value >= FirstDateTime && value < EndDateTime)
            return TDateTime(value);
    } catch (const EConvertError &) {
    }
    return std::nullopt;
}

// The text as Windows-1252 on one line: a line break becomes a blank.
std::string FileText(std::string_view text)
{
    std::string ansi = Utf8ToAnsi(text);
    std::replace_if(ansi.begin(), ansi.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return ansi;
}

class TReader {
public:
    TReader(const TIniFile &ini, TDateFormats formats) : FIni(ini), FFormats(std::move(formats)) {}

    std::string Text(std::string_view key) const { return AnsiToUtf8(FIni.ReadString(Section, key, "")); }
    int Integer(std::string_view key, int defaultValue) const { return FIni.ReadInteger(Section, key, defaultValue); }
    bool Bool(std::string_view key, bool defaultValue) const { return FIni.ReadBool(Section, key, defaultValue); }
    TDateTime Float(std::string_view key, TDateTime defaultValue) const
    {
        return ParseFloatDateTime(FIni.ReadString(Section, key, "")).value_or(defaultValue);
    }
    TDateTime DateTime(std::string_view key, TDateTime defaultValue) const
    {
        return ParseDateTime(FIni.ReadString(Section, key, ""), FFormats).value_or(defaultValue);
    }
    TDateTime Time(std::string_view key, TDateTime defaultValue) const
    {
        return ParseTime(FIni.ReadString(Section, key, ""), FFormats).value_or(defaultValue);
    }

private:
    const TIniFile &FIni;
    const TDateFormats FFormats;
};

// The formats the file was written with; our own where it names none.
TDateFormats FileFormats(const TIniFile &ini)
{
    TDateFormats formats;
    const std::string order = DateOrder(ini.ReadString(Section, "ShortDateFormat", ""));
    if (!order.empty())
        formats.Order = order;
    formats.AM = ini.ReadString(Section, "AMFormat", formats.AM);
    formats.PM = ini.ReadString(Section, "PMFormat", formats.PM);
    return formats;
}

} // namespace

TEmailObject::TEmailObject(std::string_view keyText)
    : FEncryption(Utf8ToAnsi(keyText).substr(0, CipherKeyBytes))
{
}

void TEmailObject::CheckSMTPSettings()
{
    FHasSMTPServer = !SMTPHost.empty();
    FHasSMTPUser = !SMTPUsername.empty();
}

void TEmailObject::SaveToDisk(const std::string &fileName)
{
    // All keys rendered once and written in one step: the file is whole or
    // absent, flushed before it takes its name, and the owner's alone.
    try {
        platform::WriteFileAtomic(fileName, SaveToText());
    } catch (const platform::EPlatformError &error) {
        throw EIniFileException("Unable to write to " + fileName + ": " + error.what());
    }
}

std::string TEmailObject::SaveToText()
{
    std::string content = "[" + std::string(Section) + "]\r\n";
    const auto raw = [&](std::string_view key, std::string_view value) {
        content.append(key).append("=").append(value).append("\r\n");
    };
    const auto text = [&](std::string_view key, std::string_view value) { raw(key, FileText(value)); };
    const auto integer = [&](std::string_view key, int value) { raw(key, std::to_string(value)); };
    const auto boolean = [&](std::string_view key, bool value) { raw(key, value ? "1" : "0"); };

    Updated = Now();
    integer("Id", Id);
    raw("Timestamp", FloatDateTimeText(Timestamp));
    raw("Updated", FloatDateTimeText(Updated));
    raw("ShortDateFormat", ShortDateFormat);
    raw("LongTimeFormat", LongTimeFormat);
    raw("AMFormat", "AM");
    raw("PMFormat", "PM");
    integer("R3300ID", R3300ID);
    for (std::size_t i = 0; i < Attachments.size(); ++i)
        text("Attachments." + std::to_string(i), Attachments[i]);
    text("Addresses", WriteCommaText(Addresses));
    text("SenderAddress", SenderAddress);
    text("SenderDescription", SenderDescription);
    raw("Expiry", DateTimeText(Expiry));
    integer("RetryInterval", RetryInterval);
    integer("RetriesMax", RetriesMax);
    boolean("Delete", Delete);
    boolean("RaiseVeltoAlarm", RaiseVeltoAlarm);
    raw("Schedule", DateTimeText(Schedule));
    // With milliseconds: the whole day's window ends at 23:59:59.999.
    raw("WindowStart", FormatDateTime(WindowTimeFormat, WindowStart));
    raw("WindowEnd", FormatDateTime(WindowTimeFormat, WindowEnd));
    text("Subject", Subject);
    text("Status", Status);
    text("LastError", LastError);
    raw("LastRetry", DateTimeText(LastRetry));
    integer("Retries", Retries);
    integer("Priority", Priority);
    boolean("LogSocket", LogSocket);
    boolean("IsTest", IsTest);
    integer("TestId", TestId);

    CheckSMTPSettings();
    if (FHasSMTPServer) {
        text("smtp_host", SMTPHost);
        integer("smtp_port", SMTPPort);
        boolean("smtp_tls", SMTPTLS);
        boolean("smtp_ssl", SMTPSSL);
    }
    if (FHasSMTPUser) {
        // From the initial vector, so a fresh object reads what any object wrote.
        FEncryption.Reset();
        raw("smtp_username", Base64Encode(FEncryption.Encrypt(Utf8ToAnsi(SMTPUsername))));
        raw("smtp_password", Base64Encode(FEncryption.Encrypt(Utf8ToAnsi(SMTPPassword))));
    }
    return content;
}

bool TEmailObject::LoadFromDisk(const std::string &fileName)
{
    std::error_code error;
    if (!fs::exists(fileName, error))
        return false;
    const TMemIniFile ini(fileName);
    const TReader read(ini, FileFormats(ini));
    const TDateTime now = Now();

    Id = read.Integer("Id", 0);
    Timestamp = read.Float("Timestamp", now);
    Updated = read.Float("Updated", TDateTime());
    R3300ID = read.Integer("R3300ID", 0);
    Attachments.clear();
    for (int i = 0; i < AttachmentKeysRead; ++i) {
        const std::string key = "Attachments." + std::to_string(i);
        if (ini.ValueExists(Section, key))
            Attachments.push_back(read.Text(key));
    }
    Addresses = ReadCommaText(read.Text("Addresses"));
    SenderAddress = read.Text("SenderAddress");
    SenderDescription = read.Text("SenderDescription");
    Expiry = read.DateTime("Expiry", IncMonth(now, 12));
    RetryInterval = read.Integer("RetryInterval", 60);
    RetriesMax = read.Integer("RetriesMax", 1000);
    Delete = read.Bool("Delete", true);
    RaiseVeltoAlarm = read.Bool("RaiseVeltoAlarm", false);
    Schedule = read.DateTime("Schedule", now);
    WindowStart = read.Time("WindowStart", TDateTime());
    WindowEnd = read.Time("WindowEnd", EncodeTime(23, 59, 59, 999));
    Subject = read.Text("Subject");
    Status = read.Text("Status");
    LastError = read.Text("LastError");
    LastRetry = read.DateTime("LastRetry", now);
    Retries = read.Integer("Retries", 0);
    Priority = read.Integer("Priority", 0);
    LogSocket = read.Bool("LogSocket", false);
    IsTest = read.Bool("IsTest", false);
    TestId = read.Integer("TestId", 0);
    SMTPHost = read.Text("smtp_host");
    SMTPPort = read.Integer("smtp_port", 0);
    SMTPTLS = read.Bool("smtp_tls", false);
    SMTPSSL = read.Bool("smtp_ssl", false);

    // The password continues the stream where the user name ended.
    FEncryption.Reset();
    const auto decipher = [&](std::string_view key) {
        const std::optional<std::string> bytes = Base64Decode(ini.ReadString(Section, key, ""));
        return bytes ? AnsiToUtf8(FEncryption.Decrypt(*bytes)) : std::string();
    };
    SMTPUsername = decipher("smtp_username");
    SMTPPassword = decipher("smtp_password");

    const fs::file_time_type modified = fs::last_write_time(fileName, error);
    FileLastModified = error ? TDateTime() : UTCDateTimeFromSystem(std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(modified)));
    CheckSMTPSettings();
    return true;
}

} // namespace kroshare
