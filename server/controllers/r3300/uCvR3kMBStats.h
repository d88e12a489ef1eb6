#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>

namespace server {

// The failures of the monoblock statistics handshake.
KRO_DECLARE_EXCEPTION(ECvR3kGetMBStats, ECvModbSequence);

// One monoblock's statistics. Values below -1000000 are special codes; the
// ohmic values, ripple and post temperature are measured only on a bus of
// protocol II, the raw counts only without it.
struct TMBStat {
    float Voltage = -1000000; // volts
    float Vac = -1000000; // ripple voltage, volts
    float PostTemp = -1000000; // °C
    std::uint16_t VdcRawCount = 0;
    std::uint16_t VdcRefCount = 0;
    float VLimLo = -1000000; // volts
    float VLimHi = -1000000;
    float Zcomp = -1000000;
    float ZRaw = -1000000;
    std::uint8_t Status = 0;
    std::uint8_t ModuleStatus = 0;
};

// Reads the statistics of ten monoblocks from the first one asked for: the
// controller is asked to gather them and polled every 10 ms until they are
// ready, for up to 7 s by the clock that rules read (Now). Read and Write
// do the same.
class TCvR3kMBStats : public TCvModBSequence {
public:
    static constexpr int BlockSize = 10;
    static constexpr int RegsPerMB = 8;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMBStats(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int MBNum() const { return FMBNum; }
    // The first monoblock, 1 to 1280; another number raises
    // ECvR3kGetMBStats "Invalid MB number", as the controller would, and
    // the request keeps the number it had.
    void SetMBNum(int mbNumber);

    // Entry j is monoblock MBNum + j.
    const std::array<TMBStat, BlockSize> &Stats() const { return FStats; }
    const std::array<std::uint16_t, BlockSize * RegsPerMB> &Regs() const { return FRegs; }

protected:
    void DoExecute() override;

private:
    void FillStatsArray(bool bbusII);

    // The caller's, written by the queue thread while the caller waits.
    int FMBNum = 1;
    std::array<TMBStat, BlockSize> FStats{};
    std::array<std::uint16_t, BlockSize * RegsPerMB> FRegs{};
};

} // namespace server
