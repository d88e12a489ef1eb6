/*
 * Checks the records that give names and types to blocks of 16-bit controller registers. The tests
 * fill a register vector, load it with FromRegs, and compare what the getters return or what
 * ToRegs gives back. The values are picked so that a wrong register, byte order or sign shows in
 * the result. The last test covers the list of decoded samples, whose items must keep their
 * addresses while it grows.
 */
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>
#include <vector>

using namespace server;

namespace {

using TRegs = std::vector<std::uint16_t>;

// Registers 100, 101, ...: each field shows which register it reads.
TRegs Numbered(std::size_t count)
{
    // Register i holds 100 + i, so a getter that returns 104 has read register 4.
    TRegs regs(count);
    std::iota(regs.begin(), regs.end(), std::uint16_t{100});
    return regs;
}

TRttiMemoryInfo MemoryInfo(std::uint16_t state, std::uint16_t triggerId, std::uint16_t position)
{
    // Registers not set here stay zero, so the state rule sees nothing but the three values given.
    TRegs regs(13, 0);
    regs[4] = position;
    regs[5] = state;
    regs[12] = triggerId;
    TRttiMemoryInfo info;
    info.FromRegs(regs);
    return info;
}

} // namespace

TEST(RegisterRecords, FieldsSitAtTheirRegisters)
{
    TRttiMemoryInfo info;
    info.FromRegs(Numbered(13));
    EXPECT_EQ(info.wPosition(), 104);
    EXPECT_EQ(info.wInterval(), 106);
    EXPECT_EQ(info.wCap1stInterval(), 109);
    EXPECT_EQ(info.wCap1stSize(), 111);
    EXPECT_EQ(info.wTriggerID(), 112);

    TRttiMBCfg config;
    TRegs mb = Numbered(10);
    // Two byte fields share this register: the low byte 05 is byLoc, the high byte 03 is byR3300.
    // Register 8 is split the same way, into 02 and 0x14.
    mb[0] = 0x0305;
    // As a signed 16-bit value 0xFFFE is -2; read unsigned, it would be 65534.
    mb[4] = 0xFFFE;
    mb[8] = 0x1402;
    config.FromRegs(mb);
    EXPECT_EQ(config.byLoc(), 5);
    EXPECT_EQ(config.byR3300(), 3);
    EXPECT_EQ(config.iOffset(), -2);
    EXPECT_EQ(config.wChgDisLim(), 106);
    EXPECT_EQ(config.wFltLim(), 107);
    EXPECT_EQ(config.bySWVersion(), 2);
    EXPECT_EQ(config.byPostTemp(), 0x14);
}

TEST(RegisterRecords, CopyExactlyTheirSize)
{
    TRttiInputAlarmConfig config;
    EXPECT_EQ(config.GetNumWords(), 16);
    // Four registers more than the record holds: the first 16 are taken and the rest ignored. Too
    // few are refused, and the record must then keep its former contents.
    TRegs longer = Numbered(20);
    config.FromRegs(longer);
    longer.resize(16);
    EXPECT_EQ(config.ToRegs(), longer);

    EXPECT_EQ(ErrorOf([&] { config.FromRegs(TRegs(15, 0)); }),
              "ERangeError: A register record of 16 registers cannot be read from 15");
    EXPECT_EQ(config.ToRegs(), longer);
}

TEST(RegisterRecords, AssignCopiesOnlyTheSameClass)
{
    TRttiTempConfig source;
    source.FromRegs(Numbered(8));
    TRttiTempConfig copy;
    copy.Assign(source);
    EXPECT_EQ(copy.ToRegs(), source.ToRegs());

    // Same size, other class: ignored.
    class TOtherRecord : public TRttiRegisterRecord<8> {};
    TOtherRecord foreign;
    foreign.FromRegs(TRegs(8, 7));
    // Nothing is raised for a foreign class, so a caller cannot tell from the call that the copy
    // did not happen.
    copy.Assign(foreign);
    EXPECT_EQ(copy.ToRegs(), source.ToRegs());
}

