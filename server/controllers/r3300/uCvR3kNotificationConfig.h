#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Which notifications the controller sends to the server on its own: alarm
// notifications and timed ones. Read reads the settings, Write writes them.
class TCvR3kNotificationConfig : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kNotificationConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool Alarm() const { return FAlarm; }
    void SetAlarm(bool alarm) { FAlarm = alarm; }
    bool Timed() const { return FTimed; }
    void SetTimed(bool timed) { FTimed = timed; }

protected:
    void DoExecute() override;

private:
    bool FAlarm = false;
    bool FTimed = false;
};

} // namespace server
