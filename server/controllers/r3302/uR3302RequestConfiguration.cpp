#include "server/controllers/r3302/uR3302RequestConfiguration.h"

#include "KroShare/uKroUtils.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

void TR3302RequestConfiguration::DoExecute()
{
    std::string text;
    Connection().GetRaw("api-velto-v1.0/configuration", text);
    TJSONToConfiguration reader(text, Connection().MonitorId());
    reader.Parse();
    FDeviceInputs.Assign(reader.DeviceInputs());
    FStrings.Assign(reader.Strings());
    FStringDetails.Assign(reader.StringDetails());
    FBatteryInfoes.Assign(reader.BatteryInfoes());
    FSitename = Replace(reader.Sitename(), "_");
    FSoftwareVersion = reader.SoftwareVersion();
    FHardwareVersion = reader.HardwareVersion();
    FTimezone = reader.Timezone();
    FSerialNumber = reader.SerialNumber();
    FSupportsAlarmWS = reader.SupportsAlarmWS();
    FIsLithium = reader.IsLithium();
}

} // namespace server
