/*
 * Sends e-mails through TSecureEmailSender to a TSmtpSink that plays the server, and judges the
 * result from both ends: the error the sender raised and what the sink recorded. The fixture gives
 * each test a folder of its own for log, transcript and attachments. A test starts a sink, takes
 * its host and port through Connection, adds login or TLS settings, and passes the result to Send,
 * which turns an ESecureEmailSender into an optional text. Sinks live for one case, so their
 * counts start afresh, while the environment variable naming the CA file belongs to the whole
 * process and is cleared around each test.
 */
#include "services/uCvCSVLog.h"
#include "services/uSecureEmailSender.h"
#include "testing/uMimeParts.h"
#include "testing/uSmtpSink.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Shared by the sinks that demand a login and by LoggingIn. The transcript test also searches for
// the Base64 form of this name as a literal, so a change here needs a change there, or that search
// finds nothing whatever is logged.
const std::string User = "mailer";
const std::string Password = "s3cret-Pa55";

// Returns the bytes without newline translation, which the transcript test needs to tell line
// feeds from carriage returns. A file that cannot be opened gives an empty string, so a check that
// some text is absent needs a second one that the file has content.
std::string ReadFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes a whole MIME body or one encoded word. EVP_DecodeBlock counts padding as decoded zero
// bytes, so these are cut off afterwards: "QQ==" yields three bytes, two of them for the padding,
// and the result is the single byte "A".
std::string Base64Decode(std::string text)
{
    // Bodies arrive folded into lines, and the size computed next is right only for the bare
    // Base64 characters.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    // A negative count means the text was not Base64. The expectation records that with the text
    // itself, and lets the calling test run on.
    EXPECT_GE(n, 0) << text;
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    // For an empty text find_last_not_of gives npos, and the unsigned arithmetic wraps round to a
    // padding of 0.
    const auto padding = text.size() - text.find_last_not_of('=') - 1;
    out.resize(out.size() - padding);
    return out;
}

// RFC 2047 encoded words of UTF-8 in Base64, as the sender writes them.
std::string DecodeWords(const std::string &value)
{
    // The optional tail swallows white space only when another encoded word follows, as RFC 2047
    // wants between neighbours: "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" becomes "AB", while a space
    // before ordinary text such as an address stays.
    static const std::regex word(R"(=\?UTF-8\?B\?([^?]*)\?=(?:\s+(?==\?))?)");
    std::string out;
    auto begin = std::sregex_iterator(value.begin(), value.end(), word);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies the plain text between the previous match and this one; last is the offset just
        // past the previous match, including any white space it swallowed.
        out += value.substr(last, static_cast<std::size_t>(it->position()) - last);
        out += Base64Decode((*it)[1]);
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    // A value with no encoded word comes back unchanged, so a caller that must know whether it was
    // encoded has to look at the raw header.
    return out + value.substr(last);
}

class SecureEmailSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test programs running side by side out of each
        // other's files.
        FFolder = fs::temp_directory_path() / ("velto-sender-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that ended before TearDown may have left a folder of
        // the same name.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
        // Naming the log does not create it; the test without a detailed log relies on the file
        // being absent after a send.
        FLog.SetFilename((FFolder / "CvEmailDispatcher.log").string());
        ::unsetenv("VELTO_SMTP_CA_FILE");
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_SMTP_CA_FILE");
        fs::remove_all(FFolder);
    }

    // Gives a connection without login or TLS settings of its own; tests add what they need. The
    // time-outs bound how long a send can hang, and the test of unresponsive peers shortens them.
    static TSmtpConnection Connection(const TSmtpSink &sink)
    {
        TSmtpConnection connection;
        connection.Host = sink.Host();
        connection.Port = sink.Port();
        connection.ConnectTimeout = 5s;
        connection.SendTimeout = 10s;
        return connection;
    }

    // Works on its own copy, so the call can wrap Connection directly. The password parameter
    // exists for the test that logs in with a wrong one.
    static TSmtpConnection LoggingIn(TSmtpConnection connection, const std::string &password = Password)
    {
        connection.Authenticate = true;
        connection.UserName = User;
        connection.Password = password;
        return connection;
    }

    // The error of a send, or nothing when it was sent.
    std::optional<std::string> Send(const TSmtpConnection &connection, const std::vector<std::string> &attachments = {},
                                    const std::string &subject = "Alarm at site 7",
                                    const std::vector<std::string> &recipients = {"ops@example.com"},
                                    const std::string &description = "Velto Monitor",
                                    const std::string &sender = "velto@example.com")
    {
        // A new sender for each call, so no session or transcript carries over from an earlier
        // send in the same test.
        TSecureEmailSender mailer(connection, FLog);
        mailer.StartLogging();
        std::optional<std::string> error;
        // Just the sender's own exception type becomes a result. Another type leaves Send and
        // fails the test, so the tests that expect an error also check its type.
        try {
            // The second body line holds a non-ASCII letter, which the message shape test looks
            // for after decoding the HTML part.
            mailer.SendEmail(sender, description, subject, recipients, {"<p>Line one</p>", "<p>Zwei: ü</p>"}, true,
                             attachments);
        } catch (const ESecureEmailSender &e) {
            error = e.what();
        }
        // Reached after a failed send as well, since the exception has been caught by then.
        mailer.StopLogging(Transcript().string());
        return error;
    }

    fs::path Transcript() const { return FFolder / "Session-1.log"; }
    std::string LogText() const { return ReadFile(FFolder / "CvEmailDispatcher.log"); }

    fs::path FFolder;
    TCvCSVLog FLog;
};

