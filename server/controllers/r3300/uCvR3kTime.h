#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kTime, ECvModbSequence);

// The controller's clock. Read reads it (a field the clock cannot hold reads
// as its first value); Write sets it to Time.
class TCvR3kTime : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kTime(TCvModBConnection &connection, std::uint8_t modbusAddress);

    TDateTime Time() const { return FTime; }
    // Milliseconds are dropped on the wire; a time the clock cannot hold
    // (before 1900) makes Write raise ECvR3kTime without sending anything.
    void SetTime(TDateTime time) { FTime = time; }

protected:
    void DoExecute() override;

private:
    TDateTime FTime;
};

} // namespace server
