/*
 * Runs the length-prefixed text functions over an in-memory pair and checks both the single writes
 * of the sender and what the receiver makes of them. PutDataP sends eight hexadecimal digits and
 * then the text in pieces; GetDataP reads the digits, holds them against the caller's cap and then
 * reads the text. A length without a usable value gives empty text, while a cap exceeded, a closed
 * connection or a time-out raises.
 */
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvProtocolErrors.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace protocol;

namespace {

using Writes = std::vector<std::string>;

class FramingTest : public testing::Test {
protected:
    std::unique_ptr<TCvMemoryTransport> FLocal;
    std::unique_ptr<TCvMemoryTransport> FPeer;

    void SetUp() override { std::tie(FLocal, FPeer) = TCvMemoryTransport::CreatePair(); }
};

TEST_F(FramingTest, TextGoesOutAsLengthThenPiecesOfAtMost1024Bytes)
{
    const std::string k1024(1024, 'k'), k1025(1025, 'k'), k2048(2048, 'k');
    const struct {
        std::string text;
        Writes writes;
    } cases[] = {
        {"", {"00000000"}},
        {"abc", {"00000003", "abc"}},
        {std::string(26, 'z'), {"0000001A", std::string(26, 'z')}},
        {k1024, {"00000400", k1024}},
        {k1025, {"00000401", k1024, "k"}},
        {k2048, {"00000800", k1024, k1024}},
    };
    for (const auto &c : cases) {
        FLocal->ClearWrites();
        PutDataP(*FLocal, c.text);
        EXPECT_EQ(FLocal->Writes(), c.writes) << c.text.size();
        EXPECT_EQ(GetDataP(*FPeer, CvMaxNotificationText), c.text);
        EXPECT_EQ(FPeer->Pending(), 0u);
    }
}

TEST_F(FramingTest, TextIsWrittenInTheEightBitCodePageAndReadAsAscii)
{
    // The 11 UTF-8 bytes become 8 on the wire: ü shrinks from 2 bytes to one and € from 3 to one.
    // The length counts the bytes after the conversion.
    PutDataP(*FLocal, "M\xC3\xBCller \xE2\x82\xAC"); // "Müller €" in UTF-8
    EXPECT_EQ(FLocal->Writes(), (Writes{"00000008", "M\xFCller \x80"}));
    // A byte above 127 arrives as "?", one for each byte.
    EXPECT_EQ(GetDataP(*FPeer, CvMaxLoginText), "M?ller ?");

    FLocal->Write("00000004\x01\x7F\xFF\x80");
    EXPECT_EQ(GetDataP(*FPeer, CvMaxLoginText), "\x01\x7F??");
}

TEST_F(FramingTest, LengthThatIsNoPositiveNumberGivesTheEmptyTextAndConsumesEightBytes)
{
    // FFFFFFFF and 80000000 are negative as signed 32-bit numbers, so they end as empty text and
    // not as a text over the cap. The three bytes left show that the digits were taken and nothing
    // else.
    for (const char *field : {"0000000G", "00000000", "FFFFFFFF", "80000000", " 0000001", "-0000001", "$0000001"}) {
        FLocal->Write(std::string(field) + "abc");
        EXPECT_EQ(GetDataP(*FPeer, CvMaxLoginText), "") << field;
        EXPECT_EQ(FPeer->Pending(), 3u) << field;
        // Clears the wire, or the next field would be read starting with abc.
        char rest[3];
        FPeer->Read(rest, 3);
    }
    // Lower-case digits are a number too.
    FLocal->Write("0000000a0123456789");
    EXPECT_EQ(GetDataP(*FPeer, CvMaxLoginText), "0123456789");
}

TEST_F(FramingTest, TextLongerThanTheCapFailsBeforeItsBytesAreRead)
{
    TLogCapture log;
    PutDataP(*FLocal, std::string(1024, 'a'));
    EXPECT_EQ(GetDataP(*FPeer, 1024), std::string(1024, 'a'));

    PutDataP(*FLocal, std::string(1025, 'a'));
    EXPECT_THROW(GetDataP(*FPeer, 1024), ECvProtocolError);
    EXPECT_EQ(FPeer->Pending(), 1025u);
    const auto lines = log.Containing("GetDataP for data:00000401 from remote host:memory exception:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Message.find(" class:ECvProtocolError"), std::string::npos);
    EXPECT_EQ(lines[0].Level, kltNormal);
}

TEST_F(FramingTest, ReadFailureIsLoggedWithTheLengthReadSoFarAndRaised)
{
    TLogCapture log;
    FLocal->Write("00000005ab");
    FLocal->Close();
    EXPECT_THROW(GetDataP(*FPeer, CvMaxLoginText), ECvConnectionClosed);
    EXPECT_EQ(log.Containing("GetDataP for data:00000005 from remote host:memory exception:Connection closed "
                             "gracefully. class:ECvConnectionClosed")
                  .size(),
              1u);

    // Here the connection ends within the length itself, so the log line shows no digits, although
    // four arrived.
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    local->Write("0000");
    local->Close();
    EXPECT_THROW(GetDataP(*peer, CvMaxLoginText), ECvConnectionClosed);
    EXPECT_EQ(log.Containing("GetDataP for data: from remote host:memory").size(), 1u);
}

TEST_F(FramingTest, ReadTimeOutIsRaised)
{
    FPeer->SetReadTimeout(std::chrono::milliseconds(10));
    EXPECT_THROW(GetDataP(*FPeer, CvMaxLoginText), ECvReadTimeout);
}

TEST_F(FramingTest, WriteFailureRaisesFromPutDataPAndClosesForPutData)
{
    // A byte is left waiting on purpose: whether it can still be read afterwards tells if the near
    // end was closed. PutDataP leaves that end open, PutData reports false and closes it.
    FPeer->Write("x");
    FPeer->Close();
    EXPECT_THROW(PutDataP(*FLocal, "abc"), ECvConnectionClosed);
    // What the peer wrote before it closed is still there ...
    char byte;
    FLocal->Read(&byte, 1);

    auto [local, peer] = TCvMemoryTransport::CreatePair();
    peer->Write("z");
    peer->Close();
    EXPECT_FALSE(PutData(*local, "abc"));
    // ... but PutData closed its own end, which then reads nothing.
    EXPECT_THROW(local->Read(&byte, 1), ECvConnectionClosed);

    auto [good, other] = TCvMemoryTransport::CreatePair();
    EXPECT_TRUE(PutData(*good, "abc"));
    EXPECT_EQ(GetDataP(*other, CvMaxLoginText), "abc");
}

TEST_F(FramingTest, PutStringWritesTheBytesWithoutLength)
{
    PutString(*FLocal, "*");
    // The bytes 0xE9 pass as they are, with no conversion, and are still cut at 1024, so 1025
    // bytes make two writes.
    PutString(*FLocal, std::string(1025, '\xE9'));
    EXPECT_EQ(FLocal->Writes(), (Writes{"*", std::string(1024, '\xE9'), "\xE9"}));
}

TEST(CvHex8, EightUpperCaseDigitsBothWays)
{
    EXPECT_EQ(CvHex8(0), "00000000");
    EXPECT_EQ(CvHex8(26), "0000001A");
    EXPECT_EQ(CvHex8(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(CvParseHex8("0000001A"), 26u);
    EXPECT_EQ(CvParseHex8("0000001a"), 26u);
    // The parser takes the full unsigned range; it is GetDataP that turns the same digits into
    // empty text.
    EXPECT_EQ(CvParseHex8("FFFFFFFF"), 0xFFFFFFFFu);
    // Exactly eight digits are needed, so signs, blanks and shorter or longer fields give no
    // value.
    for (const char *bad : {"", "1A", "000000001", "0000001G", "+0000001", "0000 001"})
        EXPECT_FALSE(CvParseHex8(bad)) << bad;
}

} // namespace
