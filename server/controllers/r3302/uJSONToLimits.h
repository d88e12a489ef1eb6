#pragma once

#include "model/limits/uR3302Limit.h"
#include "model/limits/uR3302StringStateThreshold.h"
#include "model/limits/uR3302StringStateThresholdV2.h"
#include "server/controllers/r3302/uJSONToObjects.h"
#include "server/settings/uServerNamespace.h"

#include <string_view>

namespace server {

// Reads an R3302 limits document: its version, the limits of "limits"
// followed by those of "ohmic_limits", the string-state thresholds and,
// when the document has them, the hysteresis thresholds. Every member of an
// entry must be there and may be null: a null number reads as -1000000.
class TJSONToLimits : public TJSONToObjects {
public:
    using TJSONToObjects::TJSONToObjects;

    void Parse() override;

    // The member's number at single precision and true; -1000000 and false
    // when it is null. A missing member or another type raises EJSONError.
    static bool ReadFloat(const nlohmann::json &object, std::string_view name, float &value);
    // The same for a whole number (rounded, halves to even).
    static bool ReadInteger(const nlohmann::json &object, std::string_view name, int &value);

    TR3302Limits &Limits() { return FLimits; }
    TR3302StringStateThresholds &Thresholds() { return FThresholds; }
    TR3302StringStateThresholdV2s &ThresholdV2s() { return FThresholdV2s; }
    int LimitsVersion() const { return FLimitsVersion; }

private:
    void AddLimit(const nlohmann::json &entry, bool stampVersion);
    void AddThreshold(const nlohmann::json &entry);
    void AddThresholdV2(const nlohmann::json &entry);

    TR3302Limits FLimits;
    TR3302StringStateThresholds FThresholds;
    TR3302StringStateThresholdV2s FThresholdV2s;
    int FLimitsVersion = 0;
};

} // namespace server
