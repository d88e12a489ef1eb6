#pragma once

// The codes of a site configuration comparison and the texts the client
// shows for them.

#include "KroShare/uItem.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string_view>

namespace server {

// What a difference is about. An input of a kind without a code of its own
// counts as cotMonitor.
enum TComparisonObjectType : int {
    cotMonitor = 0,
    cotSite = 1,
    cotConnection = 2,
    cotBatteryType = 3,
    cotMonoblockVoltage = 4,
    cotAmbientTemperature = 5,
    cotStringVoltage = 6,
    cotCurrent = 7,
    cotImpedance = 8,
    cotPostTemperature = 9,
};

enum TComparisonResultType : std::uint8_t {
    crtCreateNew = 0, // in the compared configuration, missing from the database
    crtDelete = 1,    // only in the database; the comparison never reports it
    crtUpdate = 2,    // a field's values differ
};

// The code of exactly this device-input class (a derived class is not its
// base's kind).
TComparisonObjectType ComparisonObjectTypeOfInput(TItemClass inputClass);

// "Monitor Configuration", "Site Configuration", ...; empty for a code
// outside the table.
std::string_view ComparisonObjectTypeText(int objectType);
// "Create new", "Delete", "Update"; empty for another code.
std::string_view ComparisonResultTypeText(int resultType);

} // namespace server
