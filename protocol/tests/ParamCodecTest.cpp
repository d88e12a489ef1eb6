#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroUtils.h"
#include "model/uModelClasses.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvBitmap.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvProtocolErrors.h"
#include "testing/uLogCapture.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

using namespace std::string_literals;

namespace {

// A BMP file of `size` bytes: file header, a 40-byte information header,
// then pixel bytes.
std::string Bitmap(std::uint32_t size, std::uint32_t infoSize = 40, std::uint32_t pixelOffset = 54)
{
    std::string bytes = "BM";
    const auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put32(size);
    put32(0);
    put32(pixelOffset);
    put32(infoSize);
    put32(1); // width
    put32(1); // height
    bytes.resize(std::max<std::size_t>(size, bytes.size()), '\x7F');
    return bytes;
}

std::unique_ptr<TCvUser> User(int id, const std::string &name)
{
    auto user = TCvUser::Create();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetEMail("ops@example.com");
    user->SetAccessLevel(3);
    user->SetAutoEmail(true);
    user->EndUpdate();
    return user;
}

class ParamCodecTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    }
    // The uncompressed packet the writer sent.
    std::string SentPacket()
    {
        std::string packet;
        FPeerWire.ReceivePacketExUnZip(packet);
        return packet;
    }
    // A pass writer filled by `fill` and committed; answers its packet.
    std::string Written(const std::function<void(TCvParamWIndyCompression &)> &fill)
    {
        TCvParamWIndyCompression writer(FWire, true);
        fill(writer);
        writer.Commit();
        return SentPacket();
    }

    std::pair<std::unique_ptr<TCvMemoryTransport>, std::unique_ptr<TCvMemoryTransport>> FPair =
        TCvMemoryTransport::CreatePair();
    TCvMemoryTransport &FLocal = *FPair.first;
    TCvMemoryTransport &FPeer = *FPair.second;
    TIndyCompression FWire{FLocal};
    TIndyCompression FPeerWire{FPeer};
};

