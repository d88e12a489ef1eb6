#pragma once

#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <map>
#include <string>
#include <utility>

namespace model {
class TDeviceInput;
class TDeviceInputs;
class TR3302Limit;
class TR3302StringStateThreshold;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

// The controller's limits document (GET "api-velto-v1.0/limits") written
// into the caller's device inputs of the controller: the alarm limits and
// warnings of each string state, ohmic baselines, the string-current
// thresholds and the float voltage. The key of each input whose value
// changed is appended to the caller's list, once per entry that changed it;
// every input of the controller takes the document's version.
//
// A malformed document fails before any input is touched.
class TR3302RequestLimits : public TR3302Request {
public:
    // Only entries of the string `stringNumber` are applied; -2: of every
    // string. The inputs and the key list must outlive the request.
    TR3302RequestLimits(TR3302Connection &connection, TDeviceInputs &deviceInputs, TIntegerList &updatedDeviceInputIds,
                        int stringNumber);

protected:
    void DoExecute() override;

private:
    // The last input at the scope id of the device type of the R3302 type.
    TDeviceInput *GetDeviceInput(int scopeHierarchyId, int measurementTypeId) const;
    // Whether the entry's string is the one asked for.
    bool Selected(int scopeHierarchyId) const;
    void UpdateLimit(const TR3302Limit &limit);
    void UpdateThreshold(const TR3302StringStateThreshold &threshold);
    void Updated(const TDeviceInput &input);

    // Constant after construction.
    TDeviceInputs &FDeviceInputs;
    TIntegerList &FUpdatedDeviceInputIds;
    const int FStringNumber;

    // Lookups over FDeviceInputs, made once per run: the string number of
    // the first input at each scope id, the last input of each scope id and
    // device type.
    std::map<int, int> FStringOfScope;
    std::map<std::pair<int, std::string>, TDeviceInput *> FInputOfScopeAndType;
};

} // namespace server
