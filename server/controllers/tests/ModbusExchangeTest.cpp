/*
 * Checks how a connection carries Modbus requests to a simulated controller when replies are long,
 * damaged, late or absent. A test puts registers and a script for the next replies into
 * FSimulator, reads through FConnection with TReadHolding, and then compares the values, the
 * requests the simulator received and the state of the connection. A bad reply gets a second
 * attempt, while a socket error ends the read at once. Failures leave the connection closed, so
 * cases that follow one open and activate it again first.
 */
#include "server/controllers/tests/ModbusLinkFixture.h"

#include "KroShare/uCVLocalMessage.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <numeric>

using namespace kroshare;
using namespace server;

namespace {

// Joins two bytes, high byte first: 0x20 and 0x64 give 0x2064. The index is not checked, so both
// bytes must exist; a read request has four, the address at 0 and the count at 2.
std::uint16_t Word(const std::vector<std::uint8_t> &data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// Rising values make each register different from its neighbours, so a chunk that is missing,
// doubled or out of order changes the result.
std::vector<std::uint16_t> Sequence(int count, std::uint16_t first)
{
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), first);
    return values;
}

} // namespace

TEST_F(ModbusLink, ReadsOfMoreThanAHundredRegistersGoInChunks)
{
    Connect();
    FSimulator->SetHoldingRegisters(247, 0x2000, Sequence(250, 7));
    TReadHolding read(*FConnection, 0x2000, 250);
    read.Read();
    EXPECT_EQ(read.Values, Sequence(250, 7));

    // Address and count of each request. 250 registers become 100 at 0x2000, 100 at 0x2064 and 50
    // at 0x20C8.
    std::vector<std::pair<int, int>> chunks;
    for (const TR3300Request &frame : Received(3))
        chunks.emplace_back(Word(frame.Data, 0), Word(frame.Data, 2));
    EXPECT_EQ(chunks, (std::vector<std::pair<int, int>>{{0x2000, 100}, {0x2064, 100}, {0x20C8, 50}}));
}

// Each case spoils the first reply; the second attempt gets a good one.
TEST_F(ModbusLink, AFailedReplyIsRetried)
{
    const struct {
        const char *Name;
        TR3300Script Script;
        // How often the request goes out: twice if the first reply is thrown away, once if it is
        // usable after all. Bytes ahead of the frame are skipped and a reply in pieces is put
        // together, so neither costs an attempt.
        int Writes;
    } cases[] = {
        {"exception reply", {.ExceptionCode = 4}, 2},
        {"wrong LRC", {.BadLrc = true}, 2},
        {"another function", {.ReplyRaw = FrameText(4, {2, 0, 1})}, 2},
        {"no frame at all", {.ReplyRaw = "\r\n"}, 2},
        {"bytes before the frame", {.Garbage = "xx"}, 1},
        {"reply in pieces", {.SplitSize = 3, .SplitPauseMs = 20}, 1},
    };
    Connect();
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x1234});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FSimulator->ClearRequests();
        TR3300Script script = c.Script;
        // The table leaves the function out; set here, it ties the script to register reads.
        script.Function = 3;
        FSimulator->Script(script);
        FConnection->Open();
        FConnection->SetActive(true);
        TReadHolding read(*FConnection, 0x0100, 1);
        read.Read();
        EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x1234});
        EXPECT_EQ(Received(3).size(), static_cast<std::size_t>(c.Writes));
    }
}

// With a count of -1 each attempt gets the exception reply. When the retry fails too, the caller
// gets the error and the connection is neither active nor connected.
TEST_F(ModbusLink, AControllerThatNeverAnswersClosesTheConnection)
{
    Connect();
    FSimulator->Script({.Function = 3, .Count = -1, .ExceptionCode = 6});
    TReadHolding read(*FConnection, 0x0100, 1);
    EXPECT_EQ(ErrorOf([&] { read.Read(); }), "ECvModBHelper: Received invalid response from Battery Monitor");
    EXPECT_FALSE(FConnection->Active());
    EXPECT_FALSE(FConnection->GetConnected());

    // A silent one: the second write follows the first read's time-out and the pause.
    FSimulator->ClearScripts();
    // Drops the requests of the first half, so that the two writes counted below belong to the
    // silent controller alone.
    FSimulator->ClearRequests();
    FSimulator->Script({.Function = 3, .Count = -1, .Silence = true});
    FConnection->Open();
    FConnection->SetActive(true);
    EXPECT_EQ(ErrorOf([&] { read.Read(); }), "ECvModBHelper: Received invalid response from Battery Monitor");
    const std::vector<TR3300Request> writes = Received(3);
    ASSERT_EQ(writes.size(), 2u);
    // 3000 ms read time-out and 250 ms pause, less 20 ms of tolerance for the timing.
    EXPECT_GE(writes[1].TimeMs - writes[0].TimeMs, 3000 + 250 - 20);
    EXPECT_EQ(FConnection->FModBusTimeOuts, 2);
}

