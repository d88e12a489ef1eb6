#include "server/controllers/r3302/uR3302ConnectionMgr.h"

#include "KroShare/uItems.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"

namespace server {

namespace {

constexpr int R3302MonitorType = 2;

} // namespace

TR3302ConnectionMgr::TR3302ConnectionMgr(const TServerServices &services, TR3302LinkSettings settings)
    : FServices(services), FSettings(std::move(settings))
{
}

TR3302ConnectionMgr::~TR3302ConnectionMgr() = default;

TCvR3302ConnMgrItem *TR3302ConnectionMgr::FindEnabled(int monitorId) const
{
    for (int i = 0; i < FConnections.Count(); ++i) {
        TCvR3302ConnMgrItem *item = FConnections.GetItem(i);
        if (item->GetConnectionInfoID() == monitorId && item->GetEnabled())
            return item;
    }
    return nullptr;
}

std::shared_ptr<TR3302Connection> TR3302ConnectionMgr::GetConnection(int monitorId)
{
    TCvR3300Mgr &registry = FServices.Controllers();
    std::shared_ptr<TR3302Connection> connection;
    {
        std::lock_guard guard(FCS);
        if (registry.IsCommsEnabled(monitorId)) {
            if (const TCvR3302ConnMgrItem *item = FindEnabled(monitorId))
                connection = item->Connection();
            else
                connection = IntializeConnection(monitorId);
        }
    }
    if (!connection)
        throw ER3302ConnectionNotAvailable("Connection Not Available for:" + registry.GetSiteName(monitorId));
    return connection;
}

void TR3302ConnectionMgr::EndConnection(int monitorId)
{
    // Declared before the guard: when no caller holds the connection, it
    // goes after the lock is released.
    std::shared_ptr<TR3302Connection> retired;
    std::lock_guard guard(FCS);
    if (TCvR3302ConnMgrItem *item = FindEnabled(monitorId)) {
        retired = item->Connection();
        FConnections.Remove(item);
    }
}

std::shared_ptr<TR3302Connection> TR3302ConnectionMgr::IntializeConnection(int monitorId)
{
    TVeltoServerOODB oodb;
    TCvR3300s r3300s;
    TConnectionInfoes infos;
    r3300s.SetKeepPrimaryIndex(true);
    infos.SetKeepPrimaryIndex(true);
    {
        TOODBTransaction transaction(oodb);
        oodb.GetR3300s(r3300s, false);
    }
    {
        TOODBTransaction transaction(oodb);
        oodb.GetConnectionInfos(infos);
    }
    const TCvR3300 *r3300 = r3300s.GetItemByPrimaryKey(monitorId);
    if (!r3300)
        return nullptr;
    const auto *settings =
        dynamic_cast<const TConnectionInfoSocket *>(infos.GetItemByPrimaryKey(r3300->GetConnectionInfoID()));
    if (!settings || settings->GetMonitorType() != R3302MonitorType)
        return nullptr;
    auto connection = std::make_shared<TR3302Connection>(FServices, monitorId, *settings, FSettings);
    TCvR3302ConnMgrItem *item = FConnections.Add();
    TItemUpdate bracket(*item, false);
    item->SetConnectionInfoID(monitorId);
    item->SetConnection(connection);
    item->SetEnabled(true);
    return connection;
}

} // namespace server
