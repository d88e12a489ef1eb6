#pragma once

#include "server/engine/uEngineSearchOptions.h"
#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TConnectionInfo;
class TConnectionInfoComPort;
class TConnectionInfoSocket;
class TConnectionInfoes;
class TCvR3300;
class TMonitorSearchResults;
class TR3300MBString;
class TR3300MBStringList;
class TStringDetails;
} // namespace model

namespace kroshare {
class TItems;
} // namespace kroshare

namespace server {

// The engine's operations on connection settings, the controller record's flags
// and versions, reads from the hardware, connection checks and the search for
// controllers not configured yet. Lives exactly as long as its engine and is
// used as the engine is: on the engine's one thread.
class TEngineConnections : public TEngineStore {
public:
    explicit TEngineConnections(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- controllers, their sites and connection settings ----
    //
    // The controller registry (TCvR3300Mgr) holds the controllers and settings
    // the server works with; the operations here write the database and
    // announce each change ("IMLEVENT_*" before its "MLEVENT_*" twin), which
    // the registry and the clients follow. A controller with Modbus address
    // 247 owns its connection settings; one with another address shares its
    // gateway's.

    // Copies of the registry's settings; no database access.
    void GetConnectionInfos(TConnectionInfoes &list);
    // nullptr when none has the key; the second form adds it to the list.
    std::unique_ptr<TConnectionInfo> GetConnectionInfo(int connectionInfoId);
    TConnectionInfo *GetConnectionInfo(int connectionInfoId, TItems &list);
    // Under "R3300MgrCS": saves, announces, tells the pools and queues a
    // communication check of the controller on the settings. A failure is
    // logged at error level and raised once the lock is released. Nothing
    // without settings.
    void SaveConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients);
    // Sets Enabled on each and saves each as SaveConnectionInfo does, without
    // the client message; then "MLEVENT_ALLCIUPDATED". Every entry is tried;
    // failures are raised afterwards as one error naming them.
    void SaveConnectionInfos(TConnectionInfoes &list, bool enabled);
    // Saves and announces; nothing without settings.
    void SaveR3302ConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients);
    // Saves only: no lock, message or pool.
    void SaveConnectionInfoWithoutProcessing(TConnectionInfo &connectionInfo);
    // Switches the controller's settings on or off and tells the pools;
    // nothing for an unknown controller or settings. A failure is logged at
    // error level and raised.
    void EnableConnection(int r3300Id, bool enabled);
    // Opens the controller's pooled connection when it is not open.
    void OpenConnection(int r3300Id);
    // Whether the pooled connection is open.
    bool GetConnectionStatus(int r3300Id);
    // Whether the device answers on a connection of its own while the pool
    // has it connected; false on any failure.
    bool R3300Connected(int r3300Id);
    // The stored flag; false for an unknown controller.
    bool IsR3300Updating(int r3300Id);
    // On a controller not deleted; no message.
    void SetR3300ConfigUpdatingFlag(int r3300Id, bool flag);
    // These three save the stored controller and reload the registry; no
    // message.
    void SetConfigUpdating(int r3300Id, bool flag);
    void SetTimeZone(int r3300Id, const std::string &timeZoneName);
    void SetSupportedFeatures(int r3300Id, bool supportsAlarmWebSocket, bool subType);
    // Lines: software version, hardware version. Saved and announced only
    // when either differs.
    void UpdateSiteVersionInfo(int r3300Id, const std::vector<std::string> &versions);
    // The versions the device reports, when the controller exists.
    void UpdateR3300VersionInfo(int r3300Id);
    void UpdateR3302VersionInfo(int r3300Id);
    // A new controller's versions and the inputs of its strings; clears
    // ConfigUpdating and enables status readings. The device-input store
    // takes the inputs over once the work has committed.
    void CreateDeviceInputs(int r3300Id, const TR3300MBStringList &strings, bool notifyClients);
    // The inputs of one new string, saved through the device-input store.
    void CreateStringDeviceInputs(int r3300Id, const TR3300MBString &string);
    TDateTime GetDateTimeFromR3300(int r3300Id);
    // Answers the clock as it was before the change.
    TDateTime SetR3300DateTime(int r3300Id, TDateTime newTime);
    void SaveR3300Cfg(int r3300Id);

    // ---- connection checks, reads from the hardware and commands ----

    //
    // Results of the connection checks, with the text they leave:
    static constexpr int CheckUnknownModel = 0;     // the settings' model is neither 1 nor 2; empty
    static constexpr int CheckNewSite = 1;          // the device's site name
    static constexpr int CheckFailed = 2;           // the failure's message
    static constexpr int CheckSiteNameExists = 3;   // the device's site name, configured already (any case)
    static constexpr int CheckSettingsInUse = 4;    // configured settings are these; empty
    static constexpr int CheckSettingsEnabled = 5;  // laptop mode: those settings are enabled; empty
    static constexpr int CheckVersionTooOld = 6;    // R3302 at most MINIMUM_R3302_VERSION; the site name