TEST(MemoryInfo, ArmedMemoryWithSamplesButNoTriggerIsFull)
{
    // An armed or paused memory becomes MS_Triggered_Full only with trigger ID 0 and a position
    // other than 0: (0, 5) changes the state, (0, 0) and (7, 5) do not. Other states are returned
    // as they stand, whatever the position.
    const struct {
        std::uint16_t State, TriggerId, Position;
        TMemoryStates Expected;
    } cases[] = {
        {MS_Armed, 0, 5, MS_Triggered_Full},
        {MS_Armed, 0, 0, MS_Armed},
        {MS_Armed, 7, 5, MS_Armed},
        {MS_Armed_Paused, 0, 5, MS_Triggered_Full},
        {MS_Triggered_Logging, 0, 5, MS_Triggered_Logging},
        // Only the low byte is the state.
        {0x0A00 | MS_Armed, 0, 5, MS_Triggered_Full},
        {0x0100 | MS_Delete_Pending, 0, 5, MS_Delete_Pending},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MemoryInfo(c.State, c.TriggerId, c.Position).GetState(), c.Expected)
            << c.State << " " << c.TriggerId << " " << c.Position;
}

TEST(MemoryInfo, StartTimeUsesTheStrictDecoder)
{
    TRegs regs(13, 0);
    // The time is packed in bytes: 1E 2D is minute 30, second 45, and 0E is hour 14. Month and day
    // count from zero, so 0B 1E is December 31, and the year counts from 1900, so 7D (125) is
    // 2025.
    regs[0] = 0x1E2D;
    regs[1] = 0x000E;
    regs[2] = 0x0B1E;
    regs[3] = 0x007D;
    TRttiMemoryInfo info;
    info.FromRegs(regs);
    EXPECT_EQ(info.GetTimestamp(), EncodeDateTime(2025, 12, 31, 14, 30, 45, 0));

    // Month byte 0C would be month 13. FromRegs takes the registers unchecked; the error comes
    // only when the time is decoded.
    regs[2] = 0x0C05;
    info.FromRegs(regs);
    EXPECT_EQ(ErrorOf([&] { info.GetTimestamp(); }), "EConvertError: Invalid argument to date encode");
}

