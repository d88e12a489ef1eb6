/*
 * Tests the simulator over TCP, TLS and a pseudo-terminal by exchanging Modbus ASCII frames with
 * it as raw text. Registers, custom replies and scripts are set through the simulator object,
 * while requests go over a separate connection, and both views are compared. Frames on one
 * connection are answered in order, and several tests rest on this: a request sent right after a
 * silent one shows that the silent one got no answer. Waiting for an exact number of bytes keeps
 * the tests quick, and a surplus byte shows up in the next comparison.
 */
#include "testing/tests/R3300SimulatorLine.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The exchanges share one connection and one register store, so their order matters: the read of
// 0x0020 returns what the write before it stored. In the first request the bytes F7, 03, 14, 00,
// 00 and 03 add up to 0x111, and the low byte 0x11 negated gives the LRC EF.
TEST(R3300SimulatorTest, ServesRegistersAndTheControllersOwnFunctions)
{
    TR3300Simulator simulator;
    simulator.SetHoldingRegisters(247, 0x1400, {1, 2, 0xABCD});
    simulator.SetInputRegisters(1, 10, {7});
    simulator.CustomReply(5, {0x01, 0xAB});
    TLine line(ConnectTcp(simulator.Port()));

    const struct {
        const char *Request;
        const char *Reply;
    } exchanges[] = {
        {":F70314000003EF\r\n", ":F7030600010002ABCD85\r\n"},
        {":0104000A0002EF\r\n", ":01040400070000F0\r\n"},                   // unset registers read 0
        {":0106000A1234A9\r\n", ":0106000A1234A9\r\n"},                     // echo
        {":011000200002040001FFFFCA\r\n", ":011000200002CD\r\n"},           // start and count
        {":010300200002DA\r\n", ":0103040001FFFFF9\r\n"},                   // what 16 wrote
        {":05530201A5\r\n", ":055301ABFC\r\n"},                             // the slave's custom reply
        {":06530201A4\r\n", ":0653A7\r\n"},                                 // none set
        {":F71100F8\r\n", ":F7910177\r\n"},                                 // illegal function
        {":F70314000000F2\r\n", ":F7830383\r\n"},                           // no registers: illegal value
        {":f70314000003ef\r\n", ":F7030600010002ABCD85\r\n"},               // lower-case hex
    };
    for (const auto &exchange : exchanges) {
        SCOPED_TRACE(exchange.Request);
        line.Send(exchange.Request);
        // Reads just the expected length; extra bytes would stay in the socket and spoil the next
        // exchange.
        EXPECT_EQ(line.Receive(std::strlen(exchange.Reply)), exchange.Reply);
    }
    EXPECT_EQ(simulator.HoldingRegisters(1, 0x0A, 1), std::vector<std::uint16_t>{0x1234});
    // Starts one register before the written pair and ends one after it, so a write that is off by
    // one or too long would show.
    EXPECT_EQ(simulator.HoldingRegisters(1, 0x1F, 4), (std::vector<std::uint16_t>{0, 1, 0xFFFF, 0}));
    // Address 10 was written as a holding register above, yet the input register still holds 7:
    // the two banks are separate.
    EXPECT_EQ(simulator.InputRegisters(1, 10, 2), (std::vector<std::uint16_t>{7, 0}));
}

TEST(R3300SimulatorTest, ExecutesBroadcastsWithoutAnswering)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));

    // Slave number 0 addresses all slaves, so the value must turn up at slave 3 and also at 247,
    // which was sent nothing.
    line.Send(":000600100005E5\r\n");
    line.Send(":030300100001E9\r\n");
    // The first thing back answers the read, which sees the broadcast's write.
    EXPECT_EQ(line.Receive(15), ":0303020005F3\r\n");
    EXPECT_EQ(simulator.HoldingRegisters(247, 0x10, 1), std::vector<std::uint16_t>{5});
}

