#pragma once

#include "KroShare/uIntegerList.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>
#include <vector>

namespace server {

// A real-time register index the controller does not have.
KRO_DECLARE_EXCEPTION(ECvR3kMBRealTime, ECvModbSequence);

// Reads chosen per-monoblock real-time registers (indexes 0-159 of one
// statistic type) into a 160-register array, either in clusters of nearby
// indexes (the optimised read) or in one read from the base up to the
// highest index. Read and Write do the same.
class TCvR3kMBRealTime : public TCvModBSequence {
public:
    static constexpr int RegisterCount = 160;

    // Keeps a reference to `connection`, which must outlive the request.
    // `optimizedRead` is the server's REAL_TIME_OPTIMIZED_READ at the time
    // of the call. The registers are read from `modbusAddress` until
    // SetSlaveAddress chooses another slave.
    TCvR3kMBRealTime(TCvModBConnection &connection, std::uint8_t modbusAddress, bool optimizedRead);

    int StatType() const { return FStatType; }
    void SetStatType(int statType) { FStatType = statType; }
    std::uint8_t SlaveAddress() const { return FSlaveAddress; }
    void SetSlaveAddress(std::uint8_t slaveAddress) { FSlaveAddress = slaveAddress; }
    // Keeps a sorted copy and zeroes the result. An index outside 0-159
    // raises ECvR3kMBRealTime and changes nothing.
    void SetRegisterIndexes(const TIntegerList &indexes);
    const std::vector<int> &RegisterIndexes() const { return FRegisterIndexes; }

    // Register k of the statistic at position k: 0 unless k is one of the
    // indexes.
    const std::array<std::uint16_t, RegisterCount> &StatArray() const { return FStatArray; }

protected:
    void DoExecute() override;

private:
    std::uint16_t BaseRegister() const;
    bool IsWanted(int index) const;
    void UnoptimizedRead();
    void OptimizedRead();
    // Reads indexes first to last and keeps the wanted ones.
    void ReadRun(int first, int last);

    // Constant after construction.
    const bool FOptimizedRead;

    // The caller's, read by the queue thread while the caller waits.
    int FStatType = 1;
    std::uint8_t FSlaveAddress;
    std::vector<int> FRegisterIndexes;
    std::array<std::uint16_t, RegisterCount> FStatArray{};
};

} // namespace server