TEST(CurrentConfig, FloatFieldsReadTheFirstRegisterAsTheHighHalf)
{
    // Of these values 100.75 alone has a non-zero low half: its bits are 42C98000, so register 6
    // gets 42C9 and register 7 gets 8000. It is the one that shows whether the second register is
    // read at all. The values are exact in binary, so they can be compared with ==.
    const struct {
        std::size_t Register;
        float (TRttiCurrentConfig::*Get)() const;
        float Value;
    } fields[] = {
        {0, &TRttiCurrentConfig::GetDisThreshold, 0.5f},  {2, &TRttiCurrentConfig::GetOffsetAtt, -1.25f},
        {4, &TRttiCurrentConfig::GetGain, 2.0f},          {6, &TRttiCurrentConfig::GetOffset, 100.75f},
        {10, &TRttiCurrentConfig::GetChgLimit, 7.5f},     {12, &TRttiCurrentConfig::GetDisLimit, -3.0f},
        {14, &TRttiCurrentConfig::GetFltLimit, -50.5f},
    };
    TRegs regs(18, 0);
    for (const auto &f : fields) {
        const auto bits = std::bit_cast<std::uint32_t>(f.Value);
        regs[f.Register] = static_cast<std::uint16_t>(bits >> 16);
        regs[f.Register + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
    }
    regs[8] = 3;
    regs[9] = 2;
    regs[17] = 9;
    TRttiCurrentConfig config;
    config.FromRegs(regs);
    for (const auto &f : fields)
        EXPECT_EQ((config.*f.Get)(), f.Value) << "register " << f.Register;
    EXPECT_EQ(config.wTransducerNum(), 3);
    EXPECT_EQ(config.Chain(), 2);
    EXPECT_EQ(config.wTransducerType(), 9);
}

TEST(TempConfig, LimitOf255IsNotSet)
{
    TRttiTempConfig config;
    EXPECT_TRUE(config.IsR3300());
    // Register 1 is the upper limit and register 2 the lower. The 255 in register 1 is reported as
    // -1000000, the value that stands for "not set" on the caller's side.
    config.FromRegs(TRegs{2, 255, 40, 1, 0, 0, 0, 0});
    EXPECT_EQ(config.Chain(), 2);
    EXPECT_EQ(config.GetMax(), -1000000.0);
    EXPECT_EQ(config.GetMin(), 40.0);
    EXPECT_EQ(config.TransducerNum(), 1);

    // The fraction is cut off, not rounded: 45.9 is stored as 45. Setting -1000000 goes the other
    // way and stores 255.
    config.SetMax(45.9);
    config.SetMin(-1000000.0);
    EXPECT_EQ(config.ToRegs(), (TRegs{2, 45, 255, 1, 0, 0, 0, 0}));
}

TEST(TempConfig, LimitNoRegisterHoldsIsRefused)
{
    TRttiTempConfig config;
    // 65536 is the first value too large for a 16-bit register, and -1000300 lies below the "not
    // set" value without being taken for it. rfind with position 0 tests only the start of the
    // message.
    for (const double value : {-5.0, 65536.0, -1000300.0})
        EXPECT_EQ(ErrorOf([&] { config.SetMax(value); }).rfind("ERangeError: A temperature limit of ", 0), 0u)
            << value;
    EXPECT_EQ(config.ToRegs(), TRegs(8, 0));
}

TEST(InputAlarmConfig, DescriptionReadsLowByteFirstUnlikeTexts)
{
    TRegs regs(16, 0);
    // Low byte first, 4E49 gives "IN" and 0031 gives "1". High byte first, the same registers give
    // "NI", a zero byte and "1"; that zero is kept, so the expected string is built with its
    // length of 4.
    regs[0] = 0x4E49;
    regs[1] = 0x0031;
    TRttiInputAlarmConfig config;
    config.FromRegs(regs);
    EXPECT_EQ(config.GetDescription(), "IN1");
    // The same registers read as a site name.
    EXPECT_EQ(R3300Utils::R3300RegsToString(TRegs{0x4E49, 0x0031}), std::string("NI\0" "1", 4));
}

TEST(InputAlarmConfig, DescriptionEndsBeforeTheAlarmDelay)
{
    TRegs regs(16, 0x6162);
    // The low byte E9 becomes "é", and the zero high byte is left out without ending the text, as
    // the registers after it are still read.
    regs[2] = 0x00E9;
    // Register 15 belongs to the delay: its low byte is the 7 expected below, and its high byte 5A
    // must not turn up in the description.
    regs[15] = 0x5A07;
    TRttiInputAlarmConfig config;
    config.FromRegs(regs);
    std::string expected = "baba" "é";
    for (int reg = 3; reg < 15; ++reg)
        expected += "ba";
    EXPECT_EQ(config.GetDescription(), expected);
    EXPECT_EQ(config.GetAlarmDelay(), 7);
}

TEST(RawMemoryData, ItemsStayPutAndCopyWhole)
{
    TRawMemoryData data;
    // The reference is held while a hundred more items are added, so the list must never move the
    // items it already has.
    TRawMemoryDataItem &first = data.Add();
    first.SetValue(12.65);
    first.SetValid(false);
    first.SetInvalidReason(invOverRange);
    for (int i = 0; i < 100; ++i)
        data.Add().SetValue(i);
    EXPECT_EQ(&data.GetItems(0), &first);
    EXPECT_EQ(data.Count(), 101);
    // Item 0 is `first`, so the loop's last value, 99, sits at index 100, the highest valid one.
    EXPECT_EQ(data.GetItems(100).Value(), 99.0);

    TRawMemoryDataItem copy;
    copy.Assign(first);
    EXPECT_EQ(copy.Value(), 12.65);
    EXPECT_FALSE(copy.Valid());
    EXPECT_EQ(copy.InvalidReason(), invOverRange);

    EXPECT_EQ(ErrorOf([&] { data.GetItems(101); }), "EListError: List index out of bounds (101)");
    EXPECT_EQ(ErrorOf([&] { data.GetItems(-1); }), "EListError: List index out of bounds (-1)");
}
