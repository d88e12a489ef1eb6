/*
 * Sends mail through TEmailSender to a TSmtpSink started inside the test, then compares the
 * sender's result and error text with what the sink recorded. A typical test starts the sink,
 * points the sender at it with Configure, fills in the message with Build and calls SendEmail with
 * the one envelope recipient. The sender also depends on state outside its arguments: the base
 * folder and the trusted CA file come from environment variables, and whether certificates are
 * checked comes from the dispatcher's settings file. The fixture sets these, so they have to be in
 * place before SendEmail is called.
 */
#include "adminutility/uEmailSender.h"

#include "KroShare/uBase64.h"
#include "testing/uLogCapture.h"
#include "testing/uMimeParts.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

using namespace kroshare;

using namespace adminutility;

namespace {

namespace fs = std::filesystem;

const std::string User = "mailer";
const std::string Password = "s3cret-Pa55";

// MIME wraps Base64 text over several lines, so the line breaks go before decoding. A body that
// does not decode yields a marker text, which makes the comparison fail with a readable value
// instead of throwing.
std::string Decoded(std::string base64)
{
    std::erase_if(base64, [](char c) { return c == '\r' || c == '\n'; });
    return Base64Decode(base64).value_or("<not Base64>");
}

// The utility's base folder, where the dispatcher's settings file lies.
class EmailSenderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a settings file written by one test is not
    // seen by the next. Within one test the folder is shared by all rounds of a loop.
    TTempFolder FHome;

    // The CA variable is cleared too, so a value set in the developer's shell cannot decide which
    // certificates a test accepts.
    void SetUp() override
    {
        ::setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        ::unsetenv("VELTO_SMTP_CA_FILE");
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_SMTP_CA_FILE");
    }

    // Needs a running sink, as the CA file comes from it. A later call replaces the earlier file,
    // so loops that start a new sink per round call it again each time.
    static void Trust(const TSmtpSink &sink) { ::setenv("VELTO_SMTP_CA_FILE", sink.CaFile().c_str(), 1); }

    // Replaces the whole settings file, so nothing from an earlier call remains. The value is
    // written as given, which lets a test try spellings such as "TRUE".
    void DispatcherValidates(const char *value)
    {
        WriteWholeFile(FHome / "CvEmailDispatcher.ini", std::string("[server]\r\nvalidate=") + value + "\r\n");
    }

    // The two switches are independent and may both be set. With both on, StartTls decides: the
    // tests reach a STARTTLS sink that way, and an implicit TLS sink with Implicit alone.
    struct TSecurity {
        bool Implicit = false;
        bool StartTls = false;
    };

    // The port travels as text, because the sender takes it in that form and checks it itself.
    // Without further arguments there is no login and the connection is not kept.
    static void Configure(TEmailSender &sender, const TSmtpSink &sink, TSecurity security,
                          const std::string &user = "", const std::string &password = "", bool keep = false)
    {
        sender.SetSMTPConfiguration(user, password, keep, security.Implicit, security.StartTls,
                                    std::to_string(sink.Port()), sink.Host());
    }

    // The two recipients given here end up in the To header only; the envelope recipient is the
    // argument of SendEmail. The umlaut makes the body depend on its UTF-8 charset. A built
    // message stays with the sender, so several sends can follow one call.
    static void Build(TEmailSender &sender, const std::vector<std::string> &attachments = {})
    {
        sender.BuildEmail("admin@example.com", "Velto Admin", attachments, {"Summary Email", "Zwei: ü"},
                          {"support@example.com", "copy@example.org"}, "Maintenance Data");
    }
};

