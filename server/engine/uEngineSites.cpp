// Engine operations on the monitored controllers and their sites: lists and
// loads, the operator's and the add-site workflow's saves, deletes, and the
// site names read from and written to the devices.

#include "server/engine/uEngineSites.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uConnectionValidation.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "platform/uCallStack.h"
#include "server/actions/uCvActionQueue.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uCvR3kChargingRegime.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uTemporaryR3300Link.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <chrono>
#include <thread>

namespace server {

namespace {

// The address that makes a controller the owner of its settings record. SaveR3300 gives it to a
// record whose address is 0 and writes the bundle's settings just for this address: address 0
// becomes 247 and its settings are stored, while address 5 stays 5 and keeps the settings key it
// came with.
constexpr int GatewayAddress = 247;
// Compared with the monitor type of a controller and of connection settings. A type that is
// neither of these two leaves GetSiteNameFromHardware with an empty name.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
// What an R3300 without a configured site name answers.
constexpr const char *NoSiteName = "NO SITE NAME";

std::string Key(int key)
{
    return std::to_string(key);
}

TCvR3300 &BundleR3300(TR3300AndConnection &bundle)
{
    // Turns a missing record into an exception, so that callers can work on a reference. The
    // reference is to the bundle's own record, so keys and names set through it are seen by
    // whoever passed the bundle.
    if (!bundle.GetR3300())
        throw EAssertionFailed("R3300 not assigned");
    return *bundle.GetR3300();
}

TConnectionInfo &BundleConnectionInfo(TR3300AndConnection &bundle)
{
    // SaveR3300 asks for the settings whatever the controller's address is; UpdateSite asks just
    // for address 247, so there a slave's bundle may come without them.
    if (!bundle.GetConnectionInfo())
        throw EAssertionFailed("ConnectionInfo not assigned");
    return *bundle.GetConnectionInfo();
}

// Whether a controller not deleted other than `r3300Id` uses the settings.
bool ConnectionInfoShared(TVeltoServerOODB &oodb, int connectionInfoId, int r3300Id)
{
    // Reads the database, not the registry, so a save already made counts at once. The controller
    // asked about is left out because its own use must not keep the settings: with controllers 7
    // and 9 on settings 3, asking for 3 and 7 finds 9 and answers true; with 7 alone it answers
    // false.
    TCvR3300s r3300s;
    oodb.GetR3300s(r3300s, false);
    for (const TCvR3300 *other : r3300s.Records())
        if (other->GetR3300ID() != r3300Id && other->GetConnectionInfoID() == connectionInfoId)
            return true;
    return false;
}

// Runs the read on the controller's pooled connection when its stored
// settings are those given, else on a connection of its own made from them.
template <typename TRead>
auto ReadFromR3300(const TServerServices &services, const TCvR3300 &r3300, const TConnectionInfo &connectionInfo,
                   std::string_view owner, TRead read)
{
    const auto address = static_cast<std::uint8_t>(r3300.GetModBusAddress());
    // A settings key of 0 means nothing is stored to compare with or to find in the pool, so the
    // comparison is skipped and the temporary link is used.
    if (r3300.GetConnectionInfoID() != 0 && !TCvR3300ConnectionMgr::ConnectionChanged(services, connectionInfo)) {
        const TCvR3300ConnectionLease lease(services.R3300Pool(), r3300.GetR3300ID(),
                                            r3300.GetConnectionInfoID());
        // The result is computed before the lease goes, and the return type is a plain value, so
        // `read` must hand back a copy of its data and nothing that points into the connection.
        return read(*lease, address);
    }
    // Edited settings are tried on a link of their own, which lasts just for this read; the pooled
    // connection still belongs to the stored settings.
    const TTemporaryR3300Link link(services, connectionInfo, owner);
    return read(link.Connection(), address);
}

void LogSaveFailure(const std::exception &e)
{
    // Called from catch blocks that then rethrow, so the log entry comes in addition to the
    // exception the caller gets.
    KroLog(std::string("Error saving system details: ") + e.what() +
               " ==> CALL STACK: " + platform::CallStackText(),
           kltException);
}

} // namespace

// ---- lists and loads ----

void TEngineSites::GetR3300s(TCvR3300s &list)
{
    // The handle on the registry's list lasts until the copy is made. Callers such as GetSitenames
    // then do their slower lookups on the copy, without holding the handle.
    const TCvR3300List r3300s(FServices.Controllers());
    list.Assign(*r3300s);
}

void TEngineSites::GetR3300sFromDB(TCvR3300s &list, bool all)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetR3300s(list, all);
}

