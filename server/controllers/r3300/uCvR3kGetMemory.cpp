#include "server/controllers/r3300/uCvR3kGetMemory.h"

#include "KroShare/uKroClock.h"
#include "model/rules/uR3300MeasCodeConv.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace server {

namespace {

using namespace std::chrono_literals;

constexpr auto PollPause = 200ms;
constexpr int ArchiveIdRegs = 100;
constexpr std::uint16_t NoSample = 0xFFFF;

// The load status register.
constexpr std::uint16_t NotLoaded = 0;
constexpr std::uint16_t Loaded = 1;

struct TLoadError {
    std::uint16_t Status;
    const char *Text;
    bool Retry;
};

constexpr TLoadError LoadErrors[] = {
    {2, "Request Error", true},
    {3, "Monitor Offline Error", true},
    {4, "LAN Error", true},
    {5, "Monoblock does not exist", false},
    {6, "String does not exist", false},
    {7, "String does not have a current transducer", false},
    {8, "String does not have a temperature transducer", false},
    {9, "No Monoblocks detected in string", false},
};

[[noreturn]] void RaiseLoadError(std::uint16_t status)
{
    std::string text = "Unknown Error:" + std::to_string(status);
    bool retry = false;
    for (const TLoadError &error : LoadErrors)
        if (error.Status == status) {
            text = error.Text;
            retry = error.Retry;
        }
    ECvR3kGetMemory e("Error encountered while attempting to load memory from monitor: " + text);
    e.SetRetry(retry);
    throw e;
}

bool IsCurrentKind(int kind)
{
    return kind == MT_Current || kind == MT_StringCurrent;
}

} // namespace

std::uint16_t TIdList::GetItems(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

void TIdList::SetItems(int index, std::uint16_t id)
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems[static_cast<std::size_t>(index)] = id;
}

void TIdList::FromRegs(std::span<const std::uint16_t> regs)
{
    FItems.clear();
    for (auto reg = regs.rbegin(); reg != regs.rend(); ++reg)
        if (*reg != 0)
            FItems.push_back(*reg);
}

TCvR3kGetMemory::TCvR3kGetMemory(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kGetMemory")
{
}

void TCvR3kGetMemory::SetMemoryTypeAsEnum(TMemoryTypes type)
{
    FMemoryType = type;
    if (type == MT_LongtermImp)
        FMeasurementType = MT_Impedance;
}

void TCvR3kGetMemory::SetSamples(int samples)
{
    if (samples < 0 || samples > MaxSamples)
        throw ECvR3kGetMemory("Invalid number of samples (" + std::to_string(samples) + "): at most " +
                              std::to_string(MaxSamples) + " per read");
    FSamples = samples;
}

void TCvR3kGetMemory::SetStartPos(int startPos)
{
    if (startPos <= 0)
        throw ECvR3kGetMemory("Invalid Starting Position (" + std::to_string(startPos) + ")");
    FStartPos = startPos;
}

void TCvR3kGetMemory::DoExecute()
{
    // Refused before anything is sent: a current sample is two registers,
    // and the samples read past the end of the register window would be
    // other registers.
    if (FGetData) {
        if (IsCurrentKind(FMeasurementType) && FScale != 0)
            throw ECvR3kGetMemory("Current samples are two registers each: the scale must be 0");
        const long last = R3300_INPUT_MEMORY_SAMPLES + FStartPos - 1L + (FScale == 0 ? 2L : 1L) * FSamples;
        if (last > 0x10000)
            throw ECvR3kGetMemory("Invalid Starting Position (" + std::to_string(FStartPos) + ")");
    }
    LoadMemory();
    if (FGetInfo)
        ReadInfo();
    if (FGetData)
        ReadSamples();
}

void TCvR3kGetMemory::LoadMemory()
{
    const std::array<std::uint16_t, 3> request{
        static_cast<std::uint16_t>(FMemoryType << 8 | FMeasurementType), FChannel, FTriggerId};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), request, R3300_HOLDING_MEMORY_LOAD_REQUEST,
                              ModbusAddress());
    const auto asked = KroClockNow();
    for (;;) {
        const std::uint16_t status =
            TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), R3300_HOLDING_MEMORY_LOAD_STATUS, ModbusAddress());
        if (status == Loaded)
            return;
        if (status != NotLoaded)
            RaiseLoadError(status);
        std::this_thread::sleep_for(PollPause);
        if (KroClockNow() - asked >= std::chrono::milliseconds(FTimeout))
            throw ECvR3kGetMemory("Error encounted while trying to load memory from monitor - Timed out");
    }
}

void TCvR3kGetMemory::ReadInfo()
{
    std::array<std::uint16_t, 13> info{};
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), info, R3300_INPUT_MEMORY_INFO, ModbusAddress());
    FMemoryInfo.FromRegs(info);
    if (FMemoryInfo.wTriggerID() == 0) {
        FArchiveIds.Clear();
        return;
    }
    std::array<std::uint16_t, ArchiveIdRegs> ids{};
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), ids, R3300_INPUT_MEMORY_ARCHIVE_IDS, ModbusAddress());
    FArchiveIds.FromRegs(ids);
    if (FZeroLast && FArchiveIds.Count() > 0)
        FArchiveIds.SetItems(FArchiveIds.Count() - 1, 0);
}

void TCvR3kGetMemory::ReadSamples()
{
    std::vector<std::uint16_t> regs(static_cast<std::size_t>(FScale == 0 ? 2 * FSamples : FSamples));
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs,
                                 static_cast<std::uint16_t>(R3300_INPUT_MEMORY_SAMPLES + FStartPos - 1),
                                 ModbusAddress());
    ConvertSamplesToRawMemoryData(regs);
}

void TCvR3kGetMemory::ConvertSamplesToRawMemoryData(std::span<const std::uint16_t> regs)
{
    FMemoryData.Clear();
    const int kind = FMeasurementType;
    for (std::size_t p = 0; p < static_cast<std::size_t>(FSamples); ++p) {
        TRawMemoryDataItem &item = FMemoryData.Add();
        item.SetValid(true);
        item.SetValue(0);
        item.SetInvalidReason(invUnknown);
        if (IsCurrentKind(kind)) {
            const std::uint16_t high = regs[2 * p], low = regs[2 * p + 1];
            if (high == NoSample && low == NoSample)
                item.SetValid(false);
            item.SetValue(R3300ValueToMeasCode(kind, TCvModBHelper::TwoWordsToFloat(high, low)));
        } else {
            const std::uint16_t reg = regs[p];
            if (reg == NoSample)
                item.SetValid(false);
            const int scaleKind = kind == MT_MBPostTemp ? ScalePostTempSample : kind;
            item.SetValue(ScaleMeasurement(scaleKind, R3300ValueToMeasCode(kind, reg)));
        }
    }
}

} // namespace server
