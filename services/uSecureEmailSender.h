#pragma once

#include "KroShare/uKroExceptions.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class TCvCSVLog;

// A send failed; the message says why and becomes the e-mail's last error.
KRO_DECLARE_EXCEPTION(ESecureEmailSender, Exception);

// How one send attempt reaches the SMTP server.
struct TSmtpConnection {
    std::string Host;
    int Port = 25;
    // TLS on the connection: with TLS set, explicit (STARTTLS, required),
    // else implicit (TLS from the first byte). Without SSL, TLS has no effect.
    bool SSL = false;
    bool TLS = false;
    // Checks the server's certificate and host name against the trusted
    // certificate authorities.
    bool Validate = false;
    // Logs in with the user name and password, which are used for nothing else.
    bool Authenticate = false;
    std::string UserName;
    std::string Password;
    // Writes the sender's detailed lines to the log.
    bool DetailedLog = false;
    // Leaves the connection open after a successful send, for the sender's
    // next one; it closes with the sender.
    bool KeepConnection = false;
    std::chrono::seconds ConnectTimeout{30};
    std::chrono::seconds SendTimeout{300};
};

// One message as the sender writes it.
struct TSmtpMessage {
    std::string SenderAddress;
    std::string SenderDescription;
    std::string Subject;
    // The To header's addresses; the envelope's recipients are given apart.
    std::vector<std::string> To;
    // Further header lines, each "Name: value", after the Subject.
    std::vector<std::string> HeaderLines;
    std::vector<std::string> BodyLines;
    bool Html = false;
    std::vector<std::string> Attachments;
};

// An SMTP reply: its code and its line.
struct TSmtpReply {
    int Code = 0;
    std::string Text;
};

// Sends one e-mail over SMTP as a MIME message with an HTML body and file
// attachments, and can keep a transcript of the conversation (without the
// authentication exchange).
//
// One thread uses a sender, for one attempt; only the log is shared. The log
// must outlive the sender.
class TSecureEmailSender {
public:
    // Opens no connection.
    TSecureEmailSender(TSmtpConnection connection, TCvCSVLog &log);
    ~TSecureEmailSender();
    TSecureEmailSender(const TSecureEmailSender &) = delete;
    TSecureEmailSender &operator=(const TSecureEmailSender &) = delete;

    // Starts an empty transcript.
    void StartLogging();
    // Saves the transcript, one entry per line (a failure to save is
    // ignored), and discards it.
    void StopLogging(const std::string &fileName);

    // Sends one message; raises ESecureEmailSender saying why it was not
    // sent. The connection is closed in every case.
    void SendEmail(const std::string &senderAddress, const std::string &senderDescription, const std::string &subject,
                   const std::vector<std::string> &recipients, const std::vector<std::string> &bodyLines, bool html,
                   const std::vector<std::string> &attachments);
    // Sends the message to the envelope's recipients, as SendEmail does.
    void Send(const TSmtpMessage &message, const std::vector<std::string> &recipients);

    // The reply that decided the last send: the refusal that failed it, or
    // the last reply of one that succeeded; code 0 and no text when the
    // server gave no such reply.
    const TSmtpReply &LastReply() const;
    // Why the last send failed below SMTP: the socket's error number, else
    // the transport's own code; 0 after a success or a failure before
    // connecting.
    int LastTransportError() const;
    // Whether the last send failed because the server was out: the connect
    // was refused or could not be made, or the server did not answer within
    // the time-outs. Nothing was refused by the server itself.
    bool LastFailureWasOutage() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};