TEST_F(EmailSenderTest, AMessageReachesTheSinkWithItsHeadersBodyAndExistingAttachments)
{
    std::string binary;
    // 600 bytes run through all 256 values twice and then through 0 to 87. The attachment thus
    // holds zero bytes and bare line break characters, which would be damaged if it were handled
    // as text, and its Base64 form is too long for a single MIME line.
    for (int i = 0; i < 600; ++i)
        binary += static_cast<char>(i % 256);
    WriteWholeFile(FHome / "Summary1.vsf", binary);
    TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = User, .Password = Password});
    Trust(sink);

    TEmailSender sender;
    Configure(sender, sink, {.Implicit = true, .StartTls = true}, User, Password);
    // The one usable file stands between a missing one and a folder, so skipping an entry must not
    // end the loop over the rest.
    Build(sender, {FHome.File("missing.vsf"), FHome.File("Summary1.vsf"), FHome.Path().string()});
    ASSERT_TRUE(sender.SendEmail("data@example.net")) << sender.GetErrorMessage();

    const auto messages = sink.Messages();
    // Stops the test here if the count is wrong, since the lines below index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Tls);
    EXPECT_EQ(messages[0].AuthUser, User);
    EXPECT_EQ(messages[0].MailFrom, "admin@example.com");
    // The envelope names the one recipient; the header keeps the list.
    EXPECT_EQ(messages[0].RcptTos, std::vector<std::string>{"data@example.net"});
    const TMimePart message = SplitMimePart(messages[0].Raw);
    EXPECT_EQ(message.Header("From"), "Velto Admin <admin@example.com>");
    EXPECT_EQ(message.Header("To"), "support@example.com, copy@example.org");
    EXPECT_EQ(message.Header("Sender"), "<admin@example.com>");
    EXPECT_EQ(message.Header("Subject"), "Maintenance Data");
    // rfind with position 0 is a prefix test: only the type is compared, as the boundary that
    // follows it is not fixed by the test.
    EXPECT_EQ(message.Header("Content-Type").rfind("multipart/mixed", 0), 0u);

    // The missing file and the folder are skipped.
    const auto parts = MimeSubParts(message);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Header("Content-Type"), "text/plain; charset=UTF-8");
    // Each body line ends in CRLF, the last one included, whatever line ending the caller's
    // platform uses.
    EXPECT_EQ(Decoded(parts[0].Body), "Summary Email\r\nZwei: ü\r\n");
    EXPECT_EQ(parts[1].Header("Content-Type"), "application/octet-stream; name=\"Summary1.vsf\"");
    EXPECT_EQ(parts[1].Header("Content-Disposition"), "attachment; filename=\"Summary1.vsf\"");
    EXPECT_EQ(Decoded(parts[1].Body), binary);

    // The dispatcher's settings are read, not acted on: its folders are not
    // created here, in the utility's name.
    std::vector<std::string> names;
    // Comparing the full listing catches any extra file or folder, not just the ones known by
    // name.
    for (const auto &entry : fs::directory_iterator(FHome.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Summary1.vsf"});
}

// Chosen STARTTLS is never given up for clear text, whether it comes alone
// or with the implicit switch as the settings page stores it.
TEST_F(EmailSenderTest, StartTlsChosenAgainstAServerNotOfferingItFailsAndSendsNothingInClear)
{
    // Both rounds must fail in the same way; the second shows that the implicit switch does not
    // open a way around STARTTLS.
    for (const TSecurity security : {TSecurity{.StartTls = true}, TSecurity{.Implicit = true, .StartTls = true}}) {
        SCOPED_TRACE(security.Implicit ? "with implicit" : "alone");
        TSmtpSink sink({.Security = TSmtpSinkSecurity::Plain, .User = User, .Password = Password});
        TEmailSender sender;
        Configure(sender, sink, security, User, Password);
        Build(sender);
        EXPECT_FALSE(sender.SendEmail("data@example.net"));
        // The text has to name STARTTLS, so a failure for some other reason, such as a refused
        // connection, does not pass.
        EXPECT_NE(sender.GetErrorMessage().find("STARTTLS"), std::string::npos) << sender.GetErrorMessage();
        EXPECT_NE(sender.GetErrorNumber(), 0);
        EXPECT_EQ(sink.Received(), 0);
        const auto sessions = sink.Sessions();
        // Exactly one session means that the sender did connect, and did not try again in another
        // mode after the refusal.
        ASSERT_EQ(sessions.size(), 1u);
        // Clear is what the sink received unencrypted. None of the commands that would carry the
        // login, the addresses or the message may occur in it.
        for (const char *command : {"AUTH", "MAIL", "RCPT", "DATA"})
            EXPECT_EQ(sessions[0].Clear.find(command), std::string::npos) << command << " in " << sessions[0].Clear;
    }
}

TEST_F(EmailSenderTest, AServerOfferingAtMostTls11IsRefused)
{
    // With validation off the certificate cannot be the cause of the refusal, which leaves the TLS
    // version. That is also why Trust is not called here.
    DispatcherValidates("false");
    for (const TSmtpSinkSecurity security : {TSmtpSinkSecurity::ImplicitTls, TSmtpSinkSecurity::StartTls}) {
        SCOPED_TRACE(security == TSmtpSinkSecurity::StartTls ? "STARTTLS" : "implicit");
        TSmtpSink sink({.Security = security, .MaxTls11 = true});
        TEmailSender sender;
        // Implicit stays on in both rounds and StartTls alone follows the sink's mode.
        Configure(sender, sink, {.Implicit = true, .StartTls = security == TSmtpSinkSecurity::StartTls});
        Build(sender);
        EXPECT_FALSE(sender.SendEmail("data@example.net"));
        EXPECT_EQ(sink.Received(), 0);
    }
}

TEST_F(EmailSenderTest, TheCertificateIsCheckedAsTheDispatchersValidateSays)
{
    // Without a validate entry the check is on, as it is with "true" in any case. "false" lifts
    // both halves of it: the chain to a trusted authority and the match with the host name.
    const struct {
        const char *Name;
        TSmtpSinkCertificate Certificate;
        const char *Validate;  // nullptr: the dispatcher's file says nothing
        bool ExpectSent;
    } cases[] = {
        {"default: the test authority's accepted", TSmtpSinkCertificate::TestAuthority, nullptr, true},
        {"default: self-signed refused", TSmtpSinkCertificate::SelfSigned, nullptr, false},
        {"default: another host's refused", TSmtpSinkCertificate::OtherHost, nullptr, false},
        {"true: self-signed refused", TSmtpSinkCertificate::SelfSigned, "TRUE", false},
        {"true: another host's refused", TSmtpSinkCertificate::OtherHost, "true", false},
        {"false: self-signed accepted", TSmtpSinkCertificate::SelfSigned, "false", true},
        {"false: another host's accepted", TSmtpSinkCertificate::OtherHost, "false", true},
    };
    for (const auto &c : cases) {
        for (const TSmtpSinkSecurity security : {TSmtpSinkSecurity::ImplicitTls, TSmtpSinkSecurity::StartTls}) {
            SCOPED_TRACE(std::string(c.Name) + (security == TSmtpSinkSecurity::StartTls ? ", STARTTLS" : ", implicit"));
            // The folder outlives the round, so a file left by the previous case would otherwise
            // set validate for a case that needs it absent. Removing a file that does not exist is
            // no error.
            fs::remove(FHome / "CvEmailDispatcher.ini");
            if (c.Validate)
                DispatcherValidates(c.Validate);
            TSmtpSink sink({.Security = security, .Certificate = c.Certificate});
            // Set in every case, so a refusal comes from the certificate itself and not from an
            // unset CA file.
            Trust(sink);
            TEmailSender sender;
            Configure(sender, sink, {.Implicit = true, .StartTls = security == TSmtpSinkSecurity::StartTls});
            Build(sender);
            EXPECT_EQ(sender.SendEmail("data@example.net"), c.ExpectSent) << sender.GetErrorMessage();
            // Checks the sink's side as well: a send reported as failed must not have delivered
            // the message.
            EXPECT_EQ(sink.Received(), c.ExpectSent ? 1 : 0);
        }
    }
}

TEST_F(EmailSenderTest, FailuresGiveTheReplyOrTheSocketsError)
{
    // A refusal by the server gives its three-digit reply code as the error number and the whole
    // reply line as the message. An empty Mode leaves the sink's behaviour normal, so the first
    // case fails through its password alone.
    const struct {
        const char *Name;
        TSmtpSinkMode Mode;
        std::string Password;
        int ExpectNumber;
        const char *ExpectMessage;
    } cases[] = {
        {"wrong password", {}, "wrong", 535, "535 5.7.8 Authentication credentials invalid"},
        {"every login refused", {.RefuseAuth = true}, Password, 535, "535 5.7.8 Authentication credentials invalid"},
        {"recipient refused", {.RcptReply = 550}, Password, 550, "550 5.1.1 Mailbox unavailable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = User, .Password = Password});
        Trust(sink);
        sink.SetMode(c.Mode);
        TEmailSender sender;
        Configure(sender, sink, {.Implicit = true, .StartTls = true}, User, c.Password);
        Build(sender);
        EXPECT_FALSE(sender.SendEmail("data@example.net"));
        EXPECT_EQ(sender.GetErrorNumber(), c.ExpectNumber);
        EXPECT_EQ(sender.GetErrorMessage(), c.ExpectMessage);
        EXPECT_EQ(sink.Received(), 0);
    }

    // Nothing listens any more: no reply, the socket's error.
    std::string host;
    int port = 0;
    {
        // The sink lives only inside this block, and its port is closed at the brace. Host and
        // port are copied out before that, so the send below meets an address where connecting is
        // refused.
        TSmtpSink gone;
        host = gone.Host();
        port = gone.Port();
    }
    TEmailSender sender;
    sender.SetSMTPConfiguration("", "", false, false, false, std::to_string(port), host);
    Build(sender);
    EXPECT_FALSE(sender.SendEmail("data@example.net"));
    // With no SMTP reply to report, the number is the errno value of the failed connect.
    EXPECT_EQ(sender.GetErrorNumber(), ECONNREFUSED);
    // The first letter is left out so that both "Connect" and "connect" match.
    EXPECT_NE(sender.GetErrorMessage().find("onnect"), std::string::npos) << sender.GetErrorMessage();

    // Empty, a service name, just below and just above the range 1 to 65535, and digits with a
    // trailing letter, which a lenient number parser would read as 25. The sender and its message
    // are reused from above, so only the port changes.
    for (const char *bad : {"", "smtp", "0", "65536", "25x"}) {
        SCOPED_TRACE(bad);
        TSmtpSink sink;
        sender.SetSMTPConfiguration("", "", false, false, false, bad, sink.Host());
        EXPECT_FALSE(sender.SendEmail("data@example.net"));
        EXPECT_EQ(sender.GetErrorMessage(), std::string("Invalid port \"") + bad + "\"");
        // The port is rejected before any connection is attempted.
        EXPECT_EQ(sink.Connections(), 0);
    }
}

// A send leaves the connection open only when asked to; a failed one closes
// it, and the next send logs in afresh.
TEST_F(EmailSenderTest, TheKeepConnectionFlag)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = User, .Password = Password});
        Trust(sink);
        {
            TEmailSender sender;
            Configure(sender, sink, {.Implicit = true, .StartTls = true}, User, Password, keep);
            Build(sender);
            ASSERT_TRUE(sender.SendEmail("first@example.net")) << sender.GetErrorMessage();
            // The last reply: the logout's, or the message's while connected.
            EXPECT_EQ(sender.GetErrorNumber(), keep ? 250 : 221);
            ASSERT_TRUE(sender.SendEmail("second@example.net")) << sender.GetErrorMessage();
            // Two sends share one connection when kept; otherwise each opens its own.
            EXPECT_EQ(sink.Connections(), keep ? 1 : 2);

            // The sink refuses the third recipient and is set back to normal before the fourth
            // send, so that send shows how the sender recovers.
            sink.SetMode({.RcptReply = 550});
            EXPECT_FALSE(sender.SendEmail("third@example.net"));
            sink.SetMode({});
            ASSERT_TRUE(sender.SendEmail("fourth@example.net")) << sender.GetErrorMessage();
            // Kept: the first three sends use connection one, the failure closes it and the fourth
            // opens the second. Not kept: four sends, four connections, the failed one included.
            EXPECT_EQ(sink.Connections(), keep ? 2 : 4);
        }
        const auto messages = sink.Messages();
        // The refused third message is missing, so index 2 is the fourth send.
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[2].RcptTos, std::vector<std::string>{"fourth@example.net"});
        for (const auto &message : messages)
            EXPECT_EQ(message.AuthUser, User);
        // A session ends with a logout after a success, a kept one when the
        // sender goes.
        const auto sessions = sink.Sessions();
        // When kept, the first session is the one closed after the failure and the last is the one
        // closed by the sender's destruction.
        for (const auto &session : {sessions.front(), sessions.back()})
            EXPECT_TRUE(session.Tls.ends_with("QUIT\r\n")) << session.Tls;
    }
}