// A closed socket differs from a bad reply: the request is seen once, the error is of the
// connection's own type, and the connection is no longer active.
TEST_F(ModbusLink, ASocketErrorIsNotRetried)
{
    Connect();
    FSimulator->Script({.Function = 3, .Close = true});
    TReadHolding read(*FConnection, 0x0100, 1);
    const std::string error = ErrorOf([&] { read.Read(); });
    EXPECT_TRUE(error.starts_with("ECVConnectionError: ")) << error;
    EXPECT_EQ(Received(3).size(), 1u);
    EXPECT_FALSE(FConnection->Active());
}

TEST_F(ModbusLink, ANotificationIsPublishedAcknowledgedAndTheRequestSentAgain)
{
    // Declared ahead of the listener, whose handler writes to it by reference, so that it is
    // destroyed after the listener.
    std::vector<std::pair<std::string, std::string>> heard;
    TCVLocalMessage listener("test");
    listener.Messages().Add("MLEVENT_R3300NOTIFIED");
    listener.Messages().Add("IMLEVENT_R3300NOTIFIED");
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &name, const std::string &data) {
        heard.emplace_back(name, data);
    });

    Connect();
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0055});
    // The first request is met with a notification and no answer, so its reply can only come from
    // sending it again. That makes two requests for one read.
    FSimulator->Script({.Function = 3, .Notify = std::vector<std::uint8_t>{0x00, 0x07}, .Silence = true});
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x0055});
    EXPECT_EQ(Received(3).size(), 2u);

    const std::vector<TR3300Request> acks = Received(100);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].Data, (std::vector<std::uint8_t>{0x10, 0x00, 0xA5, 0xA5}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, "MLEVENT_R3300NOTIFIED");
    // F7 is slave 247, 64 is function 100 in hexadecimal, and 0007 is the planted data. Only the
    // start is compared, as the rest of the frame follows it.
    EXPECT_TRUE(heard[0].second.starts_with(":F7640007")) << heard[0].second;
    EXPECT_EQ(heard[1], (std::pair<std::string, std::string>{"IMLEVENT_R3300NOTIFIED", "42"}));
}

// At most 530 bytes may follow the ":" of a reply, CR LF included, and at
// most 530 may stand before it.
TEST_F(ModbusLink, OversizeFramesAndEndlessGarbageAreRefused)
{
    // A reply of 261 data bytes: ":" and 530 more.
    std::vector<std::uint8_t> data(261, 0x55);
    // A byte count of 2 and the register 0x1234; the 0x55 bytes after them are filler that the
    // read does not return. Slave, function, 261 data bytes and the LRC are 264 bytes, or 528 hex
    // digits, and CR LF makes 530.
    data[0] = 2;
    data[1] = 0x12;
    data[2] = 0x34;
    const std::string longest = FrameText(3, data);
    ASSERT_EQ(longest.size(), 1u + 530u);
    // Puts one more digit in front of CR LF, which takes the frame just past the bound.
    const std::string tooLong = longest.substr(0, longest.size() - 2) + "0\r\n";
    const struct {
        const char *Name;
        TR3300Script Script;
        bool Accepted;
    } cases[] = {
        {"longest reply", {.ReplyRaw = longest}, true},
        {"one byte longer", {.ReplyRaw = tooLong}, false},
        {"longest garbage", {.Garbage = std::string(530, 'x')}, true},
        {"one byte more garbage", {.Garbage = std::string(531, 'x')}, false},
        {"garbage without end", {.ReplyRaw = std::string(600, 'x')}, false},
    };
    Connect();
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x1234});
    TLogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FSimulator->ClearRequests();
        // The capture is shared by all cases, so lines of an earlier one would upset the count of
        // garbage lines.
        TLogCapture::Clear();
        TR3300Script script = c.Script;
        script.Function = 3;
        FSimulator->Script(script);
        FConnection->Open();
        FConnection->SetActive(true);
        TReadHolding read(*FConnection, 0x0100, 1);
        const std::string error = ErrorOf([&] { read.Read(); });
        if (c.Accepted) {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x1234});
            EXPECT_EQ(Received(3).size(), 1u) << "taken at the first attempt";
            if (!c.Script.Garbage.empty()) {
                // Garbage that is skipped is not lost: it is logged once and in full.
                const auto lines = TLogCapture::Containing(" Unexpected data received with ReadMessage method=");
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_TRUE(lines[0].Message.ends_with("method=" + c.Script.Garbage));
            }
        } else {
            EXPECT_EQ(error, "EModBSynapseConnection: Modbus maximum frame size exceeded.");
            // An oversize frame over the socket ends the read with an error and deactivates the
            // connection.
            EXPECT_FALSE(FConnection->Active());
        }
    }
}

