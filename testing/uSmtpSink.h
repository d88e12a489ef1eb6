#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uSimulatorProcess.h"
#include "testing/uTestCertificate.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ESmtpSink, Exception);

// How a client reaches the sink: in clear with no STARTTLS offered, in
// clear with STARTTLS offered, or TLS from the first byte.
enum class TSmtpSinkSecurity { Plain, StartTls, ImplicitTls };

// The certificate a TLS sink presents: signed by itself, signed by the
// sink's test authority (CaFile()) for the sink's address, or signed by that
// authority for another host name only.
enum class TSmtpSinkCertificate { SelfSigned, TestAuthority, OtherHost };

struct TSmtpSinkOptions {
    TSmtpSinkSecurity Security = TSmtpSinkSecurity::Plain;
    TSmtpSinkCertificate Certificate = TSmtpSinkCertificate::TestAuthority;
    // Speaks TLS 1.0 and 1.1 only.
    bool MaxTls11 = false;
    // With a user, AUTH is required and checked against user and password.
    // The mechanisms are offered on clear connections too.
    std::optional<std::string> User;
    std::string Password;
    std::vector<std::string> Mechanisms{"PLAIN", "LOGIN", "CRAM-MD5"};
};

// How the sink misbehaves from now on; Set replaces the whole mode.
struct TSmtpSinkMode {
    int RcptReply = 0;      // 0: accept; 451 or 550: refuse every RCPT with it
    bool RefuseAuth = false;  // 535 to every AUTH
    bool Hold = false;      // the reply to a message's data waits for Release()
    bool Close = false;     // closes each new connection at once
    bool Silent = false;    // never greets a new connection
};

// A message as the sink received it: recorded when its data arrived, before
// the reply (so a held or interrupted message is there).
struct TSmtpSinkMessage {
    std::string MailFrom;
    std::vector<std::string> RcptTos;
    std::string AuthUser;  // empty without authentication
    bool Tls = false;      // TLS carried the data
    std::string Raw;       // header and body as received, CR LF line ends
};

// The bytes one connection sent the sink, split by what carried them.
struct TSmtpSinkSession {
    std::string Clear;
    std::string Tls;
};

// An SMTP server for one test (testing/smtpsink/smtp_sink.py on aiosmtpd, in
// a process of its own), on a loopback address 127.0.0.N of its own and a
// free port. Messages are recorded as files in Folder(): <n>.eml and
// <n>.json, numbered from 1 in order of arrival. The constructor returns once
// the sink listens; the destructor stops it and removes its folder. Failures
// raise ESmtpSink.
//
// Thread-safe: any thread may call it (control calls take turns);
// construction and destruction belong to the test's thread.
class TSmtpSink {
public:
    explicit TSmtpSink(TSmtpSinkOptions options = {});
    ~TSmtpSink();
    TSmtpSink(const TSmtpSink &) = delete;
    TSmtpSink &operator=(const TSmtpSink &) = delete;

    const std::string &Host() const { return FAddress.Text(); }
    int Port() const { return FPort; }
    // The test authority's certificate (PEM), for clients that must trust it.
    std::filesystem::path CaFile() const { return FAuthority.Files().Certificate; }
    const std::filesystem::path &Folder() const { return FFolder; }

    void SetMode(const TSmtpSinkMode &mode);
    // Answers every held message and stops holding.
    void Release();

    // Messages whose data has arrived, held ones included.
    int Received();
    int Held();
    int Connections();
    // Waits until at least `count` messages have arrived (or are held).
    bool WaitReceived(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool WaitHeld(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // The recorded messages in order of arrival.
    std::vector<TSmtpSinkMessage> Messages() const;
    std::vector<TSmtpSinkSession> Sessions();

private:
    nlohmann::json Status();

    // Constant after construction.
    TSmtpSinkOptions FOptions;
    std::filesystem::path FFolder;
    TLoopbackAddress FAddress;
    TTestCertificateAuthority FAuthority;
    std::unique_ptr<TSimulatorProcess> FProcess;
    int FPort = 0;
};