TEST_F(ParamCodecTest, WriterLaysParametersOutByteForByte)
{
    TIntegerList sevenNine;
    sevenNine.Add(7);
    sevenNine.Add(9);
    const struct {
        const char *name;
        std::function<void(TCvParamWIndyCompression &)> fill;
        std::string packet;
    } cases[] = {
        {"nothing", [](auto &) {}, "Y00000000"},
        {"integer", [](auto &w) { w.AddInteger(-42); }, "Y\x01\x03-4200000001"s},
        {"integer extremes", [](auto &w) { w.AddInteger(INT32_MIN); w.AddInteger(0); },
         "Y\x01\x0B-2147483648\x01\x01" "000000002"s},
        {"boolean", [](auto &w) { w.AddBoolean(true); w.AddBoolean(false); }, "Y\x05Y\x05N00000002"s},
        {"integer list", [&](auto &w) { w.AddIntegers(sevenNine); },
         "Y\x06\x01\x01" "2\x01\x01" "7\x01\x01" "900000004"s},
        {"empty integer list", [](auto &w) { w.AddIntegers(TIntegerList()); }, "Y\x06\x01\x01" "000000002"s},
        {"boolean list", [](auto &w) { w.AddBooleans({true, false}); }, "Y\x09\x01\x01" "2\x05Y\x05N00000004"s},
        {"date-time", [](auto &w) { w.AddDateTime(EncodeDateTime(2021, 3, 5, 14, 7, 9, 45)); },
         "Y\x04\x11" "2021030514070904500000001"s},
        {"no date", [](auto &w) { w.AddDateTime(TDateTime(0)); }, "Y\x04\x11" "1899123000000000000000001"s},
        {"double", [](auto &w) { w.AddDouble(0.1); }, "Y\x02\x03" "0.100000001"s},
        {"scientific double", [](auto &w) { w.AddDouble(-1e-7); }, "Y\x02\x05-1E-700000001"s},
        {"currency", [](auto &w) { w.AddCurrency(123456); }, "Y\x03\x07" "12.345600000001"s},
        {"largest double", [](auto &w) { w.AddDouble(DBL_MAX); }, "Y\x02\x16" "1.7976931348623157E30800000001"s},
        {"double of 17 digits", [](auto &w) { w.AddDouble(0.1 + 0.2); }, "Y\x02\x13" "0.3000000000000000400000001"s},
        {"smallest currency", [](auto &w) { w.AddCurrency(INT64_MIN); }, "Y\x03\x15-922337203685477.580800000001"s},
        {"currency of whole units", [](auto &w) { w.AddCurrency(-50000); }, "Y\x03\x02-500000001"s},
        {"empty text", [](auto &w) { w.AddParam(""); }, "Y\x00" "0000000000000001"s},
        {"text in the 8-bit code page", [](auto &w) { w.AddParam("\xC3\xA9\xE2\x82\xAC"); },
         "Y\x00" "00000002\xE9\x80" "00000001"s},
        {"bytes unconverted", [](auto &w) { w.AddBytes("\xC3\xA9"); }, "Y\x00" "00000002\xC3\xA9" "00000001"s},
        {"missing record", [](auto &w) { w.AddItem(nullptr); },
         "Y\x07" + CvHex8(static_cast<std::uint32_t>(TItemPersistence_XML::AsString(nullptr).size())) +
             TItemPersistence_XML::AsString(nullptr) + "00000001"},
        {"bitmap", [](auto &w) { w.AddBitmap(Bitmap(58)); }, "Y\x0A"s + Bitmap(58) + "00000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Written(c.fill), c.packet) << c.name;

    SendErrorReply(FWire, "abc");
    EXPECT_EQ(SentPacket(), "N\x00" "00000003abc00000001"s);
}

TEST_F(ParamCodecTest, EveryTypeTravelsBothWays)
{
    TIntegerList keys;
    for (const int key : {3, -2, INT32_MAX})
        keys.Add(key);
    TCvUsers users;
    users.Add()->SetUserName("a");
    users.GetItem(0)->EndUpdate();
    users.Add()->SetUserName("J\xC3\xBCRGEN");
    users.GetItem(1)->EndUpdate();
    const TDateTime stamp = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
    const std::string bitmap = Bitmap(70);

    TCvParamWIndyCompression writer(FWire, true);
    writer.AddParam("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    writer.AddBytes(std::string("\0\xFF\x80", 3));
    writer.AddInteger(INT32_MIN);
    writer.AddIntegers(keys);
    writer.AddDouble(1.0 / 3);
    writer.AddDouble(2.5e20);
    writer.AddCurrency(-1234567890123456);
    writer.AddDateTime(stamp);
    writer.AddBooleans({true, false, true});
    writer.AddItem(User(12, "J\xC3\xBCRGEN").get());
    writer.AddItem(nullptr);
    writer.AddItems(users);
    writer.AddBoolean(true);
    writer.AddBitmap(bitmap);
    writer.Commit();
    EXPECT_EQ(writer.Count(), 1 + 1 + 1 + 5 + 1 + 1 + 1 + 1 + 5 + 1 + 1 + 1 + 1 + 1);

    TCvParamRIndyCompression reader(FPeerWire);
    EXPECT_EQ(reader.ParamCount(), writer.Count());
    EXPECT_EQ(reader.GetParam(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(reader.GetBytes(), std::string("\0\xFF\x80", 3));
    EXPECT_EQ(reader.GetInteger(), INT32_MIN);
    TIntegerList received;
    received.Add(99);
    reader.GetIntegers(received);
    EXPECT_EQ(received.GetCommaDelimited(), "99,3,-2,2147483647");
    EXPECT_EQ(reader.ParamsRead(), 8);
    EXPECT_EQ(reader.GetDouble(), 1.0 / 3);
    EXPECT_EQ(reader.GetDouble(), 2.5e20);
    EXPECT_EQ(reader.GetCurrency(), -1234567890123456);
    EXPECT_EQ(reader.GetDateTime(), stamp);
    EXPECT_EQ(reader.GetBooleans(), (std::vector<bool>{true, false, true}));
    const std::unique_ptr<TItem> user = reader.GetItem();
    ASSERT_NE(dynamic_cast<TCvUser *>(user.get()), nullptr);
    EXPECT_EQ(TItemPersistence_XML::AsString(user.get()), TItemPersistence_XML::AsString(User(12, "J\xC3\xBCRGEN").get()));
    EXPECT_EQ(reader.GetItem(), nullptr);
    TCvUsers again;
    reader.GetItems(again);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.GetItem(1)->GetUserName(), "J\xC3\xBCRGEN");
    EXPECT_TRUE(reader.GetBoolean());
    EXPECT_EQ(reader.GetBitmap(), bitmap);
    EXPECT_EQ(reader.ParamsRead(), reader.ParamCount());
    EXPECT_THROW(reader.GetBoolean(), EReadError);
}

TEST_F(ParamCodecTest, RecordIntoAnOwnerList)
{
    const std::string packet = Written([](auto &w) { w.AddItem(User(5, "OWNED").get()); });
    TCvUsers owner;
    TItem *record = TCvParamRIndyCompression::FromPacket(packet).GetItem(owner);
    ASSERT_EQ(owner.Count(), 1);
    EXPECT_EQ(record, owner.GetItem(0));
    EXPECT_EQ(owner.GetItem(0)->GetUserName(), "OWNED");
}

TEST_F(ParamCodecTest, BitmapBetweenABooleanAndTheTrailer)
{
    TCvParamWIndyCompression writer(FWire, true);
    writer.AddBoolean(false);
    writer.AddBitmap(Bitmap(58));
    writer.Commit();
    TCvParamRIndyCompression reader(FPeerWire);
    EXPECT_FALSE(reader.GetBoolean());
    EXPECT_EQ(reader.GetBitmap(), Bitmap(58));
    EXPECT_EQ(reader.ParamsRead(), 2);
    EXPECT_EQ(reader.ParamCount(), 2);
}

TEST_F(ParamCodecTest, NumberTextsIgnoreTheLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string packet = Written([](auto &w) {
        w.AddDouble(0.1);
        w.AddDouble(-1234.5);
        w.AddCurrency(123456);
    });
    TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket(packet);
    const double first = reader.GetDouble();
    const double second = reader.GetDouble();
    const TCurrency currency = reader.GetCurrency();
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(packet, "Y\x02\x03" "0.1\x02\x07-1234.5\x03\x07" "12.345600000003"s);
    EXPECT_EQ(first, 0.1);
    EXPECT_EQ(second, -1234.5);
    EXPECT_EQ(currency, 123456);
}

// Values at the edges of what each number and date form holds: everything
// the writer takes reads back equal, and what the form cannot hold the
// writer refuses with its own error before it writes anything.
TEST_F(ParamCodecTest, EdgeValuesReadBackEqualOrTheWriterRefusesThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double value : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                               1.0 / 3, 0.1 + 0.2, 1e15, 123456789012345.67, 1e-5, 9.999999999999999e-6, infinity,
                               -infinity, std::numeric_limits<double>::quiet_NaN()}) {
        const double read = TCvParamRIndyCompression::FromPacket(Written([&](auto &w) { w.AddDouble(value); })).GetDouble();
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(read));
        else
            EXPECT_EQ(read, value) << KroFloatToExactStr(value);
    }

    for (const TCurrency value : {INT64_MAX, INT64_MIN, INT64_MIN + 1, TCurrency{1234567890123456},
                                  TCurrency{-99999999999999999}, TCurrency{1}, TCurrency{-1}, TCurrency{0}, TCurrency{10000}})
        EXPECT_EQ(TCvParamRIndyCompression::FromPacket(Written([&](auto &w) { w.AddCurrency(value); })).GetCurrency(),
                  value);

    for (const TDateTime value : {EncodeDateTime(1, 1, 1, 0, 0, 0, 0), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                                  EncodeDateTime(1850, 6, 1, 13, 14, 15, 16), EncodeDateTime(1899, 12, 30, 0, 0, 0, 1)})
        EXPECT_EQ(TCvParamRIndyCompression::FromPacket(Written([&](auto &w) { w.AddDateTime(value); })).GetDateTime(),
                  value) << value.Value;

    const struct {
        const char *name;
        double value;
    } refused[] = {
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", infinity},
        {"minus infinite", -infinity},
        {"huge", 1e300},
        {"huge negative", -DBL_MAX},
        {"year 10000", EncodeDate(9999, 12, 31).Value + 1},
        {"a millisecond short of year 10000 rounds into it", EncodeDate(9999, 12, 31).Value + 1 - OneMillisecond / 4},
        {"year 0", EncodeDate(1, 1, 1).Value - 1},
        {"year 32768", 11274307.5},
        {"year 65537, which a 16-bit year takes for year 1", 23243104},
    };
    for (const auto &c : refused) {
        TCvParamWIndyCompression writer(FWire, true);
        try {
            writer.AddDateTime(TDateTime(c.value));
            ADD_FAILURE() << c.name << ": sent";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), "Date-time out of range to send") << c.name;
        }
        writer.Commit();
        EXPECT_EQ(SentPacket(), "Y00000000") << c.name;
    }
}

