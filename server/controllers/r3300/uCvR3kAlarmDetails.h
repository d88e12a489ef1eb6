#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uR3kAlarmPacket.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// A failed or malformed alarm detail exchange.
KRO_DECLARE_EXCEPTION(ECvR3kAlarmDetail, ECvModbSequence);

// Reads the details of one alarm index (1-96) in one frame. It runs ahead of
// the ordinary requests in its connection's queue. Read and Write do the
// same.
class TCvR3kAlarmDetail : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kAlarmDetail(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool InsertTopOfQueue() const override { return true; }

    int AlarmIndex() const { return FPacket.FAlarmIndex; }
    // 1 to 96; another index raises ECvR3kAlarmDetail and the request keeps
    // the index it had.
    void SetAlarmIndex(int alarmIndex);

    const TR3kAlarmPacket &Packet() const { return FPacket; }
    // Whether the last read found an alarm at the index; the packet's
    // fields past the category and location are the alarm's only then.
    bool HasAlarm() const { return FHasAlarm; }

protected:
    void DoExecute() override;

private:
    // The caller's, written by the queue thread while the caller waits.
    TR3kAlarmPacket FPacket{.FAlarmIndex = 1};
    bool FHasAlarm = false;
};

} // namespace server
