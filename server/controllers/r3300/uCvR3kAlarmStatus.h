#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string>

namespace server {

// Reads which alarms of a controller are active (Read) and clears alarms
// (Write): 96 alarms on firmware with input alarms (32 system alarms, then
// digital inputs 1-64), otherwise 24. It runs ahead of the ordinary
// requests in its connection's queue.
class TCvR3kAlarmStatus : public TCvModBSequence {
public:
    static constexpr int MaxAlarms = 96;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kAlarmStatus(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool InsertTopOfQueue() const override { return true; }

    // One letter per alarm, letter i - 1 for alarm i: "A" active, "I"
    // inactive. A read leaves 96 letters, the controller's alarm count of
    // them read.
    const std::string &Alarms() const { return FAlarms; }
    // For a clear: the alarms whose letter is "A"; letters past the end of
    // the text count as "I".
    void SetAlarms(std::string alarms) { FAlarms = std::move(alarms); }
    TCvAlarmStatus State() const { return FState; }
    // A clear of every alarm, whatever the letters.
    bool ClearAllAlarms() const { return FClearAllAlarms; }
    void SetClearAllAlarms(bool clearAll) { FClearAllAlarms = clearAll; }

protected:
    void DoExecute() override;

private:
    void GetAlarmStatus(bool inputAlarms);
    void ClearAlarms(bool inputAlarms);

    // The caller's, written by the queue thread while the caller waits.
    std::string FAlarms = std::string(MaxAlarms, 'I');
    TCvAlarmStatus FState = asInActive;
    bool FClearAllAlarms = false;
};

} // namespace server
