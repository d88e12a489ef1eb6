#include "server/state/uCommStatMgr.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uGlobalDataCache.h"

#include <cstdint>
#include <limits>

namespace server {

namespace {

constexpr const char *CommStatUpdateMessage = "MLEVENT_COMMSTATUPDATE";
constexpr const char *ControllerDeletedMessage = "MLEVENT_R3300DELETED";

std::unique_ptr<TSiteCommStatses> NewList()
{
    auto list = std::make_unique<TSiteCommStatses>();
    list->SetKeepPrimaryIndex(true);
    return list;
}

// Inside the record's update bracket.
void Reset(TSiteCommStats &stats, TDateTime now)
{
    stats.SetLastReset(now);
    stats.SetLastTimeout(TDateTime());
    stats.SetLastSuccessfulCon(TDateTime());
    stats.SetCountModbusError(0);
    stats.SetCountConnTimeout(0);
    stats.SetCountModBusReads(0);
}

// Adds to a counter in 64 bits; a sum outside what the counter holds resets
// the record instead. False when it reset.
bool Add(TSiteCommStats &stats, int (TSiteCommStats::*get)() const, void (TSiteCommStats::*set)(int), int count)
{
    const std::int64_t sum = std::int64_t{(stats.*get)()} + count;
    if (sum < 0 || sum > std::numeric_limits<std::int32_t>::max()) {
        Reset(stats, Now());
        return false;
    }
    (stats.*set)(static_cast<int>(sum));
    return true;
}

void Announce()
{
    TCVLocalMessage::SendMessage(CommStatUpdateMessage, "");
}

} // namespace

TCommStatMgr::TCommStatMgr(const TServerServices &services, std::chrono::milliseconds saveInterval)
    : FServices(services), FCommStats(NewList())
{
    LoadFromDatabase();
    // Saving from the start: counts must reach the database even when no
    // one ever resets them and the server does not stop cleanly.
    FTimer = std::make_unique<TKrTimer>();
    FTimer->SetInterval(static_cast<int>(saveInterval.count()));
    FTimer->SetTimerName("TCommStatMgr");
    FTimer->SetOnTimer([this](TKrTimer &) { SaveToDatabase(); });
    FTimer->SetEnabled(true);
    FMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &, const std::string &data) { ControllerDeleted(data); });
    FMessage.Messages().Add(ControllerDeletedMessage);
}

TCommStatMgr::~TCommStatMgr()
{
    FTimer.reset();
    try {
        SaveToDatabase();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TCommStatMgr.Destroy");
    }
}

void TCommStatMgr::LoadFromDatabase()
{
    std::lock_guard engine(FEngineLock);
    std::unique_ptr<TSiteCommStatses> loaded = NewList();
    FEngine.Catalogue().GetSiteConnectionStatses(*loaded);
    TKrLockGuard guard(FCS, "28");
    FCommStats = std::move(loaded);
    FStatsChanged = false;
}

TSiteCommStats *TCommStatMgr::Find(int r3300Id) const
{
    return FCommStats->GetItemByPrimaryKey(r3300Id);
}

TSiteCommStats *TCommStatMgr::CreateSiteConnStat(int r3300Id)
{
    TSiteCommStats *stats = FCommStats->Add();
    TItemUpdate bracket(*stats, false);
    stats->SetSiteCommStatsID(r3300Id);
    stats->SetR3300ID(r3300Id);
    stats->SetLastReset(Now());
    return stats;
}

TSiteCommStats *TCommStatMgr::GetSiteCommStatsForUpdate(int r3300Id, bool known)
{
    if (TSiteCommStats *stats = Find(r3300Id))
        return stats;
    return known ? CreateSiteConnStat(r3300Id) : nullptr;
}

template <typename TUpdate>
void TCommStatMgr::Update(int r3300Id, const char *label, TUpdate update)
{
    if (r3300Id == 0)
        return;
    bool known;
    {
        TKrLockGuard guard(FCS, label);
        known = Find(r3300Id) != nullptr;
    }
    // Outside FCS: the pool counts while it holds the registry's lock.
    if (!known && !FServices.Controllers().R3300Exists(r3300Id))
        return;
    TKrLockGuard guard(FCS, label);
    TSiteCommStats *stats = GetSiteCommStatsForUpdate(r3300Id, true);
    TItemUpdate bracket(*stats);
    update(*stats);
    FStatsChanged = true;
}

void TCommStatMgr::UpdateSiteConnectionModBusReads(int r3300Id, int count)
{
    Update(r3300Id, "36", [count](TSiteCommStats &stats) {
        Add(stats, &TSiteCommStats::GetCountModBusReads, &TSiteCommStats::SetCountModBusReads, count);
    });
}