std::unique_ptr<TCvR3300> TEngineSites::GetR3300(int r3300Id)
{
    TOODBTransaction transaction(FOODB);
    // Asking for the key first, in the same transaction as the load, is what turns an unknown key
    // into nullptr. The other loads by primary key below follow the same pattern.
    if (!FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id))
        return nullptr;
    return FOODB.GetR3300(r3300Id);
}

TCvR3300 *TEngineSites::GetR3300(int r3300Id, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id))
        return nullptr;
    // The record belongs to the list; the pointer is for use while the list keeps it and must not
    // be deleted by the caller.
    return &FOODB.GetR3300(r3300Id, list);
}

std::unique_ptr<TSiteInfo> TEngineSites::GetSiteInfo(int siteInfoId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TSiteInfo::StaticClass(), siteInfoId))
        return nullptr;
    return FOODB.GetSiteInfo(siteInfoId);
}

TSiteInfo *TEngineSites::GetSiteInfo(int siteInfoId, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TSiteInfo::StaticClass(), siteInfoId))
        return nullptr;
    return &FOODB.GetSiteInfo(siteInfoId, list);
}

std::unique_ptr<TSiteInfo> TEngineSites::GetSiteInfoForR3300(int r3300Id)
{
    TOODBTransaction transaction(FOODB);
    // The key given is the controller's, not the site record's own, so there is no key check first
    // and the answer of the lookup is passed on as it is.
    return FOODB.GetSiteInfoForR3300(r3300Id);
}

TSiteInfo *TEngineSites::GetSiteInfoForR3300(int r3300Id, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetSiteInfoForR3300(r3300Id, list);
}

std::string TEngineSites::GetSitename(int r3300Id)
{
    // An empty record for the registry to fill: the caller works on this copy and never on the
    // registry's own object.
    const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    r3300->EndUpdate();
    if (!FServices.Controllers().FindByR3300ID(r3300Id, *r3300))
        return "Unknown system";
    return r3300->GetSiteName();
}

void TEngineSites::GetSitenames(std::vector<std::string> &names, std::vector<std::string> &socketEntries,
                                      std::vector<int> &enabledFlags)
{
    TCvR3300s r3300s;
    GetR3300s(r3300s);
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        // Names are appended and the vectors are not cleared first, so a caller that reuses them
        // gets the new entries after the old ones.
        names.push_back(r3300->GetSiteName());
        const std::unique_ptr<TConnectionInfo> info =
            FEngine.Connections().GetConnectionInfo(r3300->GetConnectionInfoID());
        // The cast gives null both for settings of another kind and for no settings at all, and
        // such a controller adds just its name. With A on a socket, B on a serial port and C on a
        // socket, the names are A, B, C but the second socket entry is C's, so names and entries
        // must not be paired by index.
        if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(info.get())) {
            socketEntries.push_back(socket->GetHost() + "=" + Key(socket->GetPort()));
            enabledFlags.push_back(socket->GetEnabled() ? 1 : 0);
        }
    }
}

void TEngineSites::GetSitenamesAndSerialPorts(std::vector<std::string> &names,
                                                    std::vector<std::string> &portEntries,
                                                    std::vector<int> &enabledFlags)
{
    TCvR3300s r3300s;
    GetR3300s(r3300s);
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        names.push_back(r3300->GetSiteName());
        const std::unique_ptr<TConnectionInfo> info =
            FEngine.Connections().GetConnectionInfo(r3300->GetConnectionInfoID());
        // The same filter for serial ports: an enabled controller on port 3 adds "3" and 1, and
        // one on a socket adds neither.
        if (const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(info.get())) {
            portEntries.push_back(Key(serial->GetPort()));
            enabledFlags.push_back(serial->GetEnabled() ? 1 : 0);
        }
    }
}

