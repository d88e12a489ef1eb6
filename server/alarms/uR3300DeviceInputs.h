#pragma once

#include "model/inputs/uDeviceInput.h"
#include "server/settings/uServerNamespace.h"

namespace model {
class TCvR3300;
class TR3300MBString;
class TR3300MBStringList;
} // namespace model

namespace server {

class TCvR3kDetectedMonoblocks;
class TServerServices;

// Builds the device inputs of an R3300's configured strings from what the
// controller reports: per monoblock its voltage, its ohmic value and
// baseline when the controller measures them, and its post temperature
// where a sensor is fitted; per string its voltage, and its current and
// ambient temperature where a transducer is configured. Nothing is saved.
//
// One object serves one call on one thread.
class TR3300DeviceInputs {
public:
    // Keeps references to all three, which must outlive the object; the new
    // inputs go into `deviceInputs`.
    TR3300DeviceInputs(const TServerServices &services, TDeviceInputs &deviceInputs, const TR3300MBStringList &strings,
                       const TCvR3300 &r3300);

    // String by string in list order: the monoblocks' inputs, then the
    // string-level ones. A controller request that fails raises its error;
    // the inputs added before it stay in the list.
    void CreateAllDeviceInputs();

private:
    void CreateMBDevices(const TR3300MBString &string, const TCvR3kDetectedMonoblocks &modules);
    // The string's real-time flag, read from the controller.
    bool IsPostTempPresent(int r3300Id, int stringNumber) const;
    void AddStringInput(TItemClass kind, const TR3300MBString &string);
    // Located at the unit, port, module and channel that measure it.
    void AddMBInput(TItemClass kind, const TR3300MBString &string, int mb, const TCvR3kDetectedMonoblocks &modules);

    // The caller's.
    const TServerServices &FServices;
    TDeviceInputs &FDeviceInputs;
    const TR3300MBStringList &FR3300MBStrings;
    const TCvR3300 &FR3300;
};

// Adds the inputs of the controller's configured strings to `deviceInputs`
// (see TR3300DeviceInputs).
void CreateDevicesForR3300(const TServerServices &services, const TCvR3300 &r3300, const TR3300MBStringList &strings,
                           TDeviceInputs &deviceInputs);

} // namespace server
