#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// One string's statistics in engineering units; readings below -1000000
// are the special codes of their kind.
struct TStringStat {
    int Num = 0; // the string asked for
    std::uint16_t MBsOnline = 0;
    double Vdc = 0; // volts
    std::uint16_t MBsMapped = 0;
    std::uint16_t LowestMBV = 0; // monoblock number
    double LowestV = 0; // volts
    std::uint16_t HighestMBV = 0;
    double HighestV = 0;
    double Idc = 0; // amperes
    double Tambient = 0; // °C
    std::uint16_t Flags = 0;
    std::uint16_t LowestMbZ = 0;
    double LowestZ = 0; // ohmic value
    std::uint16_t HighestMBZ = 0;
    double HighestZ = 0;
    // The extended layout only; the basic one leaves them as they were.
    std::uint16_t LowestMbT = 0;
    double LowestT = 0; // post temperature, °C
    std::uint16_t HighestMBT = 0;
    double HighestT = 0;
    bool PostTempPresent = false;
};

// Reads the statistics of one string: the extended block of 32 registers on
// firmware that has it, otherwise the basic one (30 registers read, the
// first 15 used). Read and Write do the same.
class TCvR3kStringStats : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kStringStats(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int StringNum() const { return FStringNum; }
    // 1 to 32; another number raises ECvModbSequence, and the request keeps
    // the string it had.
    void SetStringNum(int stringNumber);

    const TStringStat &Data() const { return FData; }
    int GetTotalMBs() const { return FData.MBsOnline; }
    double GetStringVolt() const { return FData.Vdc; }
    int GetMappedMbs() const { return FData.MBsMapped; }
    int GetLowestMb() const { return FData.LowestMBV; }
    double GetLowestMbVolt() const { return FData.LowestV; }
    int GetHighestMb() const { return FData.HighestMBV; }
    double GetHighestMbVolt() const { return FData.HighestV; }
    double GetStringCurrent() const { return FData.Idc; }
    double GetStringTemp() const { return FData.Tambient; }
    int GetLowestMBZ() const { return FData.LowestMbZ; }
    double GetLowestZ() const { return FData.LowestZ; }
    int GetHighestMBZ() const { return FData.HighestMBZ; }
    double GetHighestZ() const { return FData.HighestZ; }
    int GetLowestMBT() const { return FData.LowestMbT; }
    double GetLowestT() const { return FData.LowestT; }
    int GetHighestMBT() const { return FData.HighestMBT; }
    double GetHighestT() const { return FData.HighestT; }
    bool GetPostTempPresent() const { return FData.PostTempPresent; }
    // Highest less lowest monoblock voltage; -1000400 unless both are
    // readings.
    double GetMBVariation() const;

protected:
    void DoExecute() override;

private:
    // Registers 0-14 of the string's block.
    void DecodeRegisters(const std::uint16_t *regs);
    // Registers 0-19.
    void DecodeRegistersEx(const std::uint16_t *regs);

    // The caller's, written by the queue thread while the caller waits.
    int FStringNum = 1;
    TStringStat FData;
};

} // namespace server
