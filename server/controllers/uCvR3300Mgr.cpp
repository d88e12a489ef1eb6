#include "server/controllers/uCvR3300Mgr.h"

#include "KroShare/uItems.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "server/engine/uVeltoServerOODB.h"

#include <set>

namespace server {

namespace {

constexpr const char *R3300UpdatedMessage = "IMLEVENT_R3300UPDATED";
constexpr const char *R3300DeletedMessage = "IMLEVENT_R3300DELETED";
constexpr const char *ConnectionInfoUpdatedMessage = "IMLEVENT_CIUPDATED";
constexpr const char *ConnectionInfoDeletedMessage = "IMLEVENT_CIDELETED";

// The Modbus addresses of a controller that owns its settings record (0 is
// saved as 247).
bool OwnsConnection(const TCvR3300 &r3300)
{
    return r3300.GetModBusAddress() == 0 || r3300.GetModBusAddress() == 247;
}

std::unique_ptr<TCvR3300s> NewR3300List()
{
    auto list = std::make_unique<TCvR3300s>();
    list->SetKeepPrimaryIndex(true);
    return list;
}

std::unique_ptr<TConnectionInfoes> NewConnectionInfoList()
{
    auto list = std::make_unique<TConnectionInfoes>();
    list->SetKeepPrimaryIndex(true);
    return list;
}

// The list without its first `count` values.
void DropFirst(TIntegerList &list, int count)
{
    TIntegerList rest;
    for (int i = count; i < list.Count(); ++i)
        rest.Add(list.Get(i));
    list = rest;
}

std::set<int> Keys(const TIntegerList &list)
{
    std::set<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.insert(list.Get(i));
    return keys;
}

} // namespace

TKrCriticalSection &TCvR3300Mgr::Lock()
{
    static TKrCriticalSection lock("R3300MgrCS", true);
    return lock;
}

TCvR3300Mgr::TCvR3300Mgr() : FCS(Lock()), FConnectionInfos(NewConnectionInfoList())
{
    SetR3300s(NewR3300List());
    FR3300MsgHandler.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        R3300MsgHandlerCallback(name, data);
    });
    for (const char *name :
         {R3300UpdatedMessage, R3300DeletedMessage, ConnectionInfoUpdatedMessage, ConnectionInfoDeletedMessage})
        FR3300MsgHandler.Messages().Add(name);
}

TCvR3300Mgr::~TCvR3300Mgr() = default;

void TCvR3300Mgr::SetR3300s(std::unique_ptr<TCvR3300s> list)
{
    FSiteNameIndex = list->NewIndex("SITENAME", "SITENAME");
    FR3300s = std::move(list);
}

void TCvR3300Mgr::Load()
{
    TKrLockGuard guard(FCS, "Load");
    std::unique_ptr<TCvR3300s> r3300s = NewR3300List();
    std::unique_ptr<TConnectionInfoes> connectionInfos = NewConnectionInfoList();
    TVeltoServerOODB oodb;
    {
        TOODBTransaction transaction(oodb);
        TListUpdate update(*r3300s);
        oodb.GetR3300s(*r3300s, false);
    }
    {
        TOODBTransaction transaction(oodb);
        TListUpdate update(*connectionInfos);
        oodb.GetConnectionInfos(*connectionInfos);
    }
    SetR3300s(std::move(r3300s));
    FConnectionInfos = std::move(connectionInfos);
    ++FLoadCount;
}

void TCvR3300Mgr::CheckLoaded()
{
    if (FLoadCount == 0)
        Load();
    bool pending;
    {
        std::lock_guard guard(FNotesLock);
        pending = FSync > 0;
    }
    if (pending)
        Sync();
}

