#include "server/engine/uGlobalDataCache.h"

#include "model/events/uCvEventType.h"
#include "model/users/uCvUser.h"

namespace server {

namespace {

// The cache's part of CheckUsers and CheckEventTypes, under its lock.
template <typename TList, typename TLoad>
void Refresh(std::unique_ptr<TList> &cached, std::uint64_t &lastModified, std::uint64_t &generation, TList &copy,
             std::uint64_t &copyGeneration, const TLoad &load)
{
    if (lastModified == 0) {
        auto loaded = std::make_unique<TList>();
        load(*loaded);
        cached = std::move(loaded);
        lastModified = ++generation;
    }
    if (copyGeneration != lastModified) {
        copy.Assign(*cached);
        copyGeneration = lastModified;
    }
}

} // namespace

TGlobalDataCache::TGlobalDataCache() = default;

TGlobalDataCache::~TGlobalDataCache() = default;

void TGlobalDataCache::CheckUsers(TCvUsers &copy, std::uint64_t &copyGeneration, const TLoadUsers &load)
{
    TKrLockGuard guard(FCS, "CheckUsers");
    Refresh(FUsers, FUserLastModified, FGeneration, copy, copyGeneration, load);
}

void TGlobalDataCache::CheckEventTypes(TCvEventTypes &copy, std::uint64_t &copyGeneration,
                                       const TLoadEventTypes &load)
{
    TKrLockGuard guard(FCS, "CheckEventTypes");
    Refresh(FEventTypes, FETLastModified, FGeneration, copy, copyGeneration, load);
}

void TGlobalDataCache::UpdateUser(const TCvUser &user, bool deleted)
{
    TKrLockGuard guard(FCS, "UpdateUser");
    if (FUserLastModified == 0)
        return;
    TCvUser *cached = nullptr;
    for (TCvUser *candidate : FUsers->Records())
        if (candidate->GetUserID() == user.GetUserID()) {
            cached = candidate;
            break;
        }
    if (deleted) {
        if (cached)
            FUsers->Remove(cached);
    } else if (cached) {
        cached->Assign(user);
    } else {
        TCvUser *added = FUsers->Add();
        TItemUpdate bracket(*added, false);
        added->Assign(user);
    }
    FUserLastModified = ++FGeneration;
}

void TGlobalDataCache::Unload()
{
    TKrLockGuard guard(FCS, "Unload");
    FUsers.reset();
    FUserLastModified = 0;
    FEventTypes.reset();
    FETLastModified = 0;
}

void TGlobalDataCache::UpdateEventType(int eventTypeId, bool notify)
{
    TKrLockGuard guard(FCS, "UpdateEventType");
    if (FETLastModified == 0)
        return;
    for (TCvEventType *cached : FEventTypes->Records())
        if (cached->GetCvEventTypeID() == eventTypeId) {
            cached->SetNotify(notify);
            cached->ForceState(isPersistent);
            break;
        }
    FETLastModified = ++FGeneration;
}

TGlobalDataCache &GlobalDataCache()
{
    static TGlobalDataCache cache;
    return cache;
}

} // namespace server
