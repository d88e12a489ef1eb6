// Received Modbus ASCII frame texts: the frame parser, the reads a reply's
// reader makes on a parsed frame, and the decoding of the registers it
// carries into register records, texts, date-times and measurement codes.

#include "fuzz/FuzzSupport.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uCvModBSubFrame.h"
#include "server/controllers/r3300/uCvR3300Lib.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using namespace model;
using namespace server;

namespace {

template <typename TRecord>
TRecord RecordOf(std::span<const std::uint16_t> regs)
{
    TRecord record;
    try {
        record.FromRegs(regs);
        Require(record.ToRegs() == std::vector<std::uint16_t>(regs.begin(), regs.begin() + record.GetNumWords()),
                "a register record holds the registers it was read from");
    } catch (const ERangeError &) {
        Require(regs.size() < static_cast<std::size_t>(record.GetNumWords()), "only a short block is refused");
    }
    return record;
}

void DecodeRegisters(std::span<const std::uint16_t> regs)
{
    // A register text writes back to the same registers.
    Require(R3300Utils::StringToR3300Regs(R3300Utils::R3300RegsToString(regs), regs.size() * 2) ==
                std::vector<std::uint16_t>(regs.begin(), regs.end()),
            "a text read from registers writes the same registers");
    try {
        R3300Utils::R3300RegsToDateTime(regs);
    } catch (const EConvertError &) {
    }
    // The lenient form never raises.
    CvR3300Lib::R3300RegsToDateTime(regs);
    for (int item = 1; item <= static_cast<int>(regs.size()) * 16; ++item)
        R3300Utils::IsBitSetItem(regs, item);

    const auto info = RecordOf<TRttiMemoryInfo>(regs);
    info.GetState();
    try {
        info.GetTimestamp();
    } catch (const EConvertError &) {
    }
    const auto current = RecordOf<TRttiCurrentConfig>(regs);
    for (const float value : {current.GetDisThreshold(), current.GetOffsetAtt(), current.GetGain(),
                              current.GetOffset(), current.GetChgLimit(), current.GetDisLimit(),
                              current.GetFltLimit()})
        for (const int kind : {MT_Current, MT_StringCurrent})
            R3300ValueToMeasCode(kind, value);
    const auto temperature = RecordOf<TRttiTempConfig>(regs);
    temperature.GetMax();
    temperature.GetMin();
    RecordOf<TRttiInputAlarmConfig>(regs).GetDescription();
    RecordOf<TRttiMBCfg>(regs).bySWVersion();

    for (const std::uint16_t reg : regs)
        for (int kind = MT_Voltage; kind <= MT_Impedance + 1; ++kind) {
            ScaleMeasurement(kind, R3300ValueToMeasCode(kind, reg));
            if (kind != MT_Current && kind != MT_StringCurrent)
                R3300LimitToMeasCode(kind, reg);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TCvModBSubFrame frame;
    try {
        frame.SetText(text);
    } catch (const ECvModbSubFrame &) {
        return 0;
    }

    // The frame's own wire text reads back as the same frame.
    TCvModBSubFrame again;
    again.SetText(frame.GetText());
    Require(again.Address() == frame.Address() && again.Func() == frame.Func() && again.Data() == frame.Data(),
            "a parsed frame's wire text parses to the same frame");
    frame.EncodeDebugString();

    // Byte and word reads stop at the end of the data with the frame's error.
    int bytes = 0;
    try {
        for (;;) {
            frame.ReadDataByte();
            ++bytes;
        }
    } catch (const ECvModbSubFrame &) {
    }
    Require(bytes == frame.ByteCount(), "every data byte can be read, and no more");
    frame.ClearBytesRead();

    // A register reply: a byte count, then the registers big-endian.
    std::vector<std::uint16_t> regs;
    try {
        frame.ReadDataByte();
        for (;;)
            regs.push_back(frame.ReadDataWord());
    } catch (const ECvModbSubFrame &) {
    }
    Require(regs.size() == static_cast<std::size_t>(frame.ByteCount() > 0 ? (frame.ByteCount() - 1) / 2 : 0),
            "every whole register can be read, and no more");
    DecodeRegisters(regs);
    return 0;
}