bool TEngineSites::SitenameExists(const std::string &name)
{
    // Only the names matter here; the socket entries and flags are by-products of the shared
    // method. The names are the registry's, so a name just saved is found once the registry has
    // followed the change.
    std::vector<std::string> names, socketEntries;
    std::vector<int> enabledFlags;
    GetSitenames(names, socketEntries, enabledFlags);
    return std::ranges::any_of(names, [&](const std::string &known) { return SameText(known, name); });
}

// ---- saves ----

void TEngineSites::SaveR3300Raw(TCvR3300 &r3300, bool broadcast)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveR3300(r3300);
    if (broadcast) {
        // The key is read after the save because a new record has its key only from then on.
        SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
        SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
    }
}

void TEngineSites::SetGlobalReadingStatusInterval(bool enabled, int interval)
{
    TOODBTransaction transaction(FOODB);
    TCvR3300s r3300s;
    FOODB.GetR3300s(r3300s, false);
    for (TCvR3300 *r3300 : r3300s.Records()) {
        {
            // The inner block ends the update bracket before the record is saved, so both changes
            // are complete by then.
            TItemUpdate bracket(*r3300);
            r3300->SetReadingStatusEnabled(enabled);
            r3300->SetReadingStatusTimeInterval(interval);
        }
        FOODB.SaveR3300(*r3300);
    }
}

void TEngineSites::SaveR3300(TR3300AndConnection &bundle, bool buildSite)
{
    try {
        TCvR3300 &r3300 = BundleR3300(bundle);
        TConnectionInfo &connectionInfo = BundleConnectionInfo(bundle);
        // Kept in a variable because the save gives the record its key: asked again further down,
        // a new controller would look like a stored one, and its site would not be built nor its
        // firmware version asked for.
        const bool isNew = r3300.GetR3300ID() == 0;
        if (r3300.GetModBusAddress() == 0)
            r3300.SetModBusAddress(GatewayAddress);
        // Deleted only once the save has succeeded: a refused save leaves the
        // controller on the settings it has.
        const int previousConnectionInfoId = PreviousConnectionInfoID(r3300);

        // On a disabled connection the device is not contacted and the name in the bundle is kept
        // as entered.
        if ((isNew || NameChanged(r3300)) && connectionInfo.GetEnabled()) {
            std::vector<std::string> problems;
            ValidateConnection(connectionInfo, problems);
            if (!problems.empty()) {
                std::string lines;
                // Gathers the problems into one message, one to a line: "A" and "B" become
                // "A\r\nB", with no break before the first.
                for (const std::string &problem : problems)
                    lines += (lines.empty() ? "" : "\r\n") + problem;
                throw EVeltoServerEngine("Unable to save system due to invalid connection parameters. " + lines);
            }
            // The device decides the name. If the stored name is "Depot" and the operator enters
            // "depot 2", a device that answers "Depot 2" is accepted and its spelling saved, while
            // one that still answers "Depot" is refused.
            const std::string siteName = GetValidSiteName(r3300, connectionInfo);
            if (siteName.empty())
                throw EVeltoServerEngine("No device found for given connection parameters. System=" +
                                         r3300.GetSiteName());
            if (siteName == NoSiteName)
                throw EVeltoServerEngine("\"" + siteName + "\" cannot be used as the System Name. Check Configuration");
            if (!isNew && !SameText(siteName, r3300.GetSiteName()))
                throw Exception("System name is different.\r\nYou are either attempting to connect to a different "
                                "system or there is has been an unauthorised site name change.");
            // Asked just for a new controller, since a stored one could find its own registry
            // entry under this name.
            if (isNew) {
                const std::unique_ptr<TCvR3300> other = TCvR3300::Create();
                other->EndUpdate();
                if (FServices.Controllers().FindBySitename(siteName, *other))
                    throw EVeltoServerEngine("There is already another device with a System Name the same as this.");
            }
            r3300.SetSiteName(siteName);
        }

        // The device is read before the transaction opens, so the database does not wait on the
        // line, and a failed read ends the save with nothing written.
        if (connectionInfo.GetEnabled() && FServices.Controllers().IsCommsEnabled(r3300.GetR3300ID()))
            r3300.SetChargingRegime(GetChargingRegimeFromHardware(r3300, connectionInfo));

        {
            TOODBTransaction transaction(FOODB);
            // The order follows the keys: the settings are saved first because the controller
            // stores their key, and the controller before the site record, which stores the
            // controller's. A slave's bundle settings are not written; it keeps the key of the
            // settings it shares.
            if (r3300.GetModBusAddress() == GatewayAddress) {
                FOODB.SaveConnectionInfo(connectionInfo);
                r3300.SetConnectionInfoID(connectionInfo.GetConnectionInfoID());
            }
            FOODB.SaveR3300(r3300);
            if (TSiteInfo *siteInfo = bundle.GetSiteInfo()) {
                siteInfo->SetR3300ID(r3300.GetR3300ID());
                FOODB.SaveSiteInfo(*siteInfo);
            }
            SendAfterCommit("IMLEVENT_CIUPDATED", Key(r3300.GetConnectionInfoID()));
            SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
            SendAfterCommit("MLEVENT_CIUPDATED", Key(r3300.GetConnectionInfoID()));
            SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
        }
        // Runs after the new key is stored. A controller moved from settings 3 to 8 gives up 3; a
        // new controller (0) or one whose key is unchanged has nothing to give up.
        if (previousConnectionInfoId != 0 && previousConnectionInfoId != r3300.GetConnectionInfoID())
            DeleteUnusedConnectionInfo(previousConnectionInfoId, r3300.GetR3300ID(), false);

        if (!buildSite)
            return;
        const int r3300Id = r3300.GetR3300ID();
        if (isNew && r3300Id > 0) {
            // The controller is already stored at this point, so a failed build is undone by
            // deleting it again. The cause goes to the log under the controller's key, and the
            // caller gets the general text.
            try {
                FEngine.DeviceInputs().BuildSiteForR3300(r3300Id);
            } catch (const std::exception &e) {
                Log(r3300Id, std::string("Unable to build system configuration due to exception") + e.what(),
                    ltException);
                DeleteR3300(r3300Id);
                throw EVeltoServerEngine(
                    "Battery monitor does not have a valid configuration. Please configure before adding to Velto.");
            }
        }
        // Repeats the "MLEVENT_*" pair now that the build is over; the internal pair is not sent a
        // second time. Stored controllers reach this too, as nothing above depends on the build
        // having run.
        SendAfterCommit("MLEVENT_CIUPDATED", Key(r3300.GetConnectionInfoID()));
        SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
        if (isNew && connectionInfo.GetEnabled())
            AddActionToCommonQueue("ACTION_GET_MONITOR_FIRMWARE_VERSION", false, Key(r3300Id));
        // Both switches must be on, the server's schedule and the controller's own. This also
        // applies to a stored controller that is saved again.
        if (FServices.Settings().StatusSchedule.ReadingStatusEnabled && r3300.GetReadingStatusEnabled())
            FServices.Jobs().NewStatusItem(r3300Id);
    } catch (const std::exception &e) {
        LogSaveFailure(e);
        throw;
    }
}