// The serial line keeps at most as much: a frame that outgrows the bound
// while the line is cleared is dropped, and the next reply is read.
TEST_F(ModbusLink, SerialLineRefusesOversizeFrames)
{
    Connect({.Transport = TR3300SimulatorTransport::Serial});
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x1234});
    // 601 bytes without an end of line. The first attempt fails on them and the second gets the
    // good reply, hence two requests.
    FSimulator->Script({.Function = 3, .ReplyRaw = ":" + std::string(600, 'A')});
    TLogCapture log;
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x1234});
    EXPECT_EQ(Received(3).size(), 2u);
    EXPECT_EQ(TLogCapture::Containing("Unable to process buffer, Modbus maximum frame size exceeded. COM57").size(),
              1u);
}

TEST_F(ModbusLink, CustomReadsAndBroadcasts)
{
    Connect();
    FSimulator->CustomReply(247, std::vector<std::uint8_t>(18, 0x11));
    TCvModBSubFrame frame;
    frame.SetDescription("TCustom");
    std::vector<std::uint8_t> output;
    std::vector<std::uint16_t> words{0x0102, 0x0304};
    EXPECT_EQ(ErrorOf([&] {
                  // A sequence supplies its exchange in DoExecute, which Read and Write run. This
                  // one asks for 20 bytes while the simulator has 18, so the size check fails
                  // after the request was sent, and its bytes can still be looked at below.
                  struct TCustom : TCvModBSequence {
                      using TCvModBSequence::TCvModBSequence;
                      std::vector<std::uint16_t> *Words = nullptr;
                      std::vector<std::uint8_t> *Output = nullptr;
                      int Expected = 0;
                      void DoExecute() override
                      {
                          TCvModBHelper::ReadCustomMsg(SubFrame(), &Connection(), Expected, *Output, *Words, 247);
                      }
                  } custom(*FConnection, 247, "TCustom");
                  custom.Words = &words;
                  custom.Output = &output;
                  custom.Expected = 20;
                  custom.Read();
              }),
              "ECvModBHelper: Read custom message error. Data size read 18 does not match expected size 20.");
    // The words went on the wire low byte first.
    const std::vector<TR3300Request> custom = Received(83);
    ASSERT_EQ(custom.size(), 1u);
    // 0x0102 goes out as 02 01, the reverse of the order in register frames.
    EXPECT_EQ(custom[0].Data, (std::vector<std::uint8_t>{0x02, 0x01, 0x04, 0x03}));

    struct TBroadcast : TCvModBSequence {
        using TCvModBSequence::TCvModBSequence;
        bool Sent = false;
        void DoExecute() override
        {
            SubFrame().Add(0, 6, std::vector<std::uint16_t>{0x0995, 7});
            // Nothing answers a broadcast. With false as the last argument the call reports
            // success without a reply.
            Sent = Connection().ProcessSubFrame(SubFrame(), false);
        }
    } broadcast(*FConnection, 0, "TBroadcast");
    broadcast.Write();
    EXPECT_TRUE(broadcast.Sent);
    // Write came back without waiting for the controller, so the simulator may not have taken in
    // the frame yet.
    ASSERT_TRUE(WaitFor([&] { return Received(6).size() == 1; }));
    EXPECT_EQ(Received(6)[0].Slave, 0);
}

// Clients switch the socket lines while connections run.
TEST_F(ModbusLink, SocketLinesFollowTheSwitch)
{
    std::atomic<bool> logSocket{false};
    // The settings hold a pointer to the switch, not its value at connect time. That is how a
    // change reaches a connection that is already open.
    FSettings.LogSocket = &logSocket;
    Connect();
    TLogCapture log;
    TReadHolding read(*FConnection, 0x0100, 1);
    read.Read();
    EXPECT_TRUE(TLogCapture::Containing("[Socket]").empty());
    logSocket = true;
    read.Read();
    // The frame in the line is slave F7, function 03, address 0100, count 0001 and the LRC 04: the
    // bytes before it add up to FC, and FC + 04 gives 0 in eight bits.
    const std::string written = "[Socket][Monitor:42][Attempt:1]=->Write(TReadHolding)(:F7030100000104\r\n)";
    EXPECT_EQ(TLogCapture::Containing(written).size(), 1u);
    EXPECT_EQ(TLogCapture::Containing("[Socket][Monitor:42][Attempt:1]=<-Read(TReadHolding)(").size(), 1u);
}
