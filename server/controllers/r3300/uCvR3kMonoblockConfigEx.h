#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <vector>

namespace server {

// The extended configuration of one monoblock (ohmic values, limit-table
// indexes, post-temperature limits), read with the controller's custom
// request. Only controllers whose monoblock bus speaks protocol II have it:
// for the others nothing is sent and every result stays 0. Write sends
// nothing.
class TCvR3kMBConfigEx : public TCvModBSequence {
public:
    static constexpr int MaxMonoblock = 1280;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMBConfigEx(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int MBNum() const { return FMBNum; }
    // Checked when the request runs: outside 1 to MaxMonoblock it raises
    // ECvModbSequence.
    void SetMBNum(int monoblock) { FMBNum = monoblock; }

    // Ohmic values, or their special codes.
    float ZBase() const { return FZBase; }
    float Zavg() const { return FZavg; }
    // Indexes into the impedance and monoblock limit tables.
    std::uint8_t ZLimit() const { return FZLimit; }
    std::uint8_t VChgDisLim() const { return FVChgDisLim; }
    std::uint8_t VFloatLim() const { return FVFloatLim; }
    // The unit that measures the monoblock and its channel there.
    std::uint8_t R3300Addr() const { return FR3300Addr; }
    std::uint8_t Chan() const { return FChan; }
    std::uint8_t Bank() const { return FBank; }
    std::uint8_t SwVersion() const { return FSwVersion; }
    std::uint8_t ID() const { return FID; }
    // Degrees; -1000000 where not set, and always from controllers whose
    // reply has no post-temperature limits.
    float PostTempMax() const { return FPostTempMax; }
    float PostTempMin() const { return FPostTempMin; }
    // The reply as received: the short form, or the extended one.
    const std::vector<std::uint8_t> &RawInfo() const { return FRawInfo; }
    const std::vector<std::uint8_t> &RawInfoEx() const { return FRawInfoEx; }

protected:
    void DoExecute() override;

private:
    void ProcessReply(const std::vector<std::uint8_t> &reply);
    void ProcessExReply(const std::vector<std::uint8_t> &reply);
    // The fields both forms share.
    void DecodeCommonFields(const std::vector<std::uint8_t> &reply);

    int FMBNum = 1;
    float FZBase = 0;
    float FZavg = 0;
    std::uint8_t FZLimit = 0;
    std::uint8_t FVChgDisLim = 0;
    std::uint8_t FVFloatLim = 0;
    std::uint8_t FR3300Addr = 0;
    std::uint8_t FChan = 0;
    std::uint8_t FBank = 0;
    std::uint8_t FSwVersion = 0;
    std::uint8_t FID = 0;
    float FPostTempMax = 0;
    float FPostTempMin = 0;
    std::vector<std::uint8_t> FRawInfo;
    std::vector<std::uint8_t> FRawInfoEx;
};

} // namespace server
