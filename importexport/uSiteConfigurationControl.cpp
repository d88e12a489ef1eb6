/*
 * Finds or creates the controller record an import writes to, and merges a file's device inputs
 * into the stored ones, all through one engine. A caller gets a site key from FindMonitorId or
 * AddNetworkSite and hands it to UpdateConfiguration, which reads the site's stored inputs, pairs
 * them with the incoming ones and saves the result. Nothing but the engine reference is kept
 * between calls, so each lookup asks the engine again.
 */
#include "importexport/uSiteConfigurationControl.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "server/engine/uVeltoServerEngine.h"

#include <memory>

namespace importexport {

namespace {

// What a site made by an import shows as its hardware and software.
constexpr const char *VirtualVersion = "Virtual";

} // namespace

int TSiteConfigurationControl::FindMonitorId(const std::string &siteName)
{
    // Only the controllers not deleted.
    TCvR3300s r3300s;
    FEngine.Sites().GetR3300sFromDB(r3300s, false);
    for (const TCvR3300 *r3300 : r3300s.Records())
        if (r3300->GetSiteName() == siteName)
            return r3300->GetR3300ID();
    return -1;
}

int TSiteConfigurationControl::AddNetworkSite(const std::string &siteName, int monitorType, int port,
                                              const std::string &host)
{
    // The three records are linked by key, so they are built in this order: the controller takes
    // the connection's key, and the site info takes the controller's.
    const std::unique_ptr<TConnectionInfoSocket> connection = TConnectionInfoSocket::Create();
    connection->SetConnectionInfoID(FEngine.Catalogue().NewPrimaryKey(&TConnectionInfo::StaticClass(), 1));
    connection->SetHost(host);
    connection->SetPort(port);
    connection->SetMonitorType(monitorType);
    connection->SetDeleted(false);
    connection->SetEnabled(false);
    connection->EndUpdate();

    const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    r3300->SetR3300ID(FEngine.Catalogue().NewPrimaryKey(&TCvR3300::StaticClass(), 1));
    r3300->SetMonitorType(monitorType);
    r3300->SetSiteName(siteName);
    r3300->SetConnectionInfoID(connection->GetConnectionInfoID());
    r3300->SetDeleted(false);
    r3300->SetHardwareVersion(VirtualVersion);
    r3300->SetSoftwareVersion(VirtualVersion);
    r3300->EndUpdate();

    const std::unique_ptr<TSiteInfo> siteInfo = TSiteInfo::Create();
    siteInfo->SetSiteInfoID(FEngine.Catalogue().NewPrimaryKey(&TSiteInfo::StaticClass(), 1));
    siteInfo->SetR3300ID(r3300->GetR3300ID());
    siteInfo->SetDateOfInstallation(Now());
    siteInfo->EndUpdate();

    FEngine.Jobs().SaveR3300WithoutProcessing(r3300.get(), siteInfo.get(), connection.get());
    return r3300->GetR3300ID();
}

// Keys play no part in the match. An incoming input of string 1, block 3 pairs with the stored one
// of the same type at string 1, block 3, whatever key either carries.
TDeviceInput *TSiteConfigurationControl::FindMatchingDeviceInput(const TDeviceInputs &list, const TDeviceInput &input)
{
    for (TDeviceInput *stored : list.Records())
        if (stored->GetDeviceType() == input.GetDeviceType() && stored->GetMBStringNum() == input.GetMBStringNum() &&
            stored->GetMBNum() == input.GetMBNum())
            return stored;
    return nullptr;
}

void TSiteConfigurationControl::UpdateConfiguration(int siteId, const TDeviceInputs &inputs)
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(siteId, keys, true);
    TDeviceInputs stored;
    FEngine.DeviceInputs().GetDeviceInputsByID(keys, &stored, true);

    TDeviceInputs updated;
    for (const TDeviceInput *input : inputs.Records()) {
        const TDeviceInput *match = FindMatchingDeviceInput(stored, *input);
        TItem *copy = updated.Add(match ? match->ItemClass() : input->ItemClass());
        TItemUpdate bracket(*copy, false);
        // Assign brings over the file's values, so the key and site must be set after it. An input
        // matched to stored key 402 is saved as 402; one without a match gets 0.
        copy->Assign(*input);
        auto &record = static_cast<TDeviceInput &>(*copy);
        record.SetDeviceInputID(match ? match->GetDeviceInputID() : 0);
        record.SetR3300ID(siteId);
    }
    FEngine.DeviceInputs().SaveDeviceInputs(updated);
}

} // namespace importexport
