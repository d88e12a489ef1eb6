#pragma once

#include "KroShare/uItem.h"
#include "model/uModelNamespace.h"

namespace model {

class TCvEvent;
class TCvEvents;
class TReadingStatusResult;

// Turns a confirmed out-of-limit reading of the dashboard status check into
// a new event of the matching kind, ready for the alarm manager to compare,
// store and publish. No state: any thread may call it on lists that no
// other thread uses meanwhile.
class TDashboardEventAdapter {
public:
    // The event kind of a reading type: 1 TCvEvMBVoltage, 2 TCvEvTemperature,
    // 3 TCvEvChainVoltage, 4 TCvEvCurrent, 5 TCvEvImpedanceBase,
    // 7 TCvEvMBPostTemp, any other the plain TCvEvent.
    static TItemClass ConvertDashboardAlarmToClassType(int readingType);

    // Appends a new event of the reading's kind to the list, which owns it,
    // and fills it from the reading (update bracket closed). ReadingState is
    // 2 below the low limit, else 1 above the high limit, else 0; a limit or
    // reading of -1000000 (none) is never compared.
    static TCvEvent &ConvertDashboardReadingToEvent(TCvEvents &events, const TReadingStatusResult &result);
};

} // namespace model