TEST(R3300SimulatorTest, ScriptedActionsShapeTheReply)
{
    TR3300Simulator simulator;
    simulator.SetHoldingRegisters(247, 0x1400, {0x0102});
    TLine line(ConnectTcp(simulator.Port()));

    const std::string request = ":F70314000001F1\r\n";
    const std::string reply = ":F70302010201\r\n";
    const std::string badLrc = ":F70302010202\r\n";
    const std::string notification = ":F7640102A2\r\n";
    // Asked right behind each scripted request: what comes back before its
    // reply is all the scripted request got.
    const std::string next = ":F7040000000104\r\n";
    // Both requests use slave 247, but function 4 reads the input registers, so this reply holds 0
    // and can't be mistaken for the scripted one.
    const std::string nextReply = ":F70402000003\r\n";

    struct TCase {
        const char *Name;
        TR3300Script Script;
        std::string Expected;
        // Pauses fall between pieces only: 15 characters in pieces of 4 make four pieces and three
        // pauses of 40 ms, so 120 ms. With two garbage characters in front, 17 in pieces of 3 make
        // six pieces and five pauses of 20 ms, so 100 ms.
        std::chrono::milliseconds AtLeast;
    };
    const TCase cases[] = {
        {"silence", {.Silence = true}, "", 0ms},
        {"exception", {.ExceptionCode = 6}, ":F7830680\r\n", 0ms},
        {"bad LRC", {.BadLrc = true}, badLrc, 0ms},
        {"garbage", {.Garbage = "x\xffx"}, "x\xffx" + reply, 0ms},
        {"split", {.SplitSize = 4, .SplitPauseMs = 40}, reply, 120ms},
        {"delay", {.DelayMs = 150}, reply, 150ms},
        {"notify first", {.Notify = std::vector<std::uint8_t>{0x01, 0x02}}, notification + reply, 0ms},
        {"notify instead", {.Notify = std::vector<std::uint8_t>{0x01, 0x02}, .Silence = true}, notification, 0ms},
        {"raw reply", {.ReplyRaw = ":F703"}, ":F703", 0ms},
        {"garbage split", {.Garbage = "##", .SplitSize = 3, .SplitPauseMs = 20}, "##" + reply, 100ms},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // No count is given, and the script serves one request; the one sent behind it gets a
        // plain reply.
        simulator.Script(c.Script);
        const auto start = TClock::now();
        line.Send(request);
        // Sent before anything is read, so a case with no reply needs no timeout: the plain reply
        // arrives first.
        line.Send(next);
        // The sizes add up to both replies together, which puts the scripted bytes ahead of the
        // plain ones in a single comparison.
        EXPECT_EQ(line.Receive(c.Expected.size() + nextReply.size()), c.Expected + nextReply);
        EXPECT_GE(TClock::now() - start, c.AtLeast);
    }
}

// For each request the scripts are tried in the order they were added, and the first that matches
// and still has uses left is applied alone. That is why the exception arrives without the "#" of
// the third script, which would match as well.
TEST(R3300SimulatorTest, ScriptsApplyInOrderToTheNextMatchingRequests)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));
    simulator.Script({.Count = 1, .Garbage = "!"});
    // Both filters must fit: function 4 to slave 2 and function 3 to slave 1 pass this script by
    // and leave its two uses untouched.
    simulator.Script({.Function = 3, .Slave = 2, .Count = 2, .ExceptionCode = 4});
    // A count of -1 doesn't run out; the script applies until ClearScripts.
    simulator.Script({.Count = -1, .Garbage = "#"});

    const std::string readSlave2 = Frame("020300000001");
    const std::string exception = Frame("028304");
    const std::string replySlave2 = Frame("0203020000");
    const std::string readInputSlave2 = Frame("020400000001");
    const std::string inputReplySlave2 = Frame("0204020000");
    const struct {
        std::string Request;
        std::string Reply;
    } exchanges[] = {
        {Frame("000600050001"), ""},                  // broadcasts take no script
        {Frame("F7640102"), ""},                      // nor do acknowledgements
        {readInputSlave2, "!" + inputReplySlave2},    // so the first is still there
        {readSlave2, exception},
        {readInputSlave2, "#" + inputReplySlave2},    // the second wants another function
        {Frame("010300000001"), "#" + Frame("0103020000")},  // and another slave
        {readSlave2, exception},
        {readSlave2, "#" + replySlave2},              // the second is spent
        {readSlave2, "#" + replySlave2},              // the third stays
    };
    for (const auto &exchange : exchanges) {
        SCOPED_TRACE(exchange.Request);
        line.Send(exchange.Request);
        // Nothing is read where no reply is due. An unexpected one would come ahead of the next
        // reply and fail that comparison.
        if (!exchange.Reply.empty()) {
            EXPECT_EQ(line.Receive(exchange.Reply.size()), exchange.Reply);
        }
    }
    simulator.ClearScripts();
    line.Send(readSlave2);
    // With the lasting script gone, the reply has no "#" in front.
    EXPECT_EQ(line.Receive(replySlave2.size()), replySlave2);
}