TEST(ParamReader, CurrencyRoundsToTheNearestTenThousandthHalvesToEven)
{
    const struct {
        const char *text;
        TCurrency value;
    } cases[] = {
        {"12.3456", 123456}, {"0.00005", 0}, {"0.00015", 2}, {"0.00025", 2}, {"-0.00015", -2},
        {"1E-7", 0},         {"2.5", 25000}, {"-12", -120000}, {"1.00005", 10000}, {"1.000051", 10001},
        {"-922337203685477.5807", INT64_MIN + 1}, {"1.5E-4", 2}, {"2.5e-4", 2}, {"922337203685477.5807", INT64_MAX},
    };
    for (const auto &c : cases) {
        const std::string packet = "Y\x03"s + static_cast<char>(std::strlen(c.text)) + c.text + "00000001";
        EXPECT_EQ(TCvParamRIndyCompression::FromPacket(packet).GetCurrency(), c.value) << c.text;
    }
}

TEST(ParamReader, CurrencyBeyondItsRangeOrNoNumberIsRefused)
{
    for (const char *text : {"922337203685477.5808", "1E15", "abc", "", "1.2.3", "--1", "1E", "NAN"}) {
        const std::string packet = "Y\x03"s + static_cast<char>(std::strlen(text)) + text + "00000001";
        EXPECT_THROW(TCvParamRIndyCompression::FromPacket(packet).GetCurrency(), EConvertError) << text;
    }
}

