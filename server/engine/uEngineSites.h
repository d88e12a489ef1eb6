#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>
#include <vector>

namespace model {
class TConnectionInfo;
class TCvR3300;
class TCvR3300s;
class TR3300AndConnection;
class TSiteInfo;
} // namespace model

namespace kroshare {
class TItems;
} // namespace kroshare

namespace server {

// The engine's operations on the monitored controllers and their sites. Lives
// exactly as long as its engine and is used as the engine is: on the engine's
// one thread.
class TEngineSites : public TEngineStore {
public:
    explicit TEngineSites(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- controllers, their sites and connection settings ----
    //
    // The controller registry (TCvR3300Mgr) holds the controllers and settings
    // the server works with; the operations here write the database and
    // announce each change ("IMLEVENT_*" before its "MLEVENT_*" twin), which
    // the registry and the clients follow. A controller with Modbus address
    // 247 owns its connection settings; one with another address shares its
    // gateway's.

    // Copies of the registry's controllers; no database access.
    void GetR3300s(TCvR3300s &list);
    // The controllers not deleted, or with `all` every stored one.
    void GetR3300sFromDB(TCvR3300s &list, bool all);
    // nullptr when none has the key; the second form adds it to the list.
    std::unique_ptr<TCvR3300> GetR3300(int r3300Id);
    TCvR3300 *GetR3300(int r3300Id, TItems &list);
    std::unique_ptr<TSiteInfo> GetSiteInfo(int siteInfoId);
    TSiteInfo *GetSiteInfo(int siteInfoId, TItems &list);
    std::unique_ptr<TSiteInfo> GetSiteInfoForR3300(int r3300Id);
    TSiteInfo *GetSiteInfoForR3300(int r3300Id, TItems &list);
    // From the registry; "Unknown system" for a controller it does not know.
    std::string GetSitename(int r3300Id);
    // Every registry controller's site name; for those whose stored
    // settings are of the socket kind also "host=port" and the settings'
    // Enabled flag (1 or 0), the last two aligned with each other only.
    void GetSitenames(std::vector<std::string> &names, std::vector<std::string> &socketEntries,
                      std::vector<int> &enabledFlags);
    // The same with the serial-port kind and its port number.
    void GetSitenamesAndSerialPorts(std::vector<std::string> &names, std::vector<std::string> &portEntries,
                                    std::vector<int> &enabledFlags);
    // Ignoring case.
    bool SitenameExists(const std::string &name);
    // Saves the record as it is; with `broadcast` then "IMLEVENT_R3300UPDATED"
    // and "MLEVENT_R3300UPDATED".
    void SaveR3300Raw(TCvR3300 &r3300, bool broadcast);
    // On every controller not deleted, in one transaction; no message.
    void SetGlobalReadingStatusInterval(bool enabled, int interval);
    // The operator's save of a controller (new or stored) with its settings
    // and site record. For a new or renamed controller on an enabled
    // connection the settings are validated and the site name is taken from
    // the device; every refusal comes before anything is written. Settings
    // the controller used before are deleted after the save unless another
    // controller still uses them. With `buildSite`, a new controller's site
    // structure is built (a failure deletes the controller again), its
    // firmware versions are asked for and its status reading queued.
    // Failures are logged and raised; the records carry their keys after it.
    void SaveR3300(TR3300AndConnection &bundle, bool buildSite);
    // The add-site workflow's save of a new controller: configuration
    // updating, address 247, the charging regime read from an R3300, the
    // three records saved, internal messages only, and the pooled connection
    // made.
    void SaveNewR3300(TR3300AndConnection &bundle);
    // Saves the three records without any device access; settings the
    // controller used before are then deleted unless another controller
    // still uses them.
    void UpdateSite(TR3300AndConnection &bundle);
    // Marks the controller deleted, and its settings unless another
    // controller still uses them (its gateway's, for a slave). A gateway
    // that still serves slaves is refused.
    void DeleteR3300(int r3300Id);
    // Removes a failed addition's three records for good; nothing without a
    // bundle.
    void WipeR3300(TR3300AndConnection *bundle);
    // The site name the device at the controller's address reports, read
    // through the pooled connection when the controller's stored settings
    // are unchanged, else through a connection of its own on `connectionInfo`.
    std::string GetValidSiteName(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo);
    // Whether the controller is new, not stored, or stored under another
    // site name (exactly).
    bool NameChanged(const TCvR3300 &r3300);
    // The stored record's settings key; 0 for a new or unknown controller.
    int PreviousConnectionInfoID(const TCvR3300 &r3300);
    // Read as GetValidSiteName reads the site name.
    int GetChargingRegimeFromHardware(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo);
    // Stores the name the device reports on a controller not deleted and
    // answers it; the empty text for any other key.
    std::string UpdateSitenameFromMonitor(int r3300Id);
    // Writes the trimmed name to the R3300, then stores it.
    void UpdateSiteNameOnHardware(int r3300Id, const std::string &newName);
    // By the controller's model; empty for another. Failures reach the caller.
    std::string GetSiteNameFromHardware(int r3300Id);

private:
    // Deletes the settings unless a controller not deleted other than
    // `r3300Id` uses them, then "IMLEVENT_CIDELETED" (when
    // `announceInternally`) and "MLEVENT_CIDELETED".
    void DeleteUnusedConnectionInfo(int connectionInfoId, int r3300Id, bool announceInternally);
};

} // namespace server