void TCommStatMgr::UpdateSiteConnectionModBusErrors(int r3300Id, int count)
{
    Update(r3300Id, "34", [count](TSiteCommStats &stats) {
        Add(stats, &TSiteCommStats::GetCountModbusError, &TSiteCommStats::SetCountModbusError, count);
    });
}

void TCommStatMgr::UpdateSiteConnectionTimeout(int r3300Id, int count)
{
    Update(r3300Id, "35", [count](TSiteCommStats &stats) {
        if (Add(stats, &TSiteCommStats::GetCountConnTimeout, &TSiteCommStats::SetCountConnTimeout, count))
            stats.SetLastTimeout(Now());
    });
}

void TCommStatMgr::UpdateSiteConnectionLastSuccess(int r3300Id, TDateTime time)
{
    Update(r3300Id, "33", [time](TSiteCommStats &stats) { stats.SetLastSuccessfulCon(time); });
}

void TCommStatMgr::ResetSiteConnStats(int r3300Id)
{
    Update(r3300Id, "31", [](TSiteCommStats &stats) { Reset(stats, Now()); });
}

void TCommStatMgr::ResetAllSiteStats()
{
    {
        TKrLockGuard guard(FCS, "30");
        const TDateTime now = Now();
        for (TSiteCommStats *stats : FCommStats->Records()) {
            TItemUpdate bracket(*stats);
            Reset(*stats, now);
        }
        FStatsChanged = true;
    }
    Announce();
}

template <typename TValue>
TValue TCommStatMgr::Read(int r3300Id, const char *label, TValue (TSiteCommStats::*get)() const, TValue none)
{
    TKrLockGuard guard(FCS, label);
    const TSiteCommStats *stats = Find(r3300Id);
    return stats ? (stats->*get)() : none;
}

int TCommStatMgr::GetSiteConnectionModBusErrors(int r3300Id)
{
    return Read(r3300Id, "38", &TSiteCommStats::GetCountModbusError, NoRecord);
}

int TCommStatMgr::GetSiteConnectionTimeouts(int r3300Id)
{
    return Read(r3300Id, "39", &TSiteCommStats::GetCountConnTimeout, NoRecord);
}

int TCommStatMgr::GetSiteConnectionBaudRate(int r3300Id)
{
    return Read(r3300Id, "37", &TSiteCommStats::GetBaudRate, NoRecord);
}

TDateTime TCommStatMgr::GetSiteConnectionLastTimeout(int r3300Id)
{
    return Read(r3300Id, "40", &TSiteCommStats::GetLastTimeout, TDateTime());
}

TDateTime TCommStatMgr::GetSiteConnectionLastSuccess(int r3300Id)
{
    return Read(r3300Id, "41", &TSiteCommStats::GetLastSuccessfulCon, TDateTime());
}

void TCommStatMgr::GetSiteConnectionAllStatses(TSiteCommStatses &list)
{
    TKrLockGuard guard(FCS, "43");
    list.Assign(*FCommStats);
}

bool TCommStatMgr::SaveChanges()
{
    TSiteCommStatses copy;
    {
        TKrLockGuard guard(FCS, "32");
        if (!FStatsChanged)
            return false;
        copy.Assign(*FCommStats);
        FStatsChanged = false;
    }
    try {
        FEngine.Catalogue().SetSiteConnectionStatses(copy);
    } catch (...) {
        TKrLockGuard guard(FCS, "32");
        FStatsChanged = true;
        throw;
    }
    return true;
}

void TCommStatMgr::SaveToDatabase()
{
    bool saved;
    {
        std::lock_guard engine(FEngineLock);
        saved = SaveChanges();
    }
    // Announced without the engine: a listener's thread may be waiting for it.
    if (saved)
        Announce();
}

// The deletion runs under FEngineLock from the save to the removal, so that
// no save of an earlier copy stores the record again.
void TCommStatMgr::ControllerDeleted(const std::string &data)
{
    const int r3300Id = StrToIntDef(data, 0);
    if (r3300Id == 0)
        return;
    bool saved;
    {
        std::lock_guard engine(FEngineLock);
        {
            TKrLockGuard guard(FCS, "44");
            if (!Find(r3300Id))
                return;
        }
        saved = SaveChanges();
        const std::unique_ptr<TSiteCommStats> stored = TSiteCommStats::Create();
        {
            TKrLockGuard guard(FCS, "44");
            stored->Assign(*Find(r3300Id));
        }
        stored->EndUpdate();
        FEngine.Catalogue().DeleteSiteConnectionStats(*stored);
        TKrLockGuard guard(FCS, "44");
        FCommStats->Remove(Find(r3300Id));
    }
    if (saved)
        Announce();
}

} // namespace server