TEST(ParamReader, WrongTypeRaisesAndLeavesThePositionOnTheCode)
{
    TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket("Y\x00" "00000002hi\x01\x01" "500000002"s);
    for (const auto &read : std::vector<std::function<void()>>{
             [&] { reader.GetInteger(); }, [&] { reader.GetBoolean(); }, [&] { reader.GetBitmap(); },
             [&] { reader.GetItem(); }, [&] { reader.GetBooleans(); }, [&] { reader.GetDateTime(); }}) {
        try {
            read();
            ADD_FAILURE() << "no type check";
        } catch (const ECvParamError &e) {
            EXPECT_STREQ(e.what(), "Invalid param type to read");
        }
    }
    EXPECT_EQ(reader.ParamsRead(), 0);
    EXPECT_EQ(reader.GetParam(), "hi");
    EXPECT_THROW(reader.GetParam(), ECvParamError);
    EXPECT_EQ(reader.GetInteger(), 5);
    EXPECT_EQ(reader.ParamsRead(), 2);
}

TEST(ParamReader, ErrorPacketRaisesTheSendersText)
{
    try {
        TCvParamRIndyCompression::FromPacket("N\x00" "00000018User name already exists00000001"s);
        ADD_FAILURE() << "no exception";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(e.Message(), "User name already exists");
    }
    // The text comes in the 8-bit code page.
    try {
        TCvParamRIndyCompression::FromPacket("N\x00" "00000001\xE9" "00000001"s);
        ADD_FAILURE() << "no exception";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(e.Message(), "\xC3\xA9");
    }
}

TEST(ParamReader, MalformedPacketsRaiseClearErrors)
{
    const struct {
        const char *name;
        std::string packet;
        std::function<void(TCvParamRIndyCompression &)> read;
        const char *error;
    } cases[] = {
        {"too short for flag and count", "Y0000000", [](auto &) {}, "EReadError"},
        {"count not hexadecimal", "Y0000000X", [](auto &) {}, "EConvertError"},
        {"integer text", "Y\x01\x02" "4x00000001"s, [](auto &r) { r.GetInteger(); }, "EConvertError"},
        {"integer too large", "Y\x01\x0A" "214748364800000001"s, [](auto &r) { r.GetInteger(); }, "EConvertError"},
        {"empty integer", "Y\x01\x00" "00000001"s, [](auto &r) { r.GetInteger(); }, "EConvertError"},
        {"double text", "Y\x02\x03" "0,100000001"s, [](auto &r) { r.GetDouble(); }, "EConvertError"},
        {"date of 16 digits", "Y\x04\x10" "202103051407090400000001"s, [](auto &r) { r.GetDateTime(); },
         "EConvertError"},
        {"month 13", "Y\x04\x11" "2021130514070904500000001"s, [](auto &r) { r.GetDateTime(); }, "EConvertError"},
        {"date with a sign", "Y\x04\x11" "+021030514070904500000001"s, [](auto &r) { r.GetDateTime(); },
         "EConvertError"},
        {"string beyond the packet", "Y\x00" "00000009abc00000001"s, [](auto &r) { r.GetParam(); }, "EReadError"},
        {"string length not hexadecimal", "Y\x00" "0000000Gabc00000001"s, [](auto &r) { r.GetParam(); },
         "EConvertError"},
        {"short text beyond the packet", "Y\x01\x09" "100000001"s, [](auto &r) { r.GetInteger(); }, "EReadError"},
        {"no value left", "Y00000001", [](auto &r) { r.GetBoolean(); }, "EReadError"},
        {"negative list count", "Y\x06\x01\x02-100000001"s, [](auto &r) {
             TIntegerList list;
             r.GetIntegers(list);
         }, "EConvertError"},
        {"record XML cut short", "Y\x07" "00000004<NO>00000001"s, [](auto &r) { r.GetItem(); }, "EReadError"},
    };
    for (const auto &c : cases) {
        try {
            TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket(c.packet);
            c.read(reader);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), c.error) << c.name << ": " << e.what();
        }
    }
}

