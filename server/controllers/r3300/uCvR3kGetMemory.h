#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <span>
#include <vector>

namespace server {

// A failed memory load. Retry marks the controller's conditions worth
// trying again later (request error, monitor offline, LAN error): callers
// pass those on instead of logging them and going on.
class ECvR3kGetMemory : public ECvModbSequence {
public:
    using ECvModbSequence::ECvModbSequence;
    const char *ClassName() const noexcept override { return "ECvR3kGetMemory"; }

    bool Retry() const noexcept { return FRetry; }
    void SetRetry(bool retry) noexcept { FRetry = retry; }

private:
    bool FRetry = false;
};

// The archive (trigger) ids of a memory kind.
class TIdList {
public:
    void Add(std::uint16_t id) { FItems.push_back(id); }
    // An index outside the list raises EListError.
    std::uint16_t GetItems(int index) const;
    void SetItems(int index, std::uint16_t id);
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }
    // The non-zero registers from the last to the first, in place of the
    // list's ids: the controller keeps the newest archive last.
    void FromRegs(std::span<const std::uint16_t> regs);
    const std::vector<std::uint16_t> &Items() const { return FItems; }

private:
    std::vector<std::uint16_t> FItems;
};

// Reads one of a controller's measurement memories: asks the controller to
// load it, polls every 200 ms until it is loaded (for up to Timeout ms by the
// clock that rules read, Now), then reads its information block with the
// archive ids and its samples. The memory stays loaded on the controller.
// Read and Write do the same.
class TCvR3kGetMemory : public TCvModBSequence {
public:
    static constexpr int MaxSamples = 255;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kGetMemory(TCvModBConnection &connection, std::uint8_t modbusAddress);

    void SetChannel(std::uint16_t channel) { FChannel = channel; }
    void SetGetData(bool getData) { FGetData = getData; }
    void SetGetInfo(bool getInfo) { FGetInfo = getInfo; }
    // The measurement kind, or R3300_MEMORY_INFO_ONLY for the information
    // block alone.
    void SetMeasurementType(std::uint8_t kind) { FMeasurementType = kind; }
    void SetMeasAsEnum(TMeasurementTypes kind) { FMeasurementType = static_cast<std::uint8_t>(kind); }
    TMeasurementTypes GetMeasAsEnum() const { return static_cast<TMeasurementTypes>(FMeasurementType); }
    // The impedance memory holds ohmic values only, so it sets the kind too.
    void SetMemoryTypeAsEnum(TMemoryTypes type);
    TMemoryTypes MemoryType() const { return FMemoryType; }
    // 0 to 255 samples per read; another number raises ECvR3kGetMemory.
    void SetSamples(int samples);
    // 0: each sample is a two-register float (currents); else one register.
    void SetScale(int scale) { FScale = scale; }
    // From 1; 0 or less raises ECvR3kGetMemory.
    void SetStartPos(int startPos);
    // The archive id to load; 0 for the current memory.
    void SetTriggerId(std::uint16_t triggerId) { FTriggerId = triggerId; }
    // Whether the last archive id read is replaced by 0 (the newest id is
    // the current memory's).
    void SetZeroLast(bool zeroLast) { FZeroLast = zeroLast; }
    // The longest wait for the load, in ms.
    void SetTimeout(std::uint16_t milliseconds) { FTimeout = milliseconds; }

    const TRttiMemoryInfo &MemoryInfo() const { return FMemoryInfo; }
    const TIdList &ArchiveIds() const { return FArchiveIds; }
    const TRawMemoryData &MemoryData() const { return FMemoryData; }

protected:
    void DoExecute() override;

private:
    void LoadMemory();
    void ReadInfo();
    void ReadSamples();
    void ConvertSamplesToRawMemoryData(std::span<const std::uint16_t> regs);

    // The caller's, written by the queue thread while the caller waits.
    TMemoryTypes FMemoryType = MT_CDF;
    std::uint8_t FMeasurementType = MT_Voltage;
    std::uint16_t FChannel = 1;
    std::uint16_t FTriggerId = 0;
    bool FGetInfo = true;
    bool FGetData = true;
    bool FZeroLast = true;
    int FScale = 1;
    int FSamples = 100;
    int FStartPos = 1;
    std::uint16_t FTimeout = 20000;
    TRttiMemoryInfo FMemoryInfo;
    TIdList FArchiveIds;
    TRawMemoryData FMemoryData;
};

} // namespace server
