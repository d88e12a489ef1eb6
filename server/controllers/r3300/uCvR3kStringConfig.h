#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>
#include <span>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kInvalidStringNumber, ECvModbSequence);

// A string's configuration as the controller keeps it, limits in volts and
// degrees or as their no-value codes.
struct TStringConfig {
    std::uint8_t CellType = 0; // monoblock type; 0: the string is not configured
    std::uint8_t SetDefaultsBitmap = 0;
    std::uint8_t CurrentLoc = 0;   // current-transducer channel, 0: none
    std::uint8_t CurrentR3300 = 0; // the slave with the current transducer
    std::uint8_t TempLoc = 0;      // temperature-sensor channel, 0: none
    std::uint8_t TempR3300 = 0;    // the slave with the temperature sensor
    std::uint16_t StartMB = 0;
    std::uint16_t EndMB = 0;
    std::uint8_t AuxR3300 = 0;
    std::uint8_t Options = 0;
    double LowLimit = 0;  // string voltage
    double HighLimit = 0; // string voltage
    double MBVarLim = 0;  // monoblock variation
    double MinFloatV = 0; // string voltage
    std::uint16_t Unused5 = 0; // the battery type
    std::uint16_t AmpHours = 0;
    double MBMinIdleV = 0; // monoblock voltage
    std::uint16_t ImpState = 0;
    double PostTempVarLim = 0; // post-temperature variation
    std::uint16_t Unused4 = 0;
};

// The configuration of one string. Read selects the string and reads its
// block; Write only selects it.
class TCvR3kStringConfig : public TCvModBSequence {
public:
    static constexpr int MaxStringNumber = 32;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kStringConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int StringNumber() const { return FStringNumber; }
    // 1 to MaxStringNumber; others raise ECvR3kInvalidStringNumber.
    void SetStringNumber(int stringNumber);

    const TStringConfig &Data() const { return FData; }
    double GetLowLim() const { return FData.LowLimit; }
    double GetHighLim() const { return FData.HighLimit; }
    double GetFloatLim() const { return FData.MinFloatV; }
    double GetMBVariationLim() const { return FData.MBVarLim; }
    double GetMBMinIdleV() const { return FData.MBMinIdleV; }
    double GetMBPosTempVarLim() const { return FData.PostTempVarLim; }

protected:
    void DoExecute() override;

private:
    void DecodeRegisters(std::span<const std::uint16_t, 16> regs);

    int FStringNumber = 1;
    TStringConfig FData;
};

// Which of strings 1-16 are configured: those with a monoblock model.
class TCvR3kStringsMBModels : public TCvModBSequence {
public:
    static constexpr int Strings = 16;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kStringsMBModels(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // Each string's model register; 0xFFFF each until read, and again after
    // a Write, which sends nothing.
    const std::array<std::uint16_t, Strings> &MBModels() const { return FMBModels; }
    // Flag k - 1 tells whether string k is configured.
    std::array<bool, Strings> GetStringsConfigured() const;

protected:
    void DoExecute() override;

private:
    std::array<std::uint16_t, Strings> FMBModels;
};

} // namespace server