// The saved records are read first, into lists of their own: when the
// database fails, the registry is left exactly as it was and the noted keys
// stay for the next reader to try again.
void TCvR3300Mgr::Sync()
{
    TKrLockGuard guard(FCS, "Sync");
    std::unique_lock notes(FNotesLock);
    const TIntegerList deleted = FDeleted;
    const TIntegerList updated = FUpdated;
    const TIntegerList connectionInfoUpdated = FConnectionInfoUpdated;
    const TIntegerList connectionInfoDeleted = FConnectionInfoDeleted;
    const int noted = FSync;
    notes.unlock();

    // A record deleted since it was announced as saved stays out, as Load
    // leaves it out.
    TCvR3300s savedR3300s;
    TConnectionInfoes savedConnectionInfos;
    if (updated.Count() > 0 || connectionInfoUpdated.Count() > 0) {
        TVeltoServerOODB oodb;
        TOODBTransaction transaction(oodb);
        for (int key : Keys(updated)) {
            if (!oodb.KeyExists(&TCvR3300::StaticClass(), key))
                continue;
            TCvR3300 &r3300 = oodb.GetR3300(key, savedR3300s);
            if (r3300.GetDeleted())
                savedR3300s.Remove(&r3300);
        }
        for (int key : Keys(connectionInfoUpdated)) {
            if (!oodb.KeyExists(&TConnectionInfo::StaticClass(), key))
                continue;
            TConnectionInfo &info = oodb.GetConnectionInfo(key, savedConnectionInfos);
            if (info.GetDeleted())
                savedConnectionInfos.Remove(&info);
        }
    }

    {
        TListUpdate r3300Update(*FR3300s);
        TListUpdate connectionInfoUpdate(*FConnectionInfos);
        for (int key : Keys(deleted)) {
            TCvR3300 *r3300 = FindR3300(key);
            if (!r3300)
                continue;
            if (OwnsConnection(*r3300))
                if (TConnectionInfo *info = FindConnection(r3300->GetConnectionInfoID()))
                    FConnectionInfos->Remove(info);
            FR3300s->Remove(r3300);
        }
        for (int key : Keys(updated))
            if (TCvR3300 *r3300 = FindR3300(key))
                FR3300s->Remove(r3300);
        for (const TIntegerList *keys : {&connectionInfoUpdated, &connectionInfoDeleted})
            for (int key : Keys(*keys))
                if (TConnectionInfo *info = FindConnection(key))
                    FConnectionInfos->Remove(info);
        while (!savedR3300s.IsEmpty())
            FR3300s->InsertItem(savedR3300s.Extract(savedR3300s.GetItem(0)));
        while (!savedConnectionInfos.IsEmpty())
            FConnectionInfos->InsertItem(savedConnectionInfos.Extract(savedConnectionInfos.GetItem(0)));
    }

    // Announcements that came in meanwhile stay for the next reader.
    notes.lock();
    DropFirst(FDeleted, deleted.Count());
    DropFirst(FUpdated, updated.Count());
    DropFirst(FConnectionInfoUpdated, connectionInfoUpdated.Count());
    DropFirst(FConnectionInfoDeleted, connectionInfoDeleted.Count());
    FSync -= noted;
}

void TCvR3300Mgr::R3300MsgHandlerCallback(const std::string &name, const std::string &data)
{
    const int key = StrToIntDef(data, 0);
    std::lock_guard guard(FNotesLock);
    if (SameText(name, R3300UpdatedMessage))
        FUpdated.Add(key);
    else if (SameText(name, R3300DeletedMessage))
        FDeleted.Add(key);
    else if (SameText(name, ConnectionInfoUpdatedMessage))
        FConnectionInfoUpdated.Add(key);
    else if (SameText(name, ConnectionInfoDeletedMessage))
        FConnectionInfoDeleted.Add(key);
    else
        return;
    ++FSync;
}

TCvR3300 *TCvR3300Mgr::FindR3300(int r3300Id) const
{
    return FR3300s->GetItemByPrimaryKey(r3300Id);
}

TConnectionInfo *TCvR3300Mgr::FindConnection(int connectionInfoId) const
{
    return FConnectionInfos->GetItemByPrimaryKey(connectionInfoId);
}

TConnectionInfo *TCvR3300Mgr::ConnectionOf(int r3300Id)
{
    const TCvR3300 *r3300 = FindR3300(r3300Id);
    return r3300 ? FindConnection(r3300->GetConnectionInfoID()) : nullptr;
}

TCvR3300s &TCvR3300Mgr::LockList()
{
    FCS.Acquire("LockList");
    try {
        CheckLoaded();
    } catch (...) {
        FCS.Release();
        throw;
    }
    return *FR3300s;
}

void TCvR3300Mgr::UnlockList()
{
    FCS.Release();
}