void TEngineSites::SaveNewR3300(TR3300AndConnection &bundle)
{
    try {
        TCvR3300 &r3300 = BundleR3300(bundle);
        TConnectionInfo &connectionInfo = BundleConnectionInfo(bundle);
        // All three records are required before anything is read or written, whereas SaveR3300
        // accepts a bundle without a site record.
        if (!bundle.GetSiteInfo())
            throw EAssertionFailed("SiteInfo not assigned");
        r3300.SetConfigUpdating(true);
        // Must come before the charging regime is read, because the read is sent to the address
        // the record carries.
        r3300.SetModBusAddress(GatewayAddress);
        if (connectionInfo.GetMonitorType() == R3300Model)
            r3300.SetChargingRegime(GetChargingRegimeFromHardware(r3300, connectionInfo));
        {
            TOODBTransaction transaction(FOODB);
            // Same key order as in SaveR3300: settings, then controller, then site record.
            FOODB.SaveConnectionInfo(connectionInfo);
            r3300.SetConnectionInfoID(connectionInfo.GetConnectionInfoID());
            FOODB.SaveR3300(r3300);
            bundle.GetSiteInfo()->SetR3300ID(r3300.GetR3300ID());
            FOODB.SaveSiteInfo(*bundle.GetSiteInfo());
            SendAfterCommit("IMLEVENT_CIUPDATED", Key(connectionInfo.GetConnectionInfoID()));
            SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
        }
        if (r3300.GetMonitorType() == R3300Model) {
            // Makes the pool's entry, so that its connect manager opens it.
            {
                // Taken and released at once, so the pause that follows does not hold the
                // connection.
                const TCvR3300ConnectionLease lease(FServices.R3300Pool(), r3300.GetR3300ID());
            }
            // The pause gives the connection time to open but does not check it: the method
            // returns after the second whether or not it is open.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    } catch (const std::exception &e) {
        LogSaveFailure(e);
        throw;
    }
}

void TEngineSites::UpdateSite(TR3300AndConnection &bundle)
{
    TCvR3300 &r3300 = BundleR3300(bundle);
    // Taken from the record passed in, not from the database as SaveR3300 does, and before the new
    // key replaces it. The caller must therefore hand over a controller that still carries its old
    // settings key, or the old settings are not found for deletion.
    const int previousConnectionInfoId = r3300.GetConnectionInfoID();
    {
        TOODBTransaction transaction(FOODB);
        if (r3300.GetModBusAddress() == GatewayAddress) {
            TConnectionInfo &connectionInfo = BundleConnectionInfo(bundle);
            FOODB.SaveConnectionInfo(connectionInfo);
            // Lasts to the end of this block, so the update is closed before the controller is
            // saved.
            TItemUpdate bracket(r3300);
            r3300.SetConnectionInfoID(connectionInfo.GetConnectionInfoID());
        }
        FOODB.SaveR3300(r3300);
        // The site record is saved as it is: unlike the other saves, this one does not set its
        // controller key, so it must already carry it.
        if (TSiteInfo *siteInfo = bundle.GetSiteInfo())
            FOODB.SaveSiteInfo(*siteInfo);
        SendAfterCommit("IMLEVENT_CIUPDATED", Key(r3300.GetConnectionInfoID()));
        SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300.GetR3300ID()));
    }
    if (previousConnectionInfoId != 0 && previousConnectionInfoId != r3300.GetConnectionInfoID())
        DeleteUnusedConnectionInfo(previousConnectionInfoId, r3300.GetR3300ID(), true);
}