    // Tests proposed settings, by their model and kind; the text starts
    // empty. Settings of model 1 or 2 of another kind raise.
    int CheckConnection(const TConnectionInfo &connectionInfo, std::string &text);
    // 0, or 4 when the last configured socket settings with the host (exactly)
    // and port are these; in laptop mode 5 while those are enabled, else 0.
    int CheckSocketConnectionSiteExists(const TConnectionInfoSocket &connectionInfo);
    // Configured settings answer 4 or 5 without any device access; else the
    // device's site name is read on a connection of the check's own. A
    // failure answers 2 with its message and is not raised.
    int CheckR3300SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text);
    // The same by the port number of configured serial settings.
    int CheckSerialPortConnection(const TConnectionInfoComPort &connectionInfo, std::string &text);
    // After the site name, 6 unless the device's software version (up to its
    // first "-") is newer than MINIMUM_R3302_VERSION; a version that does not
    // read as major.minor.build is not newer.
    int CheckR3302SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text);
    // Whether the configured controller answers a read (its site name, an
    // R3302 its active alarms); false on any failure and for another model.
    bool CheckSiteComms(int r3300Id);
    // The site name and configured strings read with unsaved settings, by
    // their model; nothing for another model. Failures reach the caller,
    // the list unchanged.
    void GetStringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                TR3300MBStringList &strings);
    // On a Modbus connection of its own, at address 247.
    void GetR3300StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                     TR3300MBStringList &strings);
    // From the configuration document, over a connection of its own; socket
    // settings only.
    void GetR3302StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                     TR3300MBStringList &strings);
    // From a configuration document given as JSON text; parse errors raise.
    void GetR3302StringConfigurationFromFile(const std::string &documentText, std::string &siteName,
                                             TR3300MBStringList &strings);
    // The string details of an R3302's configuration document, read as
    // GetR3302StringConfiguration reads it.
    void GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo, TStringDetails &details);
    // The identity a configured R3302's configuration document gives.
    void GetR3302PlatformDetails(int r3300Id, std::string &siteName, bool &supportsAlarmWebSocket,
                                 std::string &serialNumber, std::string &timeZone, std::string &hardwareVersion,
                                 std::string &softwareVersion);
    // "COM<n>" of each serial port a port number reaches (see
    // platform::SerialPortNumbers), ascending, as comma text; a port no
    // number reaches is left out with a debug line.
    std::string GetSerialPortNames(const std::string &ttyClassFolder = "/sys/class/tty");
    // Whether every string floats; false for another model.
    bool CheckAllStringsAreFloat(int r3300Id);
    // Whether the real-time reading gives each of the controller's strings
    // the mode "Float" exactly; a string it gives no mode is not floating.
    // True without strings.
    bool CheckAllStringsAreFloatOnR3302(int r3300Id);
    // Starts ohmic measurements: kind 1 of the monoblock, kind 2 of the
    // string, of every string for stringNumber -2. An R3300 gets one request
    // (string -1 for every string; none for another kind) and answers true;
    // an R3302 one request per string, true when one was sent. False for
    // another model.
    bool ForceImpedance(int r3300Id, int stringNumber, int kind, int monoblockNumber);

    // ==== monitor search ====
    //
    // Controllers on the local networks that are not configured yet: a
    // controller whose site name is a configured one, or whose address is
    // the host of configured socket settings (both ignoring case), is left
    // out. A site finder line is the site name (or an error marker), "=" and
    // the address.

    // Appends the R3300s the site finder finds, from the last to the first,
    // with the port their site name was read on, then the R3302s the R3302
    // finder finds, from the last to the first. A failing finder is logged
    // at debug level and leaves only its own part empty.
    void MonitorSearch(TMonitorSearchResults &results, TEngineSearchOptions options = {});
    // The site finder's lines not left out, each ended by CR LF.
    // Failures reach the caller.
    std::string R3300TCPSearch(TEngineSearchOptions options = {});
    // Replaces the list's content with copies of the controllers the
    // manager's background searches detected.
    void GetDetectedMonitors(TMonitorSearchResults &results, TEngineSearchOptions options = {});
    // The address the manager's searches found for the site name (exactly);
    // empty when none.
    std::string FindHostForSitename(const std::string &siteName, TEngineSearchOptions options = {});

private:
    // Loads the stored controller, changes it, saves it in a second
    // transaction and reloads the controller registry once that commits.
    void ChangeR3300(int r3300Id, const std::function<void(TCvR3300 &)> &change);
};

} // namespace server
