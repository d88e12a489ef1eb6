#include "server/controllers/r3302/uR3302Procedures.h"

#include "KroShare/uIntegerList.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302RequestConfiguration.h"
#include "server/controllers/r3302/uR3302RequestDigitalInputs.h"
#include "server/controllers/r3302/uR3302RequestDigitalInputsConfiguration.h"
#include "server/controllers/r3302/uR3302RequestDownloadEventList.h"
#include "server/controllers/r3302/uR3302RequestDownloadSummaryList.h"
#include "server/controllers/r3302/uR3302RequestEvents.h"
#include "server/controllers/r3302/uR3302RequestForceImpedance.h"
#include "server/controllers/r3302/uR3302RequestLimits.h"
#include "server/controllers/r3302/uR3302RequestLimitsVersion.h"
#include "server/controllers/r3302/uR3302RequestMonoblockRealtime.h"
#include "server/controllers/r3302/uR3302RequestSitename.h"
#include "server/controllers/r3302/uR3302RequestStringRealtime.h"

#include <memory>

namespace server {

namespace {

// The controller's pooled connection, held for the procedure's duration.
std::shared_ptr<TR3302Connection> Pooled(const TServerServices &services, int monitorId)
{
    return services.R3302Pool().GetConnection(monitorId);
}

} // namespace

void TR3302Procedures::GetRealTimeDataPointsForStrings(const TServerServices &services, int monitorId,
                                                       const TIntegerList &stringNumbers,
                                                       const TDeviceInputs &deviceInputs, TDataPoints &dataPoints)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestStringRealtime request(*connection, deviceInputs, stringNumbers, false);
    request.Execute();
    dataPoints.Assign(request.DataPoints());
}

void TR3302Procedures::GetRealTimeForStrings(const TServerServices &services, int monitorId,
                                             const TIntegerList &stringNumbers, const TDeviceInputs &deviceInputs,
                                             TStringRTDatas &stringRTDatas)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestStringRealtime request(*connection, deviceInputs, stringNumbers, true);
    request.Execute();
    stringRTDatas.Assign(request.Data());
}

void TR3302Procedures::GetRealTimeForMonoblocks(const TServerServices &services, int monitorId, int stringSHID,
                                                const TDeviceInputs &deviceInputs, TDataPoints &dataPoints)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestMonoblockRealtime request(*connection, deviceInputs, stringSHID);
    request.Execute();
    dataPoints.Assign(request.Data());
}

int TR3302Procedures::GetLimitsVersion(const TServerServices &services, int monitorId)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestLimitsVersion request(*connection);
    request.Execute();
    return request.LimitsVersion();
}

void TR3302Procedures::GetLimits(const TServerServices &services, int monitorId, TDeviceInputs &deviceInputs,
                                 TIntegerList &updatedDeviceInputIds, int stringNumber)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestLimits request(*connection, deviceInputs, updatedDeviceInputIds, stringNumber);
    request.Execute();
}

void TR3302Procedures::GetConfigurationUsingConnection(TR3302Connection &connection, TDeviceInputs *deviceInputs,
                                                       TR3300MBStringList *strings, TStringDetails *stringDetails,
                                                       TR3302Identity &identity)
{
    TR3302RequestConfiguration request(connection);
    request.Execute();
    if (deviceInputs)
        deviceInputs->Assign(request.DeviceInputs());
    if (strings)
        strings->Assign(request.Strings());
    if (stringDetails)
        stringDetails->Assign(request.StringDetails());
    identity = {.Sitename = request.Sitename(),
                .SoftwareVersion = request.SoftwareVersion(),
                .HardwareVersion = request.HardwareVersion(),
                .Timezone = request.Timezone(),
                .SerialNumber = request.SerialNumber(),
                .SupportsAlarmWS = request.SupportsAlarmWS()};
}

void TR3302Procedures::GetConfiguration(const TServerServices &services, int monitorId, TDeviceInputs *deviceInputs,
                                        TR3300MBStringList *strings, TStringDetails *stringDetails,
                                        TR3302Identity &identity)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    GetConfigurationUsingConnection(*connection, deviceInputs, strings, stringDetails, identity);
}

void TR3302Procedures::GetStringNumbers(const TServerServices &services, int monitorId, TIntegerList &stringNumbers)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestConfiguration request(*connection);
    request.Execute();
    for (const TR3300MBString *string : request.Strings().Records())
        stringNumbers.Add(string->GetNumber());
}

void TR3302Procedures::GetVersionInfo(const TServerServices &services, int monitorId, std::vector<std::string> &lines)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestConfiguration request(*connection);
    request.Execute();
    lines.insert(lines.end(), {request.SoftwareVersion(), request.HardwareVersion(), "0"});
}

void TR3302Procedures::GetSitenameUsingConnection(TR3302Connection &connection, std::string &sitename,
                                                  std::string &facilityName)
{
    TR3302RequestSitename request(connection);
    request.Execute();
    sitename = request.Sitename();
    facilityName = request.FacilityName();
}

void TR3302Procedures::GetSitename(const TServerServices &services, int monitorId, std::string &sitename,
                                   std::string &facilityName)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    GetSitenameUsingConnection(*connection, sitename, facilityName);
}

void TR3302Procedures::GetInputStates(const TServerServices &services, int monitorId, TInputStates &inputStates)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestDigitalInputs request(*connection);
    request.Execute();
    inputStates.Assign(request.InputStates());
}

void TR3302Procedures::GetInputConfigurations(const TServerServices &services, int monitorId,
                                              TInputConfigurations &inputConfigurations)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestDigitalInputsConfiguration request(*connection);
    request.Execute();
    inputConfigurations.Assign(request.InputConfigurations());
}

void TR3302Procedures::GetEvents(const TServerServices &services, int monitorId, TR3302EventDetails &eventDetails)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestEvents request(*connection);
    request.Execute();
    eventDetails.Assign(request.Data());
}

void TR3302Procedures::ForceImpedance(const TServerServices &services, int monitorId, int shId)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestForceImpedance request(*connection);
    request.SetSHID(shId);
    request.SetDoBaseline(false);
    request.Execute();
}

void TR3302Procedures::GetTriggeredIds(const TServerServices &services, int monitorId,
                                       TR3302TriggeredMemoryInfoes &triggeredMemoryInfoes)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    GetTriggerIdsUsingConnection(*connection, triggeredMemoryInfoes);
}

void TR3302Procedures::GetTriggerIdsUsingConnection(TR3302Connection &connection,
                                                    TR3302TriggeredMemoryInfoes &triggeredMemoryInfoes)
{
    TR3302RequestDownloadEventList request(connection);
    request.Execute();
    triggeredMemoryInfoes.Assign(request.Data());
}

void TR3302Procedures::GetSummaryTimestamps(const TServerServices &services, int monitorId,
                                            TR3302DownloadSummaryInfoes &downloadSummaryInfoes)
{
    const std::shared_ptr<TR3302Connection> connection = Pooled(services, monitorId);
    TR3302RequestDownloadSummaryList request(*connection);
    request.Execute();
    downloadSummaryInfoes.Assign(request.Data());
}

} // namespace server