TEST(ParamReader, ListCountBeyondWhatThePacketHoldsFailsBeforeAnyElement)
{
    // Two booleans take 4 bytes, two integers at least 6.
    const std::string booleans = "\x05Y\x05N"s;
    TCvParamRIndyCompression fits = TCvParamRIndyCompression::FromPacket("Y\x09\x01\x01" "2"s + booleans + "00000004");
    EXPECT_EQ(fits.GetBooleans(), (std::vector<bool>{true, false}));
    TCvParamRIndyCompression over = TCvParamRIndyCompression::FromPacket("Y\x09\x01\x01" "3"s + booleans + "00000005");
    EXPECT_THROW(over.GetBooleans(), EReadError);
    EXPECT_EQ(over.ParamsRead(), 1) << "an element was read";

    const std::string integers = "\x01\x01" "7\x01\x01" "9"s;
    TIntegerList list;
    TCvParamRIndyCompression fitting = TCvParamRIndyCompression::FromPacket("Y\x06\x01\x01" "2"s + integers + "00000004");
    fitting.GetIntegers(list);
    EXPECT_EQ(list.GetCommaDelimited(), "7,9");
    TCvParamRIndyCompression beyond = TCvParamRIndyCompression::FromPacket("Y\x06\x01\x01" "3"s + integers + "00000005");
    EXPECT_THROW(beyond.GetIntegers(list), EReadError);
    EXPECT_EQ(beyond.ParamsRead(), 1) << "an element was read";
    EXPECT_EQ(list.Count(), 2);
}

TEST(CvBitmap, HeadersAreCheckedAndTheLengthComesFromThem)
{
    const struct {
        const char *name;
        std::string bytes;
        std::size_t length; // 0: refused
    } cases[] = {
        {"plain", Bitmap(58), 58},
        {"core header", Bitmap(30, 12, 26), 30},
        {"version 5 header", Bitmap(142, 124, 138), 142},
        {"more bytes follow", Bitmap(58) + "00000001", 58},
        {"not BM", "BA" + Bitmap(58).substr(2), 0},
        {"unknown header size", Bitmap(58, 41, 55), 0},
        {"pixels inside the header", Bitmap(58, 40, 53), 0},
        {"pixels beyond the file", Bitmap(58, 40, 59), 0},
        {"too short for the headers", Bitmap(58).substr(0, 17), 0},
    };
    for (const auto &c : cases) {
        if (c.length)
            EXPECT_EQ(CvBitmapFileLength(c.bytes), c.length) << c.name;
        else
            EXPECT_THROW(CvBitmapFileLength(c.bytes), EInvalidGraphic) << c.name;
    }
}

TEST(CvBitmap, CapHoldsAtItsEdgeInTheReader)
{
    const std::string largest = Bitmap(CvMaxBitmapBytes);
    EXPECT_EQ(TCvParamRIndyCompression::FromPacket("Y\x0A"s + largest + "00000001").GetBitmap().size(), CvMaxBitmapBytes);
    const std::string tooLarge = Bitmap(CvMaxBitmapBytes + 1);
    TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket("Y\x0A"s + tooLarge + "00000001");
    EXPECT_THROW(reader.GetBitmap(), EInvalidGraphic);
    // A header that claims more than the packet holds.
    TCvParamRIndyCompression truncated = TCvParamRIndyCompression::FromPacket("Y\x0A"s + Bitmap(58).substr(0, 57) + "00000001");
    EXPECT_THROW(truncated.GetBitmap(), EReadError);
}