// A slave and its gateway share one settings record, and so may two
// controllers while an operator moves one: settings still in use stay, with
// their pooled connection.
void TEngineSites::DeleteUnusedConnectionInfo(int connectionInfoId, int r3300Id, bool announceInternally)
{
    // The checks and the delete share one transaction. A key that is not stored, or is still used
    // by another controller, ends the call without a change or a message.
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId) ||
        ConnectionInfoShared(FOODB, connectionInfoId, r3300Id))
        return;
    FOODB.DeleteConnectionInfo(connectionInfoId);
    if (announceInternally)
        SendAfterCommit("IMLEVENT_CIDELETED", Key(connectionInfoId));
    SendAfterCommit("MLEVENT_CIDELETED", Key(connectionInfoId));
}

// ---- deletes ----

void TEngineSites::DeleteR3300(int r3300Id)
{
    // Copied out of the block below, because the registry's record must not be used once the list
    // handle is gone. The handle is released before the database transaction opens.
    int connectionInfoId = 0;
    {
        const TCvR3300List r3300s(FServices.Controllers());
        const TCvR3300 *r3300 = r3300s->GetItemByPrimaryKey(r3300Id);
        if (!r3300)
            throw EVeltoServerEngine("Cannot Delete. R3300 not found (ID=" + Key(r3300Id));
        connectionInfoId = r3300->GetConnectionInfoID();
        // With a gateway at 247 and a slave at address 5 both on settings 3, deleting the gateway
        // is refused, as the slave would lose its link. Another controller at 247 on settings 3
        // does not block the delete; its use just keeps the settings. A slave itself skips this
        // check.
        if (r3300->GetModBusAddress() == GatewayAddress)
            for (const TCvR3300 *other : r3300s->Records())
                if (other->GetConnectionInfoID() == connectionInfoId &&
                    other->GetModBusAddress() != GatewayAddress)
                    throw EVeltoServerEngine("You cannot delete this system, because it is a gateway for slave "
                                             "systems.\r\nDelete the slave system first.");
    }
    TOODBTransaction transaction(FOODB);
    // Decided once, before anything is marked, and used again below so that messages and pool
    // follow what was done to the settings.
    const bool deleteSettings = FOODB.KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId) &&
                                !ConnectionInfoShared(FOODB, connectionInfoId, r3300Id);
    if (deleteSettings)
        FOODB.MarkConnectionInfoAsDeleted(connectionInfoId);
    FOODB.DeleteR3300(r3300Id);
    SendAfterCommit("IMLEVENT_R3300DELETED", Key(r3300Id));
    SendAfterCommit("MLEVENT_R3300DELETED", Key(r3300Id));
    if (!deleteSettings)
        return;
    SendAfterCommit("IMLEVENT_CIDELETED", Key(connectionInfoId));
    SendAfterCommit("MLEVENT_CIDELETED", Key(connectionInfoId));
    // The pooled connection is dropped only after the commit, so it stays while the deletion is
    // not yet final. The key is captured by value, since the call may run when this method's
    // locals are gone.
    FOODB.AfterCommit(
        [&services = FServices, connectionInfoId] { services.R3300Pool().DeleteConnection(connectionInfoId); });
}

