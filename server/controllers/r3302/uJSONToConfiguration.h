#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/sites/uR3302BatteryInfo.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "server/controllers/r3302/uJSONToObjects.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <string_view>

namespace server {

// Reads an R3302 configuration document: the controller's identity, one
// device input of the right kind per measurement point and R3302 type, the
// strings with their monoblock ranges, the string details and the battery
// settings of the strings. Lithium systems also get eight system-level
// inputs (voltage, current, charge, health, cell extremes) once per
// controller.
class TJSONToConfiguration : public TJSONToObjects {
public:
    // More device inputs than this fail the parse: a document of a few
    // hundred kilobytes could otherwise make millions of records.
    static constexpr int DefaultMaxDeviceInputs = 100000;

    TJSONToConfiguration(std::string_view text, int r3300Id, int maxDeviceInputs = DefaultMaxDeviceInputs)
        : TJSONToObjects(text, r3300Id), FMaxDeviceInputs(maxDeviceInputs)
    {
    }

    void Parse() override;

    TDeviceInputs &DeviceInputs() { return FDeviceInputs; }
    TR3300MBStringList &Strings() { return FStrings; }
    TStringDetails &StringDetails() { return FStringDetails; }
    TR3302BatteryInfoes &BatteryInfoes() { return FBatteryInfoes; }

    const std::string &Sitename() const { return FSitename; }
    const std::string &SoftwareVersion() const { return FSoftwareVersion; }
    const std::string &HardwareVersion() const { return FHardwareVersion; }
    const std::string &Timezone() const { return FTimezone; }
    const std::string &IPAddress() const { return FIPAddress; }
    const std::string &SerialNumber() const { return FSerialNumber; }
    bool SupportsAlarmWS() const { return FSupportsAlarmWS; }
    bool IsLithium() const { return FIsLithium; }

private:
    void ReadSystemInfo(const nlohmann::json &systemInfo);
    void ReadStringSettings(const nlohmann::json &settings);
    void ReadScopeHierarchyItems(const nlohmann::json &items);
    // Builds the input of R3302 type `type` at the point; nothing for a
    // type without a device-input class.
    void CreateDeviceInputForR3302MeasurementType(int stringNumber, std::string_view name, int scopeHierarchyId,
                                                  int type, int monoblockNumber);
    void CreateVirtualDeviceInputs();
    void ApplyMeasurementTypeNames(const nlohmann::json &types);
    void ConvertDeviceInputsToStrings();

    const int FMaxDeviceInputs;
    TDeviceInputs FDeviceInputs;
    TR3300MBStringList FStrings;
    TStringDetails FStringDetails;
    TR3302BatteryInfoes FBatteryInfoes;
    std::string FSitename;
    std::string FSoftwareVersion;
    std::string FHardwareVersion;
    std::string FTimezone;
    std::string FIPAddress;
    std::string FSerialNumber;
    bool FSupportsAlarmWS = false;
    bool FIsLithium = false;
};

} // namespace server