TEST(R3300SimulatorTest, LogsEveryFrameAndIgnoresBadOnes)
{
    TR3300Simulator simulator;
    TLine line(ConnectTcp(simulator.Port()));
    const std::string read = ":F70314000001F1\r\n";
    const std::string reply = ":F70302000004\r\n";

    // The text before the colon is dropped: the logged frame starts at ":".
    line.Send("noise" + read);
    line.Send(":F70314000002F1\r\n");  // wrong LRC
    line.Send(":F7ZZ\r\n");
    line.Send(Frame("F7640102"));       // an acknowledgement
    line.Send(read);
    // Two replies for five frames. The second answers the last frame, so by then the ones before
    // it have been handled and the log can be read without a pause.
    EXPECT_EQ(line.Receive(2 * reply.size()), reply + reply);

    const std::vector<TR3300Request> requests = simulator.Requests();
    // Has to stop the test on a mismatch, because the loop below uses the log's size to index the
    // five expected entries.
    ASSERT_EQ(requests.size(), 5U);
    // A frame with a wrong LRC is still split into its fields, but one that isn't hex has -1 for
    // slave and function and no data. Raw keeps the CR LF in each case.
    const struct {
        int Slave;
        int Function;
        std::vector<std::uint8_t> Data;
        std::string Raw;
        bool LrcGood;
    } expected[] = {
        {247, 3, {0x14, 0x00, 0x00, 0x01}, read, true},
        {247, 3, {0x14, 0x00, 0x00, 0x02}, ":F70314000002F1\r\n", false},
        {-1, -1, {}, ":F7ZZ\r\n", false},
        {247, 100, {0x01, 0x02}, Frame("F7640102"), true},
        {247, 3, {0x14, 0x00, 0x00, 0x01}, read, true},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].Slave, expected[i].Slave);
        EXPECT_EQ(requests[i].Function, expected[i].Function);
        EXPECT_EQ(requests[i].Data, expected[i].Data);
        EXPECT_EQ(requests[i].Raw, expected[i].Raw);
        EXPECT_EQ(requests[i].LrcGood, expected[i].LrcGood);
        EXPECT_GT(requests[i].TimeMs, 0);
        if (i > 0) {
            // Times may be equal, since two frames can arrive within one millisecond.
            EXPECT_GE(requests[i].TimeMs, requests[i - 1].TimeMs);
        }
    }
    simulator.ClearRequests();
    EXPECT_TRUE(simulator.Requests().empty());
}

TEST(R3300SimulatorTest, ServesClientsAtOnceUntilTheyAreDisconnected)
{
    // Held by pointer so that the test can destroy the simulator midway and then try its port.
    auto simulator = std::make_unique<TR3300Simulator>();
    const int port = simulator->Port();
    const std::string read = ":F70314000001F1\r\n";
    const std::string reply = ":F70302000004\r\n";
    TLine first(ConnectTcp(port));
    TLine second(ConnectTcp(port));
    first.Send(read);
    second.Send(read);
    // Read in the opposite order to the requests: neither client has to wait for the other to be
    // served.
    EXPECT_EQ(second.Receive(reply.size()), reply);
    EXPECT_EQ(first.Receive(reply.size()), reply);
    // Counts the connections accepted so far, not those still open: it reaches 3 below, after the
    // first two were closed.
    EXPECT_EQ(simulator->Connections(), 2);

    const std::string text = Frame("F7640102");
    simulator->SendRaw(text);
    EXPECT_EQ(first.Receive(text.size()), text);
    EXPECT_EQ(second.Receive(text.size()), text);

    // The script goes to whichever client asks next, so the second must not send until the first
    // has been seen to close.
    simulator->Script({.Close = true});
    first.Send(read);
    EXPECT_TRUE(first.Closes());
    second.Send(read);
    EXPECT_EQ(second.Receive(reply.size()), reply);

    simulator->Disconnect();
    // Needs an end of stream with no byte before it, so a stray reply would fail here too.
    EXPECT_TRUE(second.Closes());
    TLine third(ConnectTcp(port));
    third.Send(read);
    EXPECT_EQ(third.Receive(reply.size()), reply);
    EXPECT_EQ(simulator->Connections(), 3);

    simulator.reset();
    // ConnectTcp gives -1 when the connection is refused, which shows that nothing listens on the
    // port any more.
    EXPECT_EQ(ConnectTcp(port), -1) << "the simulator outlived its fixture";
}