void TEngineSites::WipeR3300(TR3300AndConnection *bundle)
{
    // Without a bundle, or with one that has no controller, just the closing log line is written.
    const TCvR3300 *r3300 = bundle ? bundle->GetR3300() : nullptr;
    if (r3300) {
        KroLog("[ADD SITE]Removing site:" + r3300->GetSiteName() + ". ID:" + Key(r3300->GetR3300ID()), kltNormal);
        // A key of 0 is that of a record never stored (an addition that
        // failed before its save): rows that carry 0, such as site records
        // tied to no controller, are not the addition's.
        const auto deleteWhere = [this](TItemClass itemClass, std::string_view property, int key) {
            if (key == 0)
                return;
            // Table and column names come from the class mapping, and the key is passed as a query
            // parameter.
            FOODB.ExecuteUpdateQuery("DELETE FROM " + FOODB.GetTableName(itemClass) + " WHERE " +
                                          FOODB.GetFieldName(itemClass, property) + " = :KEY",
                                      {{"KEY", key}});
        };
        TOODBTransaction transaction(FOODB);
        // Rows are removed outright where DeleteR3300 marks the controller deleted, and no message
        // is sent.
        deleteWhere(&TCvR3300::StaticClass(), "R3300ID", r3300->GetR3300ID());
        deleteWhere(&TSiteInfo::StaticClass(), "R3300ID", r3300->GetR3300ID());
        // The settings record is preferred because it gets its key first and the controller copies
        // it afterwards; the controller's copy serves when the bundle has no settings.
        const int connectionInfoId = bundle->GetConnectionInfo() ? bundle->GetConnectionInfo()->GetConnectionInfoID()
                                                                 : r3300->GetConnectionInfoID();
        // The kind of the settings is not looked up: the delete runs for the base class and both
        // kinds, and where no row has the key it removes nothing.
        for (TItemClass itemClass : {&TConnectionInfo::StaticClass(), &TConnectionInfoSocket::StaticClass(),
                                     &TConnectionInfoComPort::StaticClass()})
            deleteWhere(itemClass, "ConnectionInfoID", connectionInfoId);
    }
    KroLog("[ADD SITE]Completed removing site", kltNormal);
}

// ---- site names ----

std::string TEngineSites::GetValidSiteName(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo)
{
    return ReadFromR3300(FServices, r3300, connectionInfo, "GetValidSiteName",
                         [](TCvModBConnection &connection, std::uint8_t address) {
                             // Stays empty when the procedure sets no name, which SaveR3300
                             // reports as no device found.
                             std::string name;
                             TR3300Procedures::GetSitename(connection, address, name);
                             return name;
                         });
}

bool TEngineSites::NameChanged(const TCvR3300 &r3300)
{
    if (r3300.GetR3300ID() == 0)
        return true;
    const std::unique_ptr<TCvR3300> stored = GetR3300(r3300.GetR3300ID());
    // The comparison is exact, so changing "Depot" to "DEPOT" counts as a rename and makes
    // SaveR3300 ask the device, whose spelling then wins.
    return !stored || stored->GetSiteName() != r3300.GetSiteName();
}

