/*
 * Gets the statistics of a block of monoblocks by a handshake: write the first number, poll a
 * status register until it reports ready, then read the result block. FillStatsArray turns the raw
 * registers into FStats, and the capability of the controller's bus decides what some of them
 * mean. The raw registers stay available in FRegs.
 */
#include "server/controllers/r3300/uCvR3kMBStats.h"

#include "KroShare/uKroClock.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uR3300Addresses.h"

#include <chrono>
#include <thread>

namespace server {

namespace {

using namespace std::chrono_literals;

constexpr int MaxMBNumber = 1280;
constexpr std::uint16_t StatsNotReady = 0;
constexpr std::uint16_t StatsReady = 1;
constexpr auto PollPause = 10ms;
constexpr auto ReadyLimit = 7000ms;
// Ohmic values of a controller whose bus cannot measure them.
constexpr float ImpedanceNotMeasured = -1000504;

// Two steps: the raw register becomes a measurement code, which is then scaled for its kind.
float Reading(int kind, double raw)
{
    return static_cast<float>(ScaleMeasurement(kind, R3300ValueToMeasCode(kind, raw)));
}

// Limits have their own raw conversion, so they must not go through Reading.
float Limit(int kind, double raw)
{
    return static_cast<float>(ScaleMeasurement(kind, R3300LimitToMeasCode(kind, raw)));
}

} // namespace

TCvR3kMBStats::TCvR3kMBStats(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMBStats")
{
}

void TCvR3kMBStats::SetMBNum(int mbNumber)
{
    if (mbNumber < 1 || mbNumber > MaxMBNumber)
        throw ECvR3kGetMBStats("Invalid MB number");
    FMBNum = mbNumber;
}

void TCvR3kMBStats::DoExecute()
{
    const bool bbusII = Connection().Capability(ModbusAddress()).BBusII();
    const std::uint16_t request[] = {static_cast<std::uint16_t>(FMBNum), 1};
    TCvModBHelper::PresetRegs(SubFrame(), &Connection(), request, R3300_HOLDING_MB_STATS_REQUEST, ModbusAddress());
    const auto asked = KroClockNow();
    // The first poll follows the request at once. A status other than ready or not ready ends the
    // wait with an exception.
    for (;;) {
        const std::uint16_t status =
            TCvModBHelper::ReadHoldingReg(SubFrame(), &Connection(), R3300_HOLDING_MB_STATS_STATUS, ModbusAddress());
        if (status == StatsReady)
            break;
        if (status != StatsNotReady)
            throw ECvR3kGetMBStats("Invalid MB number");
        std::this_thread::sleep_for(PollPause);
        // Tested after the pause, so once the limit has passed no further status is read.
        if (KroClockNow() - asked >= ReadyLimit)
            throw ECvR3kGetMBStats("MBStats Timeout");
    }
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), FRegs, R3300_INPUT_MB_STATS, ModbusAddress());
    FillStatsArray(bbusII);
}

void TCvR3kMBStats::FillStatsArray(bool bbusII)
{
    for (int j = 0; j < BlockSize; ++j) {
        // Monoblock j owns eight registers in a row: j = 2 starts at register 16.
        const std::uint16_t *regs = &FRegs[static_cast<std::size_t>(j * RegsPerMB)];
        const std::uint16_t wValue = regs[0], wRaw = regs[1], wRef = regs[2], wLimLo = regs[3], wLimHi = regs[4],
                            wImpedance = regs[5], wRawImpedance = regs[6], wStatus = regs[7];
        TMBStat &stat = FStats[static_cast<std::size_t>(j)];
        // Resets the entry, so that fields the branches below leave alone hold their defaults and
        // not values of an earlier read.
        stat = TMBStat{};
        stat.Voltage = Reading(MT_Voltage, wValue);
        stat.VLimLo = Limit(MT_Voltage, wLimLo);
        stat.VLimHi = Limit(MT_Voltage, wLimHi);
        // One register carries two values: 0x0201 gives Status 1 and ModuleStatus 2.
        stat.Status = static_cast<std::uint8_t>(wStatus & 0xFF);
        stat.ModuleStatus = static_cast<std::uint8_t>(wStatus >> 8);
        if (bbusII) {
            stat.ZRaw = Reading(MT_Impedance, wRawImpedance);
            stat.Zcomp = Reading(MT_Impedance, wImpedance);
            stat.Vac = Reading(MT_Voltage, wRaw);
            // A signed register: posts may be below freezing.
            stat.PostTemp = Reading(MT_MBPostTemp, static_cast<std::int16_t>(wRef));
        } else {
            // Without protocol II, registers 1 and 2 are raw counts and are kept unscaled; Vac and
            // PostTemp stay at -1000000.
            stat.VdcRawCount = wRaw;
            stat.VdcRefCount = wRef;
            stat.ZRaw = stat.Zcomp = ImpedanceNotMeasured;
        }
    }
}

} // namespace server
