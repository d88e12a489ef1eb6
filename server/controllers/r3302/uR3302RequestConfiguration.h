#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/sites/uR3302BatteryInfo.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// The controller's configuration document (GET
// "api-velto-v1.0/configuration") read into device inputs, strings, string
// details and battery settings of the connection's controller, with its
// identity texts. The site name comes with every character a file name must
// not hold replaced by "_".
class TR3302RequestConfiguration : public TR3302Request {
public:
    explicit TR3302RequestConfiguration(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; a failed request leaves them empty.
    const TDeviceInputs &DeviceInputs() const { return FDeviceInputs; }
    const TR3300MBStringList &Strings() const { return FStrings; }
    const TStringDetails &StringDetails() const { return FStringDetails; }
    const TR3302BatteryInfoes &BatteryInfoes() const { return FBatteryInfoes; }
    const std::string &Sitename() const { return FSitename; }
    const std::string &SoftwareVersion() const { return FSoftwareVersion; }
    const std::string &HardwareVersion() const { return FHardwareVersion; }
    const std::string &Timezone() const { return FTimezone; }
    const std::string &SerialNumber() const { return FSerialNumber; }
    bool SupportsAlarmWS() const { return FSupportsAlarmWS; }
    bool IsLithium() const { return FIsLithium; }

protected:
    void DoExecute() override;

private:
    TDeviceInputs FDeviceInputs;
    TR3300MBStringList FStrings;
    TStringDetails FStringDetails;
    TR3302BatteryInfoes FBatteryInfoes;
    std::string FSitename;
    std::string FSoftwareVersion;
    std::string FHardwareVersion;
    std::string FTimezone;
    std::string FSerialNumber;
    bool FSupportsAlarmWS = false;
    bool FIsLithium = false;
};

} // namespace server