// Where TLS starts: never, after STARTTLS, or with the first byte.
TEST_F(SecureEmailSenderTest, ExplicitImplicitAndPlainConnections)
{
    // SSL decides whether there is TLS at all, and TLS chooses how it starts: both set means
    // STARTTLS, SSL alone means TLS from the first byte, and TLS alone leaves the connection in
    // clear even though that sink offers STARTTLS.
    struct TCase {
        const char *Name;
        TSmtpSinkSecurity Security;
        bool SSL, TLS;
        bool ExpectTls;
        bool ExpectStartTlsInClear;
    } cases[] = {
        {"plain", TSmtpSinkSecurity::Plain, false, false, false, false},
        {"tls without ssl has no effect", TSmtpSinkSecurity::StartTls, false, true, false, false},
        {"explicit", TSmtpSinkSecurity::StartTls, true, true, true, true},
        {"implicit", TSmtpSinkSecurity::ImplicitTls, true, false, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink({.Security = c.Security});
        TSmtpConnection connection = Connection(sink);
        connection.SSL = c.SSL;
        connection.TLS = c.TLS;
        EXPECT_EQ(Send(connection), std::nullopt);
        const auto messages = sink.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Tls, c.ExpectTls);
        const auto sessions = sink.Sessions();
        ASSERT_EQ(sessions.size(), 1u);
        // Clear is what the sink saw unencrypted. STARTTLS has to appear there in the explicit
        // case, because the command itself precedes the encryption.
        EXPECT_EQ(sessions[0].Clear.find("STARTTLS") != std::string::npos, c.ExpectStartTlsInClear);
        if (c.Security == TSmtpSinkSecurity::ImplicitTls) {
            EXPECT_EQ(sessions[0].Clear, "");
        }
        if (c.ExpectTls) {
            // Proves that the envelope waited for the handshake, which the message's Tls flag
            // alone would not show for the whole session.
            EXPECT_EQ(sessions[0].Clear.find("MAIL"), std::string::npos);
        }
    }
}

// With TLS asked for, a server that offers no STARTTLS (or a stripped
// offer) gets no login and no message in clear.
TEST_F(SecureEmailSenderTest, TlsWithoutStartTlsOfferedFailsAndSendsNothingInClear)
{
    // The sink knows the right credentials, so a sender that went on without TLS could not be
    // stopped by a refused login and would be caught by the checks below.
    TSmtpSink sink({.Security = TSmtpSinkSecurity::Plain, .User = User, .Password = Password});
    TSmtpConnection connection = LoggingIn(Connection(sink));
    connection.SSL = connection.TLS = true;
    const auto error = Send(connection);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("STARTTLS"), std::string::npos) << *error;
    EXPECT_EQ(sink.Received(), 0);
    for (const auto &session : sink.Sessions()) {
        for (const char *command : {"AUTH", "MAIL", "RCPT", "DATA"})
            EXPECT_EQ(session.Clear.find(command), std::string::npos) << command << " in " << session.Clear;
        // A search for the password finds it just in its raw form; the AUTH check above covers
        // mechanisms that would send it encoded.
        EXPECT_EQ(session.Clear.find(Password), std::string::npos);
    }
}

