#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>

namespace server {

// Walks the monoblock mapping from the first to the last monoblock asked
// for, ten at a time, and reads the detected-module block of every slave
// that measures one of them, once per slave. The accessors then place a
// monoblock: the slave that measures it, its local channel, port, module
// and circuit, and its module's flags. Read and Write do the same.
//
// The object outlives the call that ran it: its caller reads the results.
class TCvR3kDetectedMonoblocks : public TCvModBSequence {
public:
    static constexpr int MaxMonoblocks = 1280;
    static constexpr int SlaveCount = 16;
    static constexpr int ModuleCount = 80;
    using TModuleBlock = std::array<std::uint16_t, ModuleCount>;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kDetectedMonoblocks(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int StartMB() const { return FStartMB; }
    // The walk refuses a first monoblock outside 1-1280 before sending
    // anything (ECvModbSequence); it ends at the last monoblock, or at
    // monoblock 1280, after at least one block of ten.
    void SetStartMB(int mb) { FStartMB = mb; }
    int EndMB() const { return FEndMB; }
    void SetEndMB(int mb) { FEndMB = mb; }
    // Kept for the caller; the walk does not use them.
    int StringNumber() const { return FStringNumber; }
    void SetStringNumber(int stringNumber) { FStringNumber = stringNumber; }
    int R3300() const { return FR3300; }
    void SetR3300(int r3300ID) { FR3300 = r3300ID; }

    // By monoblock number 1-1280 (another raises ERangeError): the mapping
    // register read, 0 for a monoblock the walk did not reach. A slave byte
    // above 15 means unmapped.
    std::uint16_t MappedMonoblock(int mb) const;
    // The module registers read from slave 0-15, zeros unless retrieved.
    const TModuleBlock &DetectedModules(int slave) const;
    bool RetrievedModules(int slave) const;

    // Its local channel (ch): 1-80 circuit 2, 81-160 circuit 1.
    int GetLocalChannel(int mb) const;
    // The slave that measures it.
    int GetR3300(int mb) const;
    int GetPortNumber(int mb) const;
    int GetModuleIndex(int mb) const;
    int GetModuleNumber(int mb) const;
    int GetCircuit(int mb) const;
    // The high byte of its module's register; 0 for an unmapped monoblock
    // and a channel of 0 or above 160, which have no module register.
    int GetModuleFlags(int mb) const;
    // Bit 0 of the module flags on circuit 2, bit 2 on circuit 1.
    bool GetPostTemperature(int mb) const;

protected:
    void DoExecute() override;

private:
    void UpdateDetectedModules(int slave);

    // The caller's, written by the queue thread while the caller waits.
    int FStartMB = 1;
    int FEndMB = 1;
    int FStringNumber = 0;
    int FR3300 = 0;
    std::array<std::uint16_t, MaxMonoblocks> FMappedMonoblocks{};
    std::array<TModuleBlock, SlaveCount> FDetectedModules{};
    std::array<bool, SlaveCount> FRetrievedModules{};
};

} // namespace server