TEST(R3300SimulatorTest, ServesTlsWithACertificateThatValidates)
{
    TTempFolder folder;
    const TTestCertificateAuthority authority(folder.Path());
    const TTestCertificateFiles server =
        authority.IssueServerCertificate("r3300", {.HostNames = {"localhost"}, .IPAddresses = {"127.0.0.1"}});
    TR3300Simulator simulator({.Transport = TR3300SimulatorTransport::Tls,
                               .CertificateFile = server.Certificate.string(),
                               .KeyFile = server.Key.string()});
    simulator.SetHoldingRegisters(247, 0x1400, {0x0102});

    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    // The test's own authority is loaded as the trust root; without it, verification of the
    // server's certificate would fail.
    ASSERT_EQ(SSL_CTX_load_verify_locations(context.get(), authority.Files().Certificate.c_str(), nullptr), 1);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), &SSL_free);
    // Peer verification alone checks the chain; this adds the check of the host name.
    ASSERT_EQ(SSL_set1_host(ssl.get(), "localhost"), 1);
    const int fd = ConnectTcp(simulator.Port());
    ASSERT_GE(fd, 0);
    // OpenSSL doesn't take over a descriptor set this way, so freeing the SSL object leaves it
    // open and the test closes it at the end.
    SSL_set_fd(ssl.get(), fd);
    const int handshake = SSL_connect(ssl.get());
    EXPECT_EQ(handshake, 1) << ERR_error_string(ERR_get_error(), nullptr) << " "
                            << X509_verify_cert_error_string(SSL_get_verify_result(ssl.get()));
    // A failed handshake is reported above, and skipping the exchange still lets the test reach
    // the close below.
    if (handshake == 1) {
        const std::string request = ":F70314000001F1\r\n";
        const std::string reply = ":F70302010201\r\n";
        ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
        std::string received;
        char buffer[64];
        int n;
        // One SSL_read may return part of the reply, so reading goes on until the length is
        // reached or the connection ends or fails.
        while (received.size() < reply.size() && (n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(received, reply);
        EXPECT_EQ(simulator.Connections(), 1);
        SSL_shutdown(ssl.get());
    }
    ::close(fd);
}

TEST(R3300SimulatorTest, ServesASerialLineOnAPseudoTerminal)
{
    TR3300Simulator simulator({.Transport = TR3300SimulatorTransport::Serial});
    EXPECT_EQ(simulator.Port(), 0);
    ASSERT_FALSE(simulator.SerialDevice().empty());
    simulator.SetHoldingRegisters(247, 0x1400, {0x0102});

    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int fd = ::open(simulator.SerialDevice().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << simulator.SerialDevice() << ": " << std::strerror(errno);
    // From here on the line owns the descriptor and closes it, also when an assertion ends the
    // test early.
    TLine line(fd);
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    ::cfmakeraw(&settings);
    // Raw mode must be set before the first frame: a terminal's usual settings may echo input,
    // translate CR and LF and hold bytes back until a line ends.
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);

    line.Send(":F70314000001F1\r\n");
    EXPECT_EQ(line.Receive(15), ":F70302010201\r\n");
    // The length 2 is given because the text starts with a zero byte, at which a plain C string
    // would end. Bytes 0x00 and 0xFF show that the line passes binary data unchanged.
    const std::string text = std::string("\x00\xff", 2) + Frame("F7640102");
    simulator.SendRaw(text);
    EXPECT_EQ(line.Receive(text.size()), text);
}

TEST(R3300SimulatorTest, ReportsWhatItRefuses)
{
    // Here the constructor itself throws, and its message carries the error text that the
    // simulator wrote before ending.
    EXPECT_THAT(ErrorOf([] { TR3300Simulator simulator({.Transport = TR3300SimulatorTransport::Tls}); }),
                ::testing::AllOf(
                    ::testing::StartsWith("ER3300Simulator: The R3300 simulator ended before it was ready; its errors: "),
                    ::testing::HasSubstr("--cert and --key are needed for tls")));

    TR3300Simulator simulator;
    // Slave 0 is the broadcast number and has no registers to set, two registers from 0xFFFF would
    // run past the last address, and a script for 0 requests would have no use.
    const std::string calls[] = {
        ErrorOf([&] { simulator.SetHoldingRegisters(0, 0, {1}); }),
        ErrorOf([&] { simulator.InputRegisters(1, 0xFFFF, 2); }),
        ErrorOf([&] { simulator.Script({.Count = 0}); }),
    };
    for (const std::string &error : calls)
        EXPECT_TRUE(error.starts_with("ER3300Simulator: The R3300 simulator refused ")) << error;
}

} // namespace
