#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>
#include <string>

namespace server {

// Reads the charge state of strings 1-16: four bits per string on firmware
// with intermittent charging, two bits otherwise. Read and Write do the same.
class TCvR3kStringState : public TCvModBSequence {
public:
    static constexpr int StringCount = 16;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kStringState(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // The state code (TStringStates, or another code the controller sent)
    // of string 1-16; another string number raises ERangeError.
    int GetStringState(int stringNumber) const;
    // "Charge", "Float", "Invalid", "Discharge", "Idle"; any other code
    // gives `unknown`.
    std::string GetStringStateAsString(int stringNumber, std::string unknown = "") const;

    const std::array<std::uint16_t, 4> &ModbRegs() const { return FModbRegs; }

protected:
    void DoExecute() override;

private:
    // The caller's, written by the queue thread while the caller waits.
    std::array<std::uint16_t, 4> FModbRegs{};
    std::array<std::uint8_t, StringCount> FStringStates{};
};

} // namespace server
