#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace server {

// A block of registers read or written as a record. Its bytes are those of
// the controller's own structure: byte 2k is the low byte of register k and
// byte 2k+1 its high byte, so a 16-bit field is its register's value.
class TRttiRecord {
public:
    virtual ~TRttiRecord() = default;

    // The record's registers.
    virtual std::span<std::uint16_t> GetRecordInfo() = 0;
    virtual std::span<const std::uint16_t> GetRecordInfo() const = 0;

    // Copies the record's size from the front of the list; a shorter list
    // raises ERangeError and leaves the record as it was.
    void FromRegs(std::span<const std::uint16_t> regs);
    std::vector<std::uint16_t> ToRegs() const;
    int GetNumWords() const { return static_cast<int>(GetRecordInfo().size()); }
    // Copies a record of the same class; any other source is ignored.
    void Assign(const TRttiRecord &source);

protected:
    TRttiRecord() = default;
    TRttiRecord(const TRttiRecord &) = default;
    TRttiRecord &operator=(const TRttiRecord &) = default;
};

// A record of N registers.
template <std::size_t N>
class TRttiRegisterRecord : public TRttiRecord {
public:
    std::span<std::uint16_t> GetRecordInfo() override { return FRegs; }
    std::span<const std::uint16_t> GetRecordInfo() const override { return FRegs; }

protected:
    std::uint16_t Reg(std::size_t k) const { return FRegs[k]; }
    std::uint8_t Byte(std::size_t i) const
    {
        const std::uint16_t reg = FRegs[i / 2];
        return static_cast<std::uint8_t>(i % 2 == 0 ? reg & 0xFF : reg >> 8);
    }
    std::uint32_t TwoRegs(std::size_t k) const { return static_cast<std::uint32_t>(FRegs[k + 1]) << 16 | FRegs[k]; }

    std::array<std::uint16_t, N> FRegs{};
};

// The information block of a loaded memory.
class TRttiMemoryInfo : public TRttiRegisterRecord<13> {
public:
    std::uint16_t wTimeMMSS() const { return Reg(0); }
    std::uint16_t wTimeHH() const { return Reg(1); }
    std::uint16_t wDateMMDD() const { return Reg(2); }
    std::uint16_t wDateYY() const { return Reg(3); }
    // Samples stored.
    std::uint16_t wPosition() const { return Reg(4); }
    std::uint16_t wState() const { return Reg(5); }
    std::uint16_t wInterval() const { return Reg(6); }
    std::uint16_t wTemp() const { return Reg(7); }
    std::uint16_t wFlags() const { return Reg(8); }
    std::uint16_t wCap1stInterval() const { return Reg(9); }
    std::uint16_t wSize() const { return Reg(10); }
    std::uint16_t wCap1stSize() const { return Reg(11); }
    // The memory's archive id, 0 for none.
    std::uint16_t wTriggerID() const { return Reg(12); }

    // The low byte of wState, except that an armed memory (paused or not)
    // without trigger id that holds samples is full.
    TMemoryStates GetState() const;
    // The start time; raises EConvertError for registers that hold no date.
    TDateTime GetTimestamp() const;
};

// A monoblock's configuration; the server interprets wChgDisLim and wFltLim.
class TRttiMBCfg : public TRttiRegisterRecord<10> {
public:
    // The monoblock's local channel and the slave that measures it.
    std::uint8_t byLoc() const { return Byte(0); }
    std::uint8_t byR3300() const { return Byte(1); }
    std::uint16_t wID() const { return Reg(1); }
    std::uint16_t wModel() const { return Reg(2); }
    std::uint16_t wGain() const { return Reg(3); }
    std::int16_t iOffset() const { return static_cast<std::int16_t>(Reg(4)); }
    std::uint16_t wString() const { return Reg(5); }
    // Indexes of the limit pairs in the monoblock limit table.
    std::uint16_t wChgDisLim() const { return Reg(6); }
    std::uint16_t wFltLim() const { return Reg(7); }
    std::uint8_t bySWVersion() const { return Byte(16); }
    std::uint8_t byPostTemp() const { return Byte(17); }
};

// A current transducer's configuration; its floats are two registers each.
class TRttiCurrentConfig : public TRttiRegisterRecord<18> {
public:
    float GetDisThreshold() const;
    float GetOffsetAtt() const;
    float GetGain() const;
    float GetOffset() const;
    std::uint16_t wTransducerNum() const { return Reg(8); }
    std::uint16_t Chain() const { return Reg(9); }
    float GetChgLimit() const;
    float GetDisLimit() const;
    float GetFltLimit() const;
    std::uint16_t wTransducerType() const { return Reg(17); }
};

// A temperature sensor's configuration. Its limits are whole degrees; a
// register of 255 means not set, which reads as -1000000.
class TRttiTempConfig : public TRttiRegisterRecord<8> {
public:
    std::uint16_t Chain() const { return Reg(0); }
    double GetMax() const { return LimitOf(Reg(1)); }
    double GetMin() const { return LimitOf(Reg(2)); }
    // Truncated to whole degrees; -1000000 stores "not set". A value no
    // register can hold raises ERangeError.
    void SetMax(double value) { FRegs[1] = RegisterOf(value); }
    void SetMin(double value) { FRegs[2] = RegisterOf(value); }
    std::uint16_t TransducerNum() const { return Reg(3); }
    bool IsR3300() const { return FIsR3300; }

private:
    static double LimitOf(std::uint16_t reg);
    static std::uint16_t RegisterOf(double value);

    bool FIsR3300 = true;
};

// A digital input's description (30 bytes) and alarm delay.
class TRttiInputAlarmConfig : public TRttiRegisterRecord<16> {
public:
    // The non-zero description bytes in byte order: each register gives its
    // low byte first.
    std::string GetDescription() const;
    std::uint8_t GetAlarmDelay() const { return Byte(30); }
};

enum TInvalidDataReason : std::uint8_t {
    invModuleNotResponding = 0,
    invUnderRange = 1,
    invOverRange = 2,
    invUnknown = 3,
};

// One sample of a memory.
class TRawMemoryDataItem {
public:
    double Value() const { return FValue; }
    void SetValue(double value) { FValue = value; }
    bool Valid() const { return FValid; }
    void SetValid(bool valid) { FValid = valid; }
    TInvalidDataReason InvalidReason() const { return FInvalidReason; }
    void SetInvalidReason(TInvalidDataReason reason) { FInvalidReason = reason; }
    void Assign(const TRawMemoryDataItem &source) { *this = source; }

private:
    double FValue = 0.0;
    bool FValid = false;
    TInvalidDataReason FInvalidReason = invUnknown;
};

// The samples of a memory in order. Items keep their place while more are
// added.
class TRawMemoryData {
public:
    TRawMemoryDataItem &Add() { return FItems.emplace_back(); }
    // An index outside the list raises EListError.
    TRawMemoryDataItem &GetItems(int index);
    const TRawMemoryDataItem &GetItems(int index) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::deque<TRawMemoryDataItem> FItems;
};

} // namespace server