bool TCvR3300Mgr::FindByR3300ID(int r3300Id, TCvR3300 &record)
{
    TKrLockGuard guard(FCS, "FindByR3300ID");
    CheckLoaded();
    const TCvR3300 *r3300 = FindR3300(r3300Id);
    if (!r3300)
        return false;
    TItemUpdate bracket(record);
    record.Assign(*r3300);
    return true;
}

bool TCvR3300Mgr::FindBySitename(const std::string &siteName, TCvR3300 &record)
{
    TKrLockGuard guard(FCS, "FindBySitename");
    CheckLoaded();
    const TItem *r3300 = FSiteNameIndex->Find({TVariant(siteName)});
    if (!r3300)
        return false;
    TItemUpdate bracket(record);
    record.Assign(*r3300);
    return true;
}

int TCvR3300Mgr::FindbyConnID(int connectionInfoId)
{
    TKrLockGuard guard(FCS, "FindbyConnID");
    for (const TCvR3300 *r3300 : FR3300s->Records())
        if (r3300->GetConnectionInfoID() == connectionInfoId)
            return r3300->GetR3300ID();
    return 0;
}

std::string TCvR3300Mgr::GetSiteName(int r3300Id)
{
    TKrLockGuard guard(FCS, "GetSiteName");
    const TCvR3300 *r3300 = FindR3300(r3300Id);
    return r3300 ? r3300->GetSiteName() : std::string();
}

void TCvR3300Mgr::GetConnectionInfos(TConnectionInfoes &list)
{
    TKrLockGuard guard(FCS, "GetConnectionInfos");
    CheckLoaded();
    list.Assign(*FConnectionInfos);
}

std::unique_ptr<TConnectionInfo> TCvR3300Mgr::FindConnectionInfo(int connectionInfoId)
{
    TKrLockGuard guard(FCS, "FindConnectionInfo");
    CheckLoaded();
    const TConnectionInfo *info = FindConnection(connectionInfoId);
    if (!info)
        return nullptr;
    std::unique_ptr<TItem> copy = info->ItemClass()->Create();
    copy->Assign(*info);
    copy->EndUpdate();
    return std::unique_ptr<TConnectionInfo>(static_cast<TConnectionInfo *>(copy.release()));
}

TConnectionInfo *TCvR3300Mgr::FindConnectionInfo(int connectionInfoId, TItems &owner)
{
    TKrLockGuard guard(FCS, "FindConnectionInfo");
    CheckLoaded();
    const TConnectionInfo *info = FindConnection(connectionInfoId);
    if (!info)
        return nullptr;
    TItem *copy = owner.Add(info->ItemClass());
    TItemUpdate bracket(*copy, false);
    copy->Assign(*info);
    return static_cast<TConnectionInfo *>(copy);
}

int TCvR3300Mgr::GetMonitorType(int r3300Id)
{
    if (FShutdown.load())
        return -1;
    TKrLockGuard guard(FCS, "GetMonitorType");
    CheckLoaded();
    const TConnectionInfo *info = ConnectionOf(r3300Id);
    return info ? info->GetMonitorType() : -1;
}

bool TCvR3300Mgr::IsCommsEnabled(int r3300Id)
{
    if (FShutdown.load())
        return false;
    TKrLockGuard guard(FCS, "IsCommsEnabled");
    CheckLoaded();
    const TConnectionInfo *info = ConnectionOf(r3300Id);
    return info && info->GetEnabled();
}

bool TCvR3300Mgr::IsConfigUpdating(int r3300Id)
{
    TKrLockGuard guard(FCS, "IsConfigUpdating");
    CheckLoaded();
    const TCvR3300 *r3300 = FindR3300(r3300Id);
    return r3300 && r3300->GetConfigUpdating();
}

bool TCvR3300Mgr::R3300Exists(int r3300Id)
{
    try {
        TKrLockGuard guard(FCS, "R3300Exists");
        CheckLoaded();
        return FindR3300(r3300Id) != nullptr;
    } catch (const std::exception &e) {
        KroLogExcept(e, "TCvR3300Mgr.R3300Exists");
        return false;
    }
}

int TCvR3300Mgr::LoadCount()
{
    TKrLockGuard guard(FCS, "LoadCount");
    return FLoadCount;
}

} // namespace server