TEST_F(ParamCodecTest, WriterTakesExactlyOneBmpFile)
{
    TCvParamWIndyCompression writer(FWire, true);
    EXPECT_THROW(writer.AddBitmap(Bitmap(58) + "x"), EInvalidGraphic);
    EXPECT_THROW(writer.AddBitmap(Bitmap(58).substr(0, 57)), EInvalidGraphic);
    EXPECT_THROW(writer.AddBitmap("BM"), EInvalidGraphic);
    EXPECT_THROW(writer.AddBitmap(Bitmap(CvMaxBitmapBytes + 1)), EInvalidGraphic);
    EXPECT_EQ(writer.Count(), 0);
    EXPECT_THROW(writer.AddDateTime(TDateTime(-700000)), EConvertError);
    writer.Commit();
    EXPECT_EQ(SentPacket(), "Y00000000");
}

TEST_F(ParamCodecTest, CommitSendsExactlyOnce)
{
    TLogCapture log;
    {
        TCvParamWIndyCompression writer(FWire, true);
        writer.AddInteger(1);
        writer.Commit();
        EXPECT_THROW(writer.Commit(), ECvParamError);
    }
    EXPECT_EQ(SentPacket(), "Y\x01\x01" "100000001"s);
    EXPECT_EQ(FPeer.Pending(), 0u);
    EXPECT_TRUE(log.Containing("without Commit").empty());

    // A writer left without Commit sends nothing, and says so when no
    // exception explains it.
    { TCvParamWIndyCompression forgotten(FWire, true); }
    EXPECT_EQ(log.Containing("RPC writer released without Commit").size(), 1u);
    try {
        TCvParamWIndyCompression dropped(FWire, true);
        dropped.AddInteger(2);
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error &) {
        SendErrorReply(FWire, "Velto error: handler failed");
    }
    EXPECT_EQ(log.Containing("RPC writer released without Commit").size(), 1u);
    EXPECT_THROW(TCvParamRIndyCompression{FPeerWire}, ERPCServerException);
    EXPECT_EQ(FPeer.Pending(), 0u);
}

TEST_F(ParamCodecTest, ReceiveFailureIsLoggedWithTheThreadsCallNameButATimeOutIsNot)
{
    TLogCapture log;
    SetCvThreadCallName("RPC_GETUSERS");
    FPeer.SetReadTimeout(std::chrono::milliseconds(10));
    EXPECT_THROW(TCvParamRIndyCompression{FPeerWire}, ECvReadTimeout);
    EXPECT_TRUE(log.Containing("TCPCONNECTION:").empty());

    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TIndyCompression wire(*peer);
    local->Write("0000000G");
    EXPECT_THROW(TCvParamRIndyCompression{wire}, ECvProtocolError);
    local->Close();
    EXPECT_THROW(TCvParamRIndyCompression{wire}, ECvConnectionClosed);
    SetCvThreadCallName("");
    for (const char *line : {"TCPCONNECTION:RPC_GETUSERS ECvProtocolError", "TCPCONNECTION:RPC_GETUSERS ECvConnectionClosed"}) {
        const auto lines = log.Containing(line);
        ASSERT_EQ(lines.size(), 1u) << line;
        EXPECT_EQ(lines[0].Level, kltException);
    }
}

// Commits from its destructor, as a writer released during unwinding would.
struct TCommitOnRelease {
    TCvParamWIndyCompression &Writer;
    std::string &Refusal;
    ~TCommitOnRelease()
    {
        try {
            Writer.Commit();
        } catch (const ECvParamError &e) {
            Refusal = e.what();
        }
    }
};

TEST_F(ParamCodecTest, OnlyAnErrorWriterCommitsWhileAnExceptionLeaves)
{
    std::string passRefusal = "none", errorRefusal = "none";
    try {
        TCvParamWIndyCompression pass(FWire, true);
        pass.AddInteger(1);
        TCommitOnRelease release{pass, passRefusal};
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(passRefusal, "RPC Write failed due to the existance of an exception");
    EXPECT_EQ(FPeer.Pending(), 0u);

    try {
        TCvParamWIndyCompression error(FWire, false);
        error.AddParam("failed");
        TCommitOnRelease release{error, errorRefusal};
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(errorRefusal, "none");
    EXPECT_THROW(TCvParamRIndyCompression{FPeerWire}, ERPCServerException);
}

} // namespace
