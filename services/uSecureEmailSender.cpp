#include "services/uSecureEmailSender.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "services/uCvCSVLog.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

using namespace kroshare;

namespace {

constexpr std::string_view LogPrefix = "[TSecureEmailSender]";
// An encoded word is at most 75 characters: "=?UTF-8?B?" + 60 + "?=" leaves
// room for 45 bytes of text.
constexpr std::size_t EncodedWordBytes = 45;

void InitialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Base64(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool IsAscii(std::string_view text)
{
    for (const unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// A header value never starts a header line of its own: line breaks and
// other control characters in a display text become spaces.
std::string OneLine(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

// UTF-8 text as RFC 2047 encoded words when it is not ASCII; words break
// between characters, never inside one.
std::string EncodeHeaderText(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + EncodedWordBytes);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

// An address goes into the envelope and a header as it stands, so one that
// could end a command or a header line, or leave its angle brackets, is refused.
void CheckAddress(const std::string &address, const char *what)
{
    bool good = !address.empty();
    for (const unsigned char c : address)
        if (c < 0x21 || c == 0x7f || c == '<' || c == '>' || c == ',')
            good = false;
    if (!good)
        throw ESecureEmailSender(std::string("Invalid ") + what + " address \"" + OneLine(address) + "\"");
}

std::string QuotedParameter(const std::string &value)
{
    std::string out = "\"";
    for (const char c : OneLine(value)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

template <typename T, void (*Free)(T *)>
struct TCurlFree {
    void operator()(T *p) const { Free(p); }
};
using TEasy = std::unique_ptr<CURL, TCurlFree<CURL, curl_easy_cleanup>>;
using TMime = std::unique_ptr<curl_mime, TCurlFree<curl_mime, curl_mime_free>>;
using TList = std::unique_ptr<curl_slist, TCurlFree<curl_slist, curl_slist_free_all>>;

// A reply line's code leads it; 0 when it is not a code.
TSmtpReply ReplyOf(const std::string &line)
{
    int code = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + std::min<std::size_t>(line.size(), 3), code);
    if (error != std::errc() || end != line.data() + 3)
        return {};
    return {code, line};
}

void Append(TList &list, const std::string &text)
{
    curl_slist *grown = curl_slist_append(list.get(), text.c_str());
    if (grown == nullptr)
        throw ESecureEmailSender("Out of memory building the message");
    list.release();
    list.reset(grown);
}

} // namespace

class TSecureEmailSender::TImpl {
public:
    TImpl(TSmtpConnection connection, TCvCSVLog &log) : FConnection(std::move(connection)), FLog(log) {}

    void StartLogging()
    {
        FTranscript.emplace();
    }

    void StopLogging(const std::string &fileName)
    {
        if (FTranscript) {
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            // Each entry ends with its own line feed and carriage return.
            for (const std::string &entry : *FTranscript)
                out << entry;
        }
        FTranscript.reset();
    }

    void Send(const TSmtpMessage &message, const std::vector<std::string> &recipients);

    const TSmtpReply &LastReply() const { return FLastReply; }
    int LastTransportError() const { return FLastTransportError; }
    bool LastFailureWasOutage() const { return FLastFailureWasOutage; }

private:
    void Detailed(std::string_view text)
    {
        if (FConnection.DetailedLog)
            FLog.Log(std::string(LogPrefix) + std::string(text));
    }

    void Record(bool received, std::string_view line);
    void Observe(curl_infotype type, std::string_view data);
    static int Debug(CURL *, curl_infotype type, char *data, size_t size, void *self);
    std::string Url() const;

    // Constant after construction.
    const TSmtpConnection FConnection;
    TCvCSVLog &FLog;

    // The state of one send, on the sending thread.
    std::optional<std::vector<std::string>> FTranscript;
    bool FInAuth = false;  // between an AUTH command and its final reply
    bool FLoggedIn = false;
    bool FSending = false;
    std::string FPending[2];  // a partial line received (0) or sent (1)
    std::string FLastRefusal;  // the last reply refusing a command
    TSmtpReply FLastReply;
    int FLastTransportError = 0;
    bool FLastFailureWasOutage = false;

    // Open between sends while the connection is kept.
    TEasy FKept;
};

std::string TSecureEmailSender::TImpl::Url() const
{
    const bool implicitTls = FConnection.SSL && !FConnection.TLS;
    return std::string(implicitTls ? "smtps://" : "smtp://") + FConnection.Host + ":" +
           std::to_string(FConnection.Port);
}

void TSecureEmailSender::TImpl::Record(bool received, std::string_view line)
{
    const std::string text = Trimmed(line);
    if (!received && !FInAuth) {
        const std::string verb = text.substr(0, 5);
        if (verb == "AUTH " || verb == "auth ") {
            FInAuth = true;
            Detailed("-Login:");
            FLoggedIn = true;
        } else if (!FSending && (verb == "MAIL " || verb == "mail ")) {
            if (!FLoggedIn)
                Detailed("-Login:");
            Detailed("-Send:");
            FLoggedIn = FSending = true;
        }
    }
    if (received && (text.starts_with('4') || text.starts_with('5')))
        FLastRefusal = text;
    // The exchange after AUTH holds the credentials; its final reply (any
    // but a 334 challenge) ends it and is kept.
    if (FInAuth) {
        if (!received || text.starts_with("334"))
            return;
        FInAuth = false;
    }
    if (received && (text.size() == 3 || (text.size() > 3 && text[3] == ' ')))
        FLastReply = ReplyOf(text);
    Detailed(std::string(received ? "SMTPReceived:" : "SMTPSent:") + text);
    if (FTranscript)
        FTranscript->push_back("[" + FormatDateTime("dd/mm/yyyy hh:nn:ss", Now()) + "]" +
                               (received ? "[<<<]" : "[>>>]") + text + "\n\r");
}

void TSecureEmailSender::TImpl::Observe(curl_infotype type, std::string_view data)
{
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return;
    const bool received = type == CURLINFO_HEADER_IN;
    std::string &pending = FPending[received ? 0 : 1];
    pending.append(data);
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        Record(received, std::string_view(pending).substr(0, end));
        pending.erase(0, end + 1);
    }
}

int TSecureEmailSender::TImpl::Debug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    try {
        static_cast<TImpl *>(self)->Observe(type, std::string_view(data, size));
    } catch (...) {
        // A log entry lost does not stop the conversation.
    }
    return 0;
}

void TSecureEmailSender::TImpl::Send(const TSmtpMessage &message, const std::vector<std::string> &recipients)
{
    InitialiseCurl();
    FInAuth = FLoggedIn = FSending = false;
    FPending[0].clear();
    FPending[1].clear();
    FLastRefusal.clear();
    FLastReply = {};
    FLastTransportError = 0;
    FLastFailureWasOutage = false;

    const std::string &senderAddress = message.SenderAddress;
    Detailed("SendEmail:" + message.Subject);
    CheckAddress(senderAddress, "sender");
    if (recipients.empty())
        throw ESecureEmailSender("No recipient");
    for (const std::string &recipient : recipients)
        CheckAddress(recipient, "recipient");
    for (const std::string &to : message.To)
        CheckAddress(to, "recipient");

    TEasy single;
    TEasy &easy = FConnection.KeepConnection ? FKept : single;
    if (!easy)
        easy.reset(curl_easy_init());
    if (!easy)
        throw ESecureEmailSender("Cannot create the SMTP client");
    CURL *curl = easy.get();

    // The message: the text part, then each attachment in order.
    TMime mime(curl_mime_init(curl));
    std::string body;
    for (const std::string &line : message.BodyLines)
        body += line + "\r\n";
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.data(), body.size());
    curl_mime_type(text, message.Html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "base64");
    for (const std::string &path : message.Attachments) {
        Detailed("-Add Attachement:" + path);
        Detailed("Add attachement:" + path);
        if (!std::ifstream(path, std::ios::binary))
            throw ESecureEmailSender("Cannot open the attachment " + path);
        const std::string name = std::filesystem::path(path).filename().string();
        curl_mimepart *part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, path.c_str()) != CURLE_OK)
            throw ESecureEmailSender("Cannot open the attachment " + path);
        curl_mime_filename(part, OneLine(name).c_str());
        curl_mime_type(part, ("application/octet-stream; name=" + QuotedParameter(name)).c_str());
        curl_mime_encoder(part, "base64");
    }