// Neither standard error, the program's log nor the error text carries the
// user name's or the password's SMTP forms, whether the login works or not.
TEST_F(EmailSenderTest, NoCredentialInAnyLog)
{
    // PLAIN sends a zero byte, the user, another zero byte and the password as one Base64 text;
    // LOGIN encodes user and password separately. The zero bytes are built with std::string(1,
    // '\0') because a "\0" literal would convert to an empty string.
    const std::vector<std::string> secrets{
        Password, Base64Encode(Password), Base64Encode(User), Base64Encode(std::string(1, '\0') + User),
        Base64Encode(std::string(1, '\0') + User + std::string(1, '\0') + Password)};
    for (const std::string mechanism : {"PLAIN", "LOGIN", "CRAM-MD5"}) {
        // The wrong password contains the right one, so the same search finds it too. Its prefix
        // is six bytes long, a multiple of three, so even its Base64 form ends in that of the
        // right password.
        for (const std::string &password : {Password, std::string("wrong-") + Password}) {
            SCOPED_TRACE(mechanism + (password == Password ? "" : ", refused"));
            TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = User, .Password = Password,
                            .Mechanisms = {mechanism}});
            Trust(sink);
            TLogCapture log;
            ::testing::internal::CaptureStderr();
            TEmailSender sender;
            Configure(sender, sink, {.Implicit = true, .StartTls = true}, User, password);
            Build(sender);
            EXPECT_EQ(sender.SendEmail("data@example.net"), password == Password);
            // Ends the capture. GoogleTest allows one stderr capture at a time, so this has to be
            // reached in every round before the next begins; a failed ASSERT in between would
            // leave it running.
            const std::string stderrText = ::testing::internal::GetCapturedStderr();
            for (const std::string &secret : secrets) {
                EXPECT_EQ(stderrText.find(secret), std::string::npos) << secret;
                EXPECT_EQ(sender.GetErrorMessage().find(secret), std::string::npos) << secret;
                for (const auto &line : TLogCapture::Lines())
                    EXPECT_EQ(line.Message.find(secret), std::string::npos) << secret;
            }
        }
    }
}

} // namespace