TEST_F(SecureEmailSenderTest, ServerOfferingAtMostTls11IsRefused)
{
    // Both ways into TLS are tried, since the handshake comes at different points: before the
    // greeting for implicit TLS, after the STARTTLS command for the other.
    for (const auto security : {TSmtpSinkSecurity::ImplicitTls, TSmtpSinkSecurity::StartTls}) {
        TSmtpSink sink({.Security = security, .MaxTls11 = true});
        TSmtpConnection connection = Connection(sink);
        connection.SSL = true;
        connection.TLS = security == TSmtpSinkSecurity::StartTls;
        EXPECT_TRUE(Send(connection));
        EXPECT_EQ(sink.Received(), 0);
    }
}

TEST_F(SecureEmailSenderTest, ValidationJudgesTheCertificateAndOffAcceptsAll)
{
    // The two TestAuthority rows with validation on differ in nothing but the CA file, which shows
    // that the variable is what brings the trust. The self-signed and other-host rows name the CA
    // file as well, so their refusal does not come from a missing authority.
    struct TCase {
        const char *Name;
        TSmtpSinkCertificate Certificate;
        bool Validate;
        bool TrustTestAuthority;
        bool ExpectSent;
    } cases[] = {
        {"self-signed refused", TSmtpSinkCertificate::SelfSigned, true, true, false},
        {"another host's refused", TSmtpSinkCertificate::OtherHost, true, true, false},
        {"trusted authority accepted", TSmtpSinkCertificate::TestAuthority, true, true, true},
        {"untrusted authority refused", TSmtpSinkCertificate::TestAuthority, true, false, false},
        {"off: self-signed accepted", TSmtpSinkCertificate::SelfSigned, false, false, true},
        {"off: another host's accepted", TSmtpSinkCertificate::OtherHost, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink({.Security = TSmtpSinkSecurity::ImplicitTls, .Certificate = c.Certificate});
        // The variable outlives an iteration, so each case sets or clears it before Send creates
        // the sender.
        if (c.TrustTestAuthority)
            ::setenv("VELTO_SMTP_CA_FILE", sink.CaFile().c_str(), 1);
        else
            ::unsetenv("VELTO_SMTP_CA_FILE");
        TSmtpConnection connection = Connection(sink);
        connection.SSL = true;
        connection.Validate = c.Validate;
        EXPECT_EQ(!Send(connection).has_value(), c.ExpectSent);
        EXPECT_EQ(sink.Received(), c.ExpectSent ? 1 : 0);
    }
}

// CRAM-MD5 anywhere; PLAIN and LOGIN, which carry the password itself, only
// over TLS.
TEST_F(SecureEmailSenderTest, AuthenticationMechanisms)
{
    // Each sink offers a single mechanism, so the sender cannot fall back on another one and a
    // refusal can be put down to that mechanism.
    struct TCase {
        const char *Name;
        TSmtpSinkSecurity Security;
        std::vector<std::string> Mechanisms;
        bool ExpectSent;
    } cases[] = {
        {"CRAM-MD5 in clear", TSmtpSinkSecurity::Plain, {"CRAM-MD5"}, true},
        {"PLAIN in clear refused", TSmtpSinkSecurity::Plain, {"PLAIN"}, false},
        {"LOGIN in clear refused", TSmtpSinkSecurity::Plain, {"LOGIN"}, false},
        {"PLAIN over TLS", TSmtpSinkSecurity::StartTls, {"PLAIN"}, true},
        {"LOGIN over TLS", TSmtpSinkSecurity::StartTls, {"LOGIN"}, true},
        {"CRAM-MD5 over TLS", TSmtpSinkSecurity::StartTls, {"CRAM-MD5"}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink({.Security = c.Security, .User = User, .Password = Password, .Mechanisms = c.Mechanisms});
        TSmtpConnection connection = LoggingIn(Connection(sink));
        connection.SSL = connection.TLS = c.Security == TSmtpSinkSecurity::StartTls;
        EXPECT_EQ(!Send(connection).has_value(), c.ExpectSent);
        const auto messages = sink.Messages();
        ASSERT_EQ(messages.size(), c.ExpectSent ? 1u : 0u);
        if (c.ExpectSent) {
            EXPECT_EQ(messages[0].AuthUser, User);
        }
        // AUTH may be readable in one row alone, CRAM-MD5 in clear. Over TLS it is hidden by the
        // encryption, and for PLAIN and LOGIN in clear its absence shows that the sender gave up
        // before starting the login.
        for (const auto &session : sink.Sessions())
            EXPECT_EQ(session.Clear.find("AUTH " + c.Mechanisms[0]) != std::string::npos,
                      c.ExpectSent && c.Security == TSmtpSinkSecurity::Plain);
    }
}

TEST_F(SecureEmailSenderTest, RefusalsGiveTheServersReply)
{
    // Expect is searched for within the error, so the sender may put words around the server's
    // reply. An empty WrongPassword means that the right one is used and the refusal comes from
    // Mode.
    struct TCase {
        const char *Name;
        TSmtpSinkMode Mode;
        std::string WrongPassword;
        const char *Expect;
    } cases[] = {
        {"wrong password", {}, "wrong", "535"},
        {"sink refusing every login", {.RefuseAuth = true}, "", "535 5.7.8 Authentication credentials invalid"},
        {"recipient refused", {.RcptReply = 550}, "", "550 5.1.1 Mailbox unavailable"},
        {"recipient deferred", {.RcptReply = 451}, "", "451 4.3.0 Try again later"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // CRAM-MD5 is offered because these connections use no TLS, where the sender would refuse
        // PLAIN or LOGIN by itself and the server's reply would not be seen.
        TSmtpSink sink({.User = User, .Password = Password, .Mechanisms = {"CRAM-MD5"}});
        sink.SetMode(c.Mode);
        const auto error =
            Send(LoggingIn(Connection(sink), c.WrongPassword.empty() ? Password : c.WrongPassword));
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.Expect), std::string::npos) << *error;
        EXPECT_EQ(sink.Received(), 0);
    }
}

TEST_F(SecureEmailSenderTest, UnresponsivePeersFailWithinTheTimeOut)
{
    struct TCase {
        const char *Name;
        TSmtpSinkMode Mode;
    } cases[] = {
        {"never greets", {.Silent = true}},
        {"holds the reply to the message", {.Hold = true}},
        {"closes at once", {.Close = true}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink;
        sink.SetMode(c.Mode);
        TSmtpConnection connection = Connection(sink);
        connection.ConnectTimeout = 1s;
        connection.SendTimeout = 2s;
        // A steady clock, so that an adjustment of the system time during the wait cannot change
        // the measured span. The longest case, the held reply, may take 2 s for the send and 2 s
        // for QUIT, which leaves 1 s of slack below the limit of 5 s.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(Send(connection));
        // A held reply costs the send time-out, the QUIT after it at most as long again.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        // Called after the time has been taken and before the sink is destroyed, so the hold ends
        // within its own case.
        sink.Release();
    }
}

// Neither the AUTH exchange nor the credentials reach the transcript or
// the detailed log; every line in each direction does, each entry ending
// with a line feed and a carriage return.
TEST_F(SecureEmailSenderTest, TranscriptAndLogKeepNoCredentials)
{
    for (const std::string mechanism : {"PLAIN", "LOGIN", "CRAM-MD5"}) {
        SCOPED_TRACE(mechanism);
        // Starts each mechanism without the previous one's log, whose lines could otherwise
        // satisfy the searches below. On the first pass there is no file, and remove then does
        // nothing.
        fs::remove(FFolder / "CvEmailDispatcher.log");
        TSmtpSink sink({.Security = TSmtpSinkSecurity::StartTls, .User = User, .Password = Password,
                        .Mechanisms = {mechanism}});
        TSmtpConnection connection = LoggingIn(Connection(sink));
        connection.SSL = connection.TLS = true;
        connection.DetailedLog = true;
        ASSERT_EQ(Send(connection), std::nullopt);

        const std::string transcript = ReadFile(Transcript());
        const std::string log = LogText();
        const std::string plain = std::string(1, '\0') + User + std::string(1, '\0') + Password;
        // The two AUTH texts match the differing prefixes of the transcript and the detailed log,
        // and 334 is the reply code with which a server asks for the next step of a login.
        for (const std::string &secret : {Password, std::string(">]AUTH"), std::string("Sent:AUTH"), std::string("334 "),
                                          std::string("bWFpbGVy") /* the user name in Base64 */}) {
            EXPECT_EQ(transcript.find(secret), std::string::npos) << secret;
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        }

        // One entry is a time stamp, a direction and text without line breaks, then LF and CR in
        // that order. Excluding both characters from the text keeps one match from running across
        // several entries.
        static const std::regex entry(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\]\[(<<<|>>>)\][^\n\r]*\n\r)");
        std::string rest = transcript;
        int entries = 0;
        // match_continuous ties each match to the start of what is left, so nothing between
        // entries is skipped. The loop stops at the first text that is not an entry, and the check
        // after it shows that text.
        for (std::smatch match; std::regex_search(rest, match, entry, std::regex_constants::match_continuous);
             rest = match.suffix())
            ++entries;
        EXPECT_EQ(rest, "") << "not an entry: " << rest.substr(0, 200);
        // An empty transcript would also leave nothing over, so the count is what proves that
        // entries were written.
        EXPECT_GE(entries, 10);
        // The 235 reply is expected although the AUTH exchange is left out: the outcome of a login
        // is kept, its contents are not.
        for (const char *line : {"[<<<]220 ", "[>>>]EHLO", "[>>>]STARTTLS", "[<<<]235 2.7.0 Authentication successful",
                                 "[>>>]MAIL FROM:<velto@example.com>", "[>>>]RCPT TO:<ops@example.com>",
                                 "[>>>]DATA", "[<<<]250 2.0.0 Message accepted", "[>>>]QUIT"})
            EXPECT_NE(transcript.find(line), std::string::npos) << line;

        for (const char *line : {"[TSecureEmailSender]SendEmail:Alarm at site 7", "[TSecureEmailSender]-Open:",
                                 "[TSecureEmailSender]-Login:", "[TSecureEmailSender]-Send:",
                                 "[TSecureEmailSender]-Close:", "[TSecureEmailSender]SMTPSent:MAIL FROM:",
                                 "[TSecureEmailSender]SMTPReceived:250 2.0.0 Message accepted"})
            EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(SecureEmailSenderTest, WithoutDetailedLogTheSenderWritesNoLine)
{
    TSmtpSink sink;
    ASSERT_EQ(Send(Connection(sink)), std::nullopt);
    // StartLogging and StopLogging ran in Send all the same, so this also shows that the
    // transcript does not pass through the detailed log.
    EXPECT_FALSE(fs::exists(FFolder / "CvEmailDispatcher.log"));
}

TEST_F(SecureEmailSenderTest, TheMessagesShapeAtTheSink)
{
    std::string binary;
    // Gives 769 bytes: all 256 byte values three times, then one zero byte. Line breaks and zeros
    // must survive, and as 769 leaves a remainder of 1 when divided by 3, the Base64 ends in two
    // padding characters.
    for (int i = 0; i < 3 * 256 + 1; ++i)
        binary += static_cast<char>(i % 256);
    const fs::path first = FFolder / "readings.bin";
    const fs::path second = FFolder / "Übersicht report.csv";
    // The temporary stream is closed at the end of the statement, so the data is on disk before
    // the send reads it.
    std::ofstream(first, std::ios::binary) << binary;
    std::ofstream(second, std::ios::binary) << "a,b\r\n1,2\r\n";
    // Its 71 bytes of UTF-8 take 96 Base64 characters, more than the 75 that RFC 2047 allows for
    // an encoded word, so a split has to rejoin without losing or adding a character.
    const std::string subject = "Störung an Anlage 7 — Batterie Übertemperatur, bitte sofort prüfen";

    TSmtpSink sink;
    ASSERT_EQ(Send(Connection(sink), {first.string(), second.string()}, subject, {"a@example.com", "b@example.org"},
                   "Velto Überwachung"),
              std::nullopt);
    const auto messages = sink.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The envelope is checked apart from the headers, because delivery follows MAIL FROM and RCPT
    // TO while the reader sees From and To.
    EXPECT_EQ(messages[0].MailFrom, "velto@example.com");
    EXPECT_EQ(messages[0].RcptTos, (std::vector<std::string>{"a@example.com", "b@example.org"}));

    const TMimePart message = SplitMimePart(messages[0].Raw);
    EXPECT_EQ(DecodeWords(message.Header("From")), "Velto Überwachung <velto@example.com>");
    EXPECT_EQ(message.Header("To"), "a@example.com, b@example.org");
    // Looks at the raw header first, since DecodeWords would pass an unencoded subject through and
    // the next check would succeed anyway.
    EXPECT_NE(message.Header("Subject").find("=?UTF-8?B?"), std::string::npos);
    EXPECT_EQ(DecodeWords(message.Header("Subject")), subject);
    // rfind from position 0 tests for a prefix; the boundary that follows is left open.
    EXPECT_EQ(message.Header("Content-Type").rfind("multipart/mixed", 0), 0u);

    const auto parts = MimeSubParts(message);
    // The text comes first, then the attachments in the order they were given. The count must hold
    // before the parts are indexed.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Header("Content-Type"), "text/html; charset=UTF-8");
    // Each body line gets its own CR LF, the last one too.
    EXPECT_EQ(Base64Decode(parts[0].Body), "<p>Line one</p>\r\n<p>Zwei: ü</p>\r\n");
    const struct {
        // Refers into parts, which has to stay unchanged while this table is in use.
        const TMimePart &Part;
        std::string Name;
        std::string Data;
    } attachments[] = {{parts[1], "readings.bin", binary}, {parts[2], "Übersicht report.csv", "a,b\r\n1,2\r\n"}};
    for (const auto &a : attachments) {
        SCOPED_TRACE(a.Name);
        // The names are compared without DecodeWords, so "Übersicht" is expected as plain UTF-8
        // and not as an encoded word.
        EXPECT_EQ(a.Part.Header("Content-Type"), "application/octet-stream; name=\"" + a.Name + "\"");
        EXPECT_EQ(a.Part.Header("Content-Disposition"), "attachment; filename=\"" + a.Name + "\"");
        EXPECT_EQ(a.Part.Header("Content-Transfer-Encoding"), "base64");
        EXPECT_EQ(Base64Decode(a.Part.Body), a.Data);
    }
}

// No header line is made from a value holding a line break: display texts
// lose theirs, addresses holding one are refused before any connection.
TEST_F(SecureEmailSenderTest, LineBreaksNeverMakeHeaderLines)
{
    {
        TSmtpSink sink;
        ASSERT_EQ(Send(Connection(sink), {}, "Alarm\r\nBcc: spy@example.net", {"ops@example.com"},
                       "Velto\nX-Injected: yes"),
                  std::nullopt);
        const auto messages = sink.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const TMimePart message = SplitMimePart(messages[0].Raw);
        EXPECT_EQ(message.Header("Bcc"), "");
        EXPECT_EQ(message.Header("X-Injected"), "");
        // CR and LF each become one space, hence the two spaces after "Alarm". The words of the
        // would-be header remain as harmless text in the subject.
        EXPECT_EQ(message.Header("Subject"), "Alarm  Bcc: spy@example.net");
        EXPECT_EQ(messages[0].RcptTos, std::vector<std::string>{"ops@example.com"});
    }
    // Addresses are refused rather than changed, because a repaired address could name another
    // mailbox. An empty recipient in the list counts as unusable too.
    const struct {
        const char *Name;
        std::string Sender;
        std::string Recipient;
    } refused[] = {
        {"recipient with CR LF", "velto@example.com", "ops@example.com\r\nRCPT TO:<spy@example.net>"},
        {"recipient with LF", "velto@example.com", "ops@example.com\nBcc: spy@example.net"},
        {"sender with CR LF", "velto@example.com\r\nBcc: spy@example.net", "ops@example.com"},
        {"empty recipient", "velto@example.com", ""},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Name);
        TSmtpSink sink;
        EXPECT_TRUE(Send(Connection(sink), {}, "Alarm", {c.Recipient}, "Velto", c.Sender));
        // Counting connections, not messages, shows that the check comes before the sender
        // contacts the server.
        EXPECT_EQ(sink.Connections(), 0);
    }
}

TEST_F(SecureEmailSenderTest, AnAttachmentThatCannotBeOpenedFailsTheSend)
{
    const fs::path readable = FFolder / "ok.txt";
    std::ofstream(readable) << "fine";
    const fs::path locked = FFolder / "locked.txt";
    std::ofstream(locked) << "secret";
    // TearDown can still remove this file, as deleting needs rights on the folder and not on the
    // file.
    fs::permissions(locked, fs::perms::none);
    const bool root = ::geteuid() == 0;  // root opens any file
    // Permissions do not stop root, so under root a second missing file takes the place of the
    // locked one.
    for (const fs::path &bad : {FFolder / "missing.txt", root ? FFolder / "missing2.txt" : locked}) {
        SCOPED_TRACE(bad.string());
        TSmtpSink sink;
        // The readable file comes first, so the failure occurs with one attachment already
        // accepted and still no message may arrive.
        const auto error = Send(Connection(sink), {readable.string(), bad.string()});
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(bad.string()), std::string::npos) << *error;
        EXPECT_EQ(sink.Received(), 0);
    }
}

TEST_F(SecureEmailSenderTest, NoRecipientFails)
{
    TSmtpSink sink;
    // An empty list, unlike the list holding an empty address in the line break test.
    const auto error = Send(Connection(sink), {}, "Alarm", {});
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "No recipient");
    EXPECT_EQ(sink.Connections(), 0);
}

} // namespace
