#include "services/uTestEmailObject.h"

#include "KroShare/uBase64.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroCodePage.h"
#include "platform/uAtomicFile.h"
#include "platform/uPlatformError.h"

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace kroshare;

namespace {

constexpr std::string_view EmailSection = "email";
constexpr std::string_view SmtpSection = "smtp";
constexpr std::size_t CipherKeyBytes = 16;
constexpr int DefaultPort = 25;
constexpr int MaxPort = 65535;

// The text as Windows-1252 on one line: a line break becomes a blank.
std::string FileText(std::string_view text)
{
    std::string ansi = Utf8ToAnsi(text);
    std::replace_if(ansi.begin(), ansi.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return ansi;
}

} // namespace

TTestEmailObject::TTestEmailObject(std::string_view keyText) : FCipher(Utf8ToAnsi(keyText).substr(0, CipherKeyBytes))
{
}

void TTestEmailObject::SaveToDisk(const std::string &fileName)
{
    std::string content;
    const auto section = [&](std::string_view name) { content.append("[").append(name).append("]\r\n"); };
    const auto raw = [&](std::string_view key, std::string_view value) {
        content.append(key).append("=").append(value).append("\r\n");
    };
    const auto text = [&](std::string_view key, std::string_view value) { raw(key, FileText(value)); };
    const auto boolean = [&](std::string_view key, bool value) { raw(key, value ? "1" : "0"); };
    // From the start of the stream, so a fresh reader deciphers what any writer wrote.
    FCipher.Reset();
    const auto secret = [&](std::string_view key, std::string_view value) {
        raw(key, Base64Encode(FCipher.Encrypt(Utf8ToAnsi(value))));
    };

    section(EmailSection);
    raw("id", std::to_string(Id));
    text("email", Email);
    secret("subject", Subject);
    text("sender_address", SenderAddress);
    text("sender_description", SenderDescription);
    secret("content", Content);
    section(SmtpSection);
    text("server", SMTPServer);
    raw("port", std::to_string(SMTPPort));
    boolean("tls", SMTPTLS);
    boolean("ssl", SMTPSSL);
    secret("username", SMTPUsername);
    secret("password", SMTPPassword);
    try {
        platform::WriteFileAtomic(fileName, content);
    } catch (const platform::EPlatformError &error) {
        throw EIniFileException("Unable to write to " + fileName + ": " + error.what());
    }
}

bool TTestEmailObject::LoadFromDisk(const std::string &fileName)
{
    std::error_code error;
    if (!std::filesystem::exists(fileName, error))
        return false;
    const TMemIniFile ini(fileName);
    const auto text = [&](std::string_view section, std::string_view key) {
        return AnsiToUtf8(ini.ReadString(section, key, ""));
    };

    // Id first: a request failing a later check still names its result.
    constexpr int NoId = -1;
    const int id = ini.ReadInteger(EmailSection, "id", NoId);
    if (id < 0)
        throw ETestEmailObject("The test request has no valid id");
    Id = id;
    Email = text(EmailSection, "email");
    SenderAddress = text(EmailSection, "sender_address");
    SenderDescription = text(EmailSection, "sender_description");
    SMTPServer = text(SmtpSection, "server");
    SMTPPort = ini.ReadInteger(SmtpSection, "port", DefaultPort);
    SMTPTLS = ini.ReadBool(SmtpSection, "tls", false);
    SMTPSSL = ini.ReadBool(SmtpSection, "ssl", false);

    FCipher.Reset();
    const auto secret = [&](std::string_view section, std::string_view key) {
        const std::optional<std::string> bytes = Base64Decode(ini.ReadString(section, key, ""));
        if (!bytes)
            throw ETestEmailObject("The test request's " + std::string(key) + " is not Base64");
        return AnsiToUtf8(FCipher.Decrypt(*bytes));
    };
    Subject = secret(EmailSection, "subject");
    Content = secret(EmailSection, "content");
    SMTPUsername = secret(SmtpSection, "username");
    SMTPPassword = secret(SmtpSection, "password");

    if (Email.empty())
        throw ETestEmailObject("The test request names no recipient");
    if (SMTPPort < 1 || SMTPPort > MaxPort)
        throw ETestEmailObject("The test request's port " + std::to_string(SMTPPort) + " is not 1 to 65535");
    return true;
}