int TEngineSites::PreviousConnectionInfoID(const TCvR3300 &r3300)
{
    if (r3300.GetR3300ID() == 0)
        return 0;
    // Read from the database because the record passed in may already carry the key of its new
    // settings.
    const std::unique_ptr<TCvR3300> stored = GetR3300(r3300.GetR3300ID());
    return stored ? stored->GetConnectionInfoID() : 0;
}

int TEngineSites::GetChargingRegimeFromHardware(const TCvR3300 &r3300, const TConnectionInfo &connectionInfo)
{
    return ReadFromR3300(FServices, r3300, connectionInfo, "GetChargingRegimeFromHardware",
                         [](TCvModBConnection &connection, std::uint8_t address) {
                             // The request gets its value from the device in Read, so the regime
                             // is asked for only after it.
                             TCvR3kChargingRegime request(connection, address);
                             request.Read();
                             return request.ChargingRegime();
                         });
}

std::string TEngineSites::UpdateSitenameFromMonitor(int r3300Id)
{
    TCvR3300s r3300s;
    // Loaded from the database because the whole record is saved back below. Deleted controllers
    // are not in the list, so their keys end in the empty text. The record found belongs to this
    // list, which must outlive its use.
    GetR3300sFromDB(r3300s, false);
    TCvR3300 *r3300 = nullptr;
    for (TCvR3300 *candidate : r3300s.Records())
        if (candidate->GetR3300ID() == r3300Id)
            r3300 = candidate;
    if (!r3300)
        return "";
    // The device is asked before the record is touched, so a read that throws leaves the stored
    // name as it was.
    const std::string siteName = GetSiteNameFromHardware(r3300Id);
    {
        TItemUpdate bracket(*r3300);
        r3300->SetSiteName(siteName);
    }
    // Saved without its own broadcast, because the messages sent below cover the controller as
    // well as its settings.
    SaveR3300Raw(*r3300, false);
    KroLog("[UpdateSitenameFromMonitor]Requested monitor:" + Key(r3300Id), kltDebug);
    KroLog("[UpdateSitenameFromMonitor]Found TCvR3300 Object:" + Key(r3300->GetPrimaryKey()), kltDebug);
    KroLog("[UpdateSitenameFromMonitor]ID on TCvR3300 Object:" + Key(r3300->GetR3300ID()), kltDebug);
    KroLog("[UpdateSitenameFromMonitor]New Sitename:" + siteName, kltDebug);
    SendAfterCommit("IMLEVENT_CIUPDATED", Key(r3300->GetConnectionInfoID()));
    SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
    SendAfterCommit("MLEVENT_CIUPDATED", Key(r3300->GetConnectionInfoID()));
    SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
    return siteName;
}

void TEngineSites::UpdateSiteNameOnHardware(int r3300Id, const std::string &newName)
{
    const std::string name(Trim(newName));
    const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    r3300->EndUpdate();
    if (!FServices.Controllers().FindByR3300ID(r3300Id, *r3300))
        throw EVeltoServerEngine("No R3300 found for R3300 ID " + Key(r3300Id));
    // The device is written first: if it does not take the name, the exception leaves the database
    // on the old one, so the two do not drift apart.
    if (!TR3300Procedures::UpdateSitename(FServices, r3300Id, name))
        throw EVeltoServerEngine("Unable to change system name for R3300 ID " + Key(r3300Id));
    {
        TItemUpdate bracket(*r3300);
        r3300->SetSiteName(name);
    }
    TOODBTransaction transaction(FOODB);
    // The record saved is the copy filled from the registry, with just the name changed.
    FOODB.SaveR3300(*r3300);
    SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
    SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
}

std::string TEngineSites::GetSiteNameFromHardware(int r3300Id)
{
    std::string siteName;
    // The model comes from the registry, and each model has its own procedure for the read.
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        TR3300Procedures::GetSitename(FServices, r3300Id, siteName);
        break;
    case R3302Model: {
        std::string facilityName;
        // The R3302 procedure also gives a facility name, which is not used here.
        TR3302Procedures::GetSitename(FServices, r3300Id, siteName, facilityName);
        break;
    }
    default:
        break;
    }
    return siteName;
}

} // namespace server
