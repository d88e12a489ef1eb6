#pragma once

#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace model {
class TDataPoints;
class TDeviceInputs;
class TInputConfigurations;
class TInputStates;
class TR3300MBStringList;
class TR3302DownloadSummaryInfoes;
class TR3302EventDetails;
class TR3302TriggeredMemoryInfoes;
class TStringDetails;
class TStringRTDatas;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

class TR3302Connection;
class TServerServices;

// What the configuration document tells of a controller besides its lists.
struct TR3302Identity {
    std::string Sitename;
    std::string SoftwareVersion;
    std::string HardwareVersion;
    std::string Timezone;
    std::string SerialNumber;
    bool SupportsAlarmWS = false;
};

// The server's whole interface to R3302 controllers: one operation per
// question, each running one request on the controller's pooled connection
// (by the controller's key, R3300ID, in the pool of the services given) or
// on a connection the caller made, and handing the results back in the
// caller's lists and values. A result list is replaced by the request's
// records unless an operation says it appends.
//
// A controller the pool cannot serve raises ER3302ConnectionNotAvailable
// ("Connection Not Available for:" + site name) before anything is sent;
// any failure of the exchange or the reply raises ECvR3302RequestError. On
// either, the caller's lists and values are left as they were.
//
// Thread-safe: it has no state, and any thread may call any operation; the
// connection runs the exchanges of several threads one after another.
class TR3302Procedures {
public:
    TR3302Procedures() = delete;

    // Real-time readings.

    // The data points of the controller's system- and string-level inputs.
    static void GetRealTimeDataPointsForStrings(const TServerServices &services, int monitorId,
                                                const TIntegerList &stringNumbers, const TDeviceInputs &deviceInputs,
                                                TDataPoints &dataPoints);
    // One summary per string asked for that had a reading.
    static void GetRealTimeForStrings(const TServerServices &services, int monitorId, const TIntegerList &stringNumbers,
                                      const TDeviceInputs &deviceInputs, TStringRTDatas &stringRTDatas);
    // The data points of the monoblock- and module-level inputs of the
    // string with that scope id.
    static void GetRealTimeForMonoblocks(const TServerServices &services, int monitorId, int stringSHID,
                                         const TDeviceInputs &deviceInputs, TDataPoints &dataPoints);

    // Limits.

    // 0 when the controller answers none.
    static int GetLimitsVersion(const TServerServices &services, int monitorId);
    // Writes the controller's limits into the inputs in place and appends
    // the key of each input changed; stringNumber -2: every string.
    static void GetLimits(const TServerServices &services, int monitorId, TDeviceInputs &deviceInputs,
                          TIntegerList &updatedDeviceInputIds, int stringNumber);

    // Configuration and names.

    // The identity, and each list that is given (nullptr skips it).
    static void GetConfigurationUsingConnection(TR3302Connection &connection, TDeviceInputs *deviceInputs,
                                                TR3300MBStringList *strings, TStringDetails *stringDetails,
                                                TR3302Identity &identity);
    static void GetConfiguration(const TServerServices &services, int monitorId, TDeviceInputs *deviceInputs,
                                 TR3300MBStringList *strings, TStringDetails *stringDetails, TR3302Identity &identity);
    // Appends the number of every string of the configuration, in order.
    static void GetStringNumbers(const TServerServices &services, int monitorId, TIntegerList &stringNumbers);
    // Appends three lines: the software version, the hardware version, "0".
    static void GetVersionInfo(const TServerServices &services, int monitorId, std::vector<std::string> &lines);
    static void GetSitenameUsingConnection(TR3302Connection &connection, std::string &sitename,
                                           std::string &facilityName);
    static void GetSitename(const TServerServices &services, int monitorId, std::string &sitename,
                            std::string &facilityName);

    // Digital inputs, alarms, ohmic measurement.

    static void GetInputStates(const TServerServices &services, int monitorId, TInputStates &inputStates);
    static void GetInputConfigurations(const TServerServices &services, int monitorId,
                                       TInputConfigurations &inputConfigurations);
    // The active alarms, each with the controller's key as R3302ID.
    static void GetEvents(const TServerServices &services, int monitorId, TR3302EventDetails &eventDetails);
    // Starts an ohmic measurement of the scope id, without a new baseline.
    static void ForceImpedance(const TServerServices &services, int monitorId, int shId);

    // Measurement logs.

    static void GetTriggeredIds(const TServerServices &services, int monitorId,
                                TR3302TriggeredMemoryInfoes &triggeredMemoryInfoes);
    static void GetTriggerIdsUsingConnection(TR3302Connection &connection,
                                             TR3302TriggeredMemoryInfoes &triggeredMemoryInfoes);
    // One record per string and continuous-log time stamp.
    static void GetSummaryTimestamps(const TServerServices &services, int monitorId,
                                     TR3302DownloadSummaryInfoes &downloadSummaryInfoes);
};

} // namespace server