    TList headers;
    Append(headers, "Date: " + FormatDateTime("ddd, dd mmm yyyy hh:nn:ss", NowUTC()) + " +0000");
    Append(headers, "From: " + EncodeHeaderText(OneLine(message.SenderDescription)) + " <" + senderAddress + ">");
    std::string to;
    for (const std::string &recipient : message.To)
        to += (to.empty() ? "" : ", ") + recipient;
    if (!to.empty())
        Append(headers, "To: " + to);
    Append(headers, "Subject: " + EncodeHeaderText(OneLine(message.Subject)));
    for (const std::string &line : message.HeaderLines)
        Append(headers, OneLine(line));
    TList envelope;
    for (const std::string &recipient : recipients)
        Append(envelope, recipient);

    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, Url().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnection.ConnectTimeout.count() * 1000));
    // The time-out of the whole send also bounds each reply, the one to the
    // message's end included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(FConnection.SendTimeout.count() * 1000));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(FConnection.SendTimeout.count()));
    // Closed by this handle, so the QUIT exchange reaches the transcript,
    // unless it is kept for the next send.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, FConnection.KeepConnection ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, senderAddress.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.get());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TImpl::Debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    if (FConnection.SSL) {
        // Explicit TLS is required once asked for: a server that does not
        // offer STARTTLS gets nothing but the greeting's answer in clear.
        if (FConnection.TLS)
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, FConnection.Validate ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, FConnection.Validate ? 2L : 0L);
        if (FConnection.Validate) {
            Detailed("SMTPCertificateValidate:");
            if (const char *caFile = std::getenv("VELTO_SMTP_CA_FILE"); caFile != nullptr && *caFile != '\0')
                curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
        }
    }
    // PLAIN and LOGIN show the password to anyone on the line: only over TLS.
    if (FConnection.Authenticate) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, FConnection.UserName.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, FConnection.Password.c_str());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS,
                         FConnection.SSL ? "AUTH=CRAM-MD5;AUTH=DIGEST-MD5;AUTH=NTLM;AUTH=PLAIN;AUTH=LOGIN"
                                         : "AUTH=CRAM-MD5;AUTH=DIGEST-MD5;AUTH=NTLM");
    }

    Detailed("-Open:");
    const CURLcode result = curl_easy_perform(curl);
    Detailed("-Close:");
    if (result != CURLE_OK) {
        long socketError = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &socketError);
        FLastTransportError = socketError != 0 ? static_cast<int>(socketError) : static_cast<int>(result);
        FLastReply = FLastRefusal.empty() ? TSmtpReply{} : ReplyOf(FLastRefusal);
        // A connect that fails and every time-out (the connect's, a reply's,
        // the whole send's) say the server is out, not that it refused.
        FLastFailureWasOutage = result == CURLE_COULDNT_CONNECT || result == CURLE_OPERATION_TIMEDOUT;
    }
    if (FConnection.KeepConnection)
        curl_easy_reset(curl);  // drops this send's options, which point into it; the connection stays
    else
        easy.reset();  // closes the connection
    if (result != CURLE_OK) {
        std::string message = *error != '\0' ? Trimmed(error) : curl_easy_strerror(result);
        if (!FLastRefusal.empty())
            message += " (" + OneLine(FLastRefusal) + ")";
        throw ESecureEmailSender(message);
    }
}

