#pragma once

#include "KroShare/uIntegerList.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"

#include <array>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

namespace reports {

// A named value of the configuration details and the caption a report's
// configuration block prints beside it.
struct TConfigurationCaption {
    const char *Key;
    const char *Caption;
};

// The values of a report's configuration block in their order, with their
// captions.
inline constexpr std::array<TConfigurationCaption, 14> ConfigurationCaptions{{
    {"Description", "Description:"},
    {"Reference", "Reference:"},
    {"BatterySystemRating", "Battery System Rating:"},
    {"UPSManufacturer", "Charger/UPS Manufacturer:"},
    {"UPSModel", "Charger/UPS Model:"},
    {"Misc1", "Misc. 1:"},
    {"Misc2", "Misc. 2:"},
    {"BatteryManufacturer", "Manufacturer:"},
    {"BatteryModel", "Model:"},
    {"BatteryVoltage", "Battery Voltage:"},
    {"BatteryCapacity", "Capacity:"},
    {"BatteryAge", "Age At Installation:"},
    {"DateOfInstallation", "Installation Date:"},
    {"BatteryWarrantyPeriod", "Warranty Period:"},
}};

// A site's information and battery type, its string and monoblock numbers
// and the strings a report covers, answered as the display texts of a
// report's configuration block. Own copies of everything handed in, so the
// records passed may be freed at once. One thread at a time.
class TConfigurationDetails {
public:
    TConfigurationDetails();

    // Copies the record; a missing one (nullptr) changes nothing.
    void SetSiteInfo(const TSiteInfo *siteInfo);
    void SetBatteryType(const TBatteryType *batteryType);
    // The site's string numbers and, per string in their order, its first
    // and last monoblock number. Nothing changes unless both are given.
    void SetStringAndMonoblockNumbers(const TIntegerList *stringNumbers, const TIntegerList *monoblockNumbers);
    // The strings the report covers; a missing list changes nothing.
    void SetUsedStrings(const TIntegerList *stringNumbers);

    // The display text of a named value ("BatteryAge", "UPSModel", ...; the
    // name's case matters); empty for an unknown name or one whose record
    // was not set. Never raises.
    std::string GetValueAsString(const std::string &name) const;
    // The used strings in their order joined by ", ", with each string's
    // monoblock count in brackets when asked: "1(24), 3(24)". A string
    // without monoblock numbers goes without its count, one whose range is
    // empty counts 0; monoblock numbers that do not come in pairs give
    // empty text. Never raises.
    std::string GetUsedStringDetails(bool withMonoblockCounts) const;

private:
    // Owned copies, replaced only by the setters.
    std::unique_ptr<TSiteInfo> FSiteInfo;
    bool FSiteInfoSet = false;
    std::unique_ptr<TBatteryType> FBatteryType;
    bool FBatteryTypeSet = false;
    TIntegerList FStringNumbers;
    TIntegerList FMonoblockNumbers;
    TIntegerList FUsedStrings;
};

} // namespace reports
