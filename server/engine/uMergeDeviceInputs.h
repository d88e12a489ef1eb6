#pragma once

#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInput;
class TDeviceInputs;
} // namespace model

namespace server {

// Merges the device inputs a controller's configuration calls for with the
// stored ones, so that a stored input (its key, limits, names and history)
// stays in use wherever it still matches. No state: any thread may merge
// lists it owns.
class TMergeDeviceInputs {
public:
    TMergeDeviceInputs() = delete;

    // R3300: each controller input, in order, takes the first stored input
    // not taken yet of the same DeviceType text and MBNum (the string number
    // is not compared), which joins `merged` as a copy on the controller
    // input's string; one without a stored match joins as a copy of itself.
    // One log line per controller input, then "Unchanged: " and the
    // description of each stored input left over; those are not in `merged`.
    // The caller's lists stay as they are.
    static void MergeR3300DeviceInputs(const TDeviceInputs &controllerInputs, const TDeviceInputs &storedInputs,
                                       std::vector<std::string> &log, TDeviceInputs &merged);
    // R3302: each controller input, in order, is matched with the first
    // stored input of the same MeasurementTypeId, MBStringNum and MBNum,
    // which joins `merged` as a copy with the controller input's
    // ScopeHierarchyId; one without a match joins as a copy of itself.
    static void MergeControllerDeviceInputs(const TDeviceInputs &controllerInputs, const TDeviceInputs &storedInputs,
                                            TDeviceInputs &merged);
    // "PK:<key> Str:<string> MB:<monoblock> SHID:<scope id> MTID:<measurement
    // type id> Type:<class name>".
    static std::string DescribeDeviceInput(const TDeviceInput &input);
};

} // namespace server
