#pragma once

#include "services/uCvCSVLog.h"
#include "services/uSecureEmailSender.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace adminutility {

// The utility's own SMTP client, for mail it sends itself (the support
// summary), over the dispatcher's sender: configure, build one message, then
// send it to one recipient at a time.
//
// Security: STARTTLS, when chosen, is required: a server that does not offer
// it gets nothing but the greeting's answer in clear. Otherwise implicit TLS
// encrypts from the first byte. TLS is 1.2 at least, and the server's
// certificate is checked as the dispatcher's [server] "validate" says
// (CvEmailDispatcher.ini in the base folder; on by default).
//
// One thread uses a sender.
class TEmailSender {
public:
    TEmailSender() = default;
    TEmailSender(const TEmailSender &) = delete;
    TEmailSender &operator=(const TEmailSender &) = delete;

    // Closes a connection still open from the last send. The user name and
    // password are used only when the user name is not empty; the port is a
    // decimal number. With keepConnection, a successful send leaves the
    // connection open for the next one.
    void SetSMTPConfiguration(const std::string &userName, const std::string &password, bool keepConnection,
                              bool implicitTls, bool startTls, const std::string &port, const std::string &host);

    // The message the next sends carry: From the description and the
    // address, To the recipients, a "Sender:" line with the address, the
    // subject, the body lines as plain text and, as binary parts, each
    // attachment that names an existing file (the others are skipped).
    void BuildEmail(const std::string &senderAddress, const std::string &senderDescription,
                    const std::vector<std::string> &attachments, const std::vector<std::string> &bodyLines,
                    const std::vector<std::string> &recipients, const std::string &subject);

    // Sends the built message to the one recipient, whatever its To header
    // lists; whether the server took it.
    bool SendEmail(const std::string &recipient);

    // Since the last send: the SMTP reply that decided it (the refusal that
    // failed it, the last reply of a success), else the socket's error
    // number; 0 before any send.
    int GetErrorNumber() const;
    // The text of that reply, else why the send failed.
    std::string GetErrorMessage() const;

private:
    TSmtpConnection FConnection;
    // The port text when it is not a port number.
    std::optional<std::string> FBadPort;
    TSmtpMessage FMessage;

    // The sender writes no detailed lines here: the utility asks for none.
    TCvCSVLog FLog;
    // Made at the first send after a configuration; it holds a kept connection.
    std::unique_ptr<TSecureEmailSender> FSender;

    TSmtpReply FReply;
    int FSocketError = 0;
    std::string FError;
};

} // namespace adminutility
