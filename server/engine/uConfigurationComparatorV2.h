#pragma once

// Compares two site configurations, the database's (A) with one from an item
// XML document (B), and lists what B has that A lacks or holds otherwise.

#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "server/engine/uConfigurationComparatorV2Def.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <utility>
#include <vector>

namespace server {

// One difference. A missing record has no field name and field index 0; a
// field's index is its position in its class's field order, and the record
// state, which is no field, takes the position after the last field.
struct TComparisonResult {
    std::string Description;
    bool Apply = false;
    int ObjectType = cotMonitor;
    std::string FieldName;
    int FieldIndex = 0;
    // The comparison leaves both 0.
    int ObjectMonoblockNumber = 0;
    int ObjectStringNumber = 0;
    // Positions in the lists of A and B (see TConfigurationComparatorV2).
    int Object1Index = 0;
    int Object2Index = 0;
    TComparisonResultType ResultType = crtCreateNew;
};

class TComparisonResults {
public:
    void Clear() { FItems.clear(); }
    void Add(TComparisonResult result) { FItems.push_back(std::move(result)); }
    const TComparisonResult &GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<TComparisonResult> FItems;
};

// One site configuration. The records belong to the loader that filled it
// and stay valid while that loader lives and loads nothing else; a record or
// list not loaded is nullptr.
struct TConfigurationComparisonObjectV2 {
    const TCvR3300 *R3300 = nullptr;
    const TSiteInfo *SiteInfo = nullptr;
    const TConnectionInfo *ConnInfo = nullptr;
    const TBatteryTypes *BatteryTypes = nullptr;
    const TDeviceInputs *DeviceInputs = nullptr;
};

// Compares record by record:
// - the controller, site and connection records field by field and by
//   record state, each pair only when both are there and of exactly the
//   same class;
// - each battery type of B with every battery type of A of exactly the same
//   Model; without one, "Create new" with Object2Index its position in B and
//   Object1Index the number of A's battery types;
// - each input of B with the last input of A of exactly its class at its
//   string and monoblock number; without one, "Create new" with
//   Object2Index its position in B and Object1Index -1.
// Field updates carry both positions 0. What only A holds gives nothing.
// One thread at a time.
class TConfigurationComparatorV2 {
public:
    // Empties the results, then compares when both configurations are given.
    // The configurations need to live only during the call.
    void CompareConfigurations(const TConfigurationComparisonObjectV2 *a, const TConfigurationComparisonObjectV2 *b);
    // Valid until the comparator compares again or goes.
    const TComparisonResults &GetConfigurationResults() const { return FConfigurationResults; }

private:
    void CompareItem(const TItem *a, const TItem *b, int objectType);
    void CompareBatteries(const TBatteryTypes &a, const TBatteryTypes &b);
    void CompareDeviceInputs(const TDeviceInputs &a, const TDeviceInputs &b);

    TComparisonResults FConfigurationResults;
};

} // namespace server
