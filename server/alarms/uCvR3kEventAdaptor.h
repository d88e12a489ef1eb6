#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroExceptions.h"
#include "server/controllers/r3300/uR3kAlarmPacket.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerParameters.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace model {
class TCvEvent;
class TMonitorAlarmDetail;
} // namespace model

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kEventAdaptorException, Exception);

// How each R3300 alarm index (1 to 96) becomes an event of a record class
// and event type, and back. Stateless: any thread may call it. Indexes 0, 8,
// 27, 32, above 96 and below 0 are unknown; their lookups raise
// ECvR3kEventAdaptorException "Unknown R3300 Alarm Index <index>".
class TCvR3kEventAdaptor {
public:
    static int GetEventTypeIDByR3kID(int index);
    static TItemClass FindByR3kID(int index);

    // The alarm index of an event; -1 for no event and for a memory event
    // whose Detail is not 1 to 5. An unknown mode of a string, chain-voltage,
    // current or monoblock-voltage event raises "Unknown Alarm mode type.
    // <mode>", a record class outside the table with an event type other
    // than 10 to 13 "Unknown EventTypeId".
    static int GetAlarmIDbyEventType(const TCvEvent *event);

    // Fills the fields of the event's own record class from the packet; a
    // class without a fill raises "no event handler". Opens no update
    // bracket of its own.
    static void FillItem(TCvEvent &event, const TR3kAlarmPacket &packet);

    // The reading letter of a category: "L" low (1, 3, 5), "H" high (2, 4,
    // 6), the current text for 255 and "U" for any other.
    static std::string DecodeCategory(int category, std::string_view current);
    // 2 low (1, 3, 5), 1 high (2, 4, 6), 0 otherwise.
    static int DecodeReadingState(int category);
    // The TStringState of a mode letter: "F" float, "D" discharge, "C"
    // charge, "L" idle, anything else none.
    static int StringModeToStringState(std::string_view mode);
};

// The auto-clear method of each alarm register, indexed 1 to 96.
using TAutoClearMethods = std::array<TAutoClearMethod, TServerParameters::AlarmRegisterCount + 1>;

// True when the controller's alarms of the index (1 to 95) stay until the
// system clears them.
bool RegisterTypeIsLatching(int index, const TAutoClearMethods &methods);

// The packet of a cached detail; the unit byte is the detail's UnitNumber.
TR3kAlarmPacket ConvertCacheToRecord(const TMonitorAlarmDetail &detail);

// Fills a new event from a packet, the controller's key kept whole, inside
// one update of the event. The event must be of the index's record class.
void ConvertRecordToEvent(const TR3kAlarmPacket &packet, int r3300ID, TCvEvent &event);

// A new event of the detail's alarm, its state "N  ", ready to be stored;
// raises for an unknown index.
std::unique_ptr<TCvEvent> CreateEventFromDetail(const TMonitorAlarmDetail &detail, const TAutoClearMethods &methods);

} // namespace server
