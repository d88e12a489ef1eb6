#include "adminutility/uEmailSender.h"

#include "KroShare/uKroStrings.h"
#include "services/uEmailConfiguration.h"

#include <charconv>
#include <filesystem>
#include <optional>

using namespace kroshare;

namespace adminutility {

namespace {

std::optional<int> PortOf(std::string_view text)
{
    text = Trim(text);
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

void TEmailSender::SetSMTPConfiguration(const std::string &userName, const std::string &password,
                                        bool keepConnection, bool implicitTls, bool startTls, const std::string &port,
                                        const std::string &host)
{
    FSender.reset();
    TEmailConfiguration dispatcher;
    dispatcher.ReadValidate();

    FConnection = {};
    FConnection.Host = host;
    const auto number = PortOf(port);
    FBadPort = number ? std::nullopt : std::optional(port);
    FConnection.Port = number.value_or(0);
    // STARTTLS wins over implicit TLS, as the dispatcher reads the pair.
    FConnection.SSL = implicitTls || startTls;
    FConnection.TLS = startTls;
    FConnection.Validate = dispatcher.Validate;
    FConnection.Authenticate = !userName.empty();
    if (FConnection.Authenticate) {
        FConnection.UserName = userName;
        FConnection.Password = password;
    }
    FConnection.KeepConnection = keepConnection;
}

void TEmailSender::BuildEmail(const std::string &senderAddress, const std::string &senderDescription,
                              const std::vector<std::string> &attachments, const std::vector<std::string> &bodyLines,
                              const std::vector<std::string> &recipients, const std::string &subject)
{
    FMessage = {.SenderAddress = senderAddress,
                .SenderDescription = senderDescription,
                .Subject = subject,
                .To = recipients,
                .HeaderLines = {"Sender: <" + senderAddress + ">"},
                .BodyLines = bodyLines,
                .Html = false,
                .Attachments = {}};
    for (const std::string &path : attachments) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            FMessage.Attachments.push_back(path);
    }
}

bool TEmailSender::SendEmail(const std::string &recipient)
{
    FReply = {};
    FSocketError = 0;
    FError.clear();
    if (FBadPort) {
        FError = "Invalid port \"" + *FBadPort + "\"";
        return false;
    }
    if (!FSender)
        FSender = std::make_unique<TSecureEmailSender>(FConnection, FLog);
    bool sent = true;
    try {
        FSender->Send(FMessage, {recipient});
    } catch (const ESecureEmailSender &e) {
        sent = false;
        FError = e.what();
    }
    FReply = FSender->LastReply();
    FSocketError = FSender->LastTransportError();
    return sent;
}

int TEmailSender::GetErrorNumber() const
{
    return FReply.Code != 0 ? FReply.Code : FSocketError;
}

std::string TEmailSender::GetErrorMessage() const
{
    return FReply.Text.empty() ? FError : FReply.Text;
}

} // namespace adminutility
