#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Deletes a memory of a string once it has been downloaded: Write deletes,
// Read sends nothing. A capacity delete holds the connection for at least
// 1.5 s while the controller deletes.
class TCvR3kDeleteMemory : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kDeleteMemory(TCvModBConnection &connection, std::uint8_t modbusAddress);

    void SetMemoryTypes(TMemoryTypes type) { FMemoryTypes = type; }
    void SetStringIndex(std::uint16_t stringIndex) { FStringIndex = stringIndex; }
    // An archived capacity memory's id; 0 for the string's current one.
    void SetTrigID(std::uint16_t trigID) { FTrigID = trigID; }

    // The register of the delete command; 0 for a type without one. An
    // archived capacity memory's register depends on the controller's
    // capability, which may be read from it first.
    std::uint16_t GetModbusRegAddress();

protected:
    void DoExecute() override;

private:
    void DeleteCapacity();

    // The caller's, written by the queue thread while the caller waits.
    TMemoryTypes FMemoryTypes = MT_CDF;
    std::uint16_t FStringIndex = 0;
    std::uint16_t FTrigID = 0;
};

} // namespace server