TSecureEmailSender::TSecureEmailSender(TSmtpConnection connection, TCvCSVLog &log)
    : FImpl(std::make_unique<TImpl>(std::move(connection), log))
{
}

TSecureEmailSender::~TSecureEmailSender() = default;

void TSecureEmailSender::StartLogging()
{
    FImpl->StartLogging();
}

void TSecureEmailSender::StopLogging(const std::string &fileName)
{
    FImpl->StopLogging(fileName);
}

void TSecureEmailSender::SendEmail(const std::string &senderAddress, const std::string &senderDescription,
                                   const std::string &subject, const std::vector<std::string> &recipients,
                                   const std::vector<std::string> &bodyLines, bool html,
                                   const std::vector<std::string> &attachments)
{
    FImpl->Send({.SenderAddress = senderAddress,
                 .SenderDescription = senderDescription,
                 .Subject = subject,
                 .To = recipients,
                 .BodyLines = bodyLines,
                 .Html = html,
                 .Attachments = attachments},
                recipients);
}

void TSecureEmailSender::Send(const TSmtpMessage &message, const std::vector<std::string> &recipients)
{
    FImpl->Send(message, recipients);
}

const TSmtpReply &TSecureEmailSender::LastReply() const
{
    return FImpl->LastReply();
}

int TSecureEmailSender::LastTransportError() const
{
    return FImpl->LastTransportError();
}

bool TSecureEmailSender::LastFailureWasOutage() const
{
    return FImpl->LastFailureWasOutage();
}
