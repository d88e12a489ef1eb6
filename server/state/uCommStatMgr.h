#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroDateTime.h"
#include "model/sites/uSiteCommStats.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace server {

// The communication counters of every monitored controller: Modbus reads,
// Modbus errors, connection time-outs, the last time-out, the last
// successful connection and the last reset. The connections add to them;
// clients read and reset them. The records live in memory and are saved
// when they changed, every save announced by "MLEVENT_COMMSTATUPDATE".
//
// Thread-safe: every operation on the records holds the named lock
// "Commstatmgr" (re-entrant); saves run one at a time, on a copy, with the
// database work outside that lock, so counting goes on meanwhile. The
// manager asks the controller registry about unknown controllers without
// holding its own lock, so the connection pool may count while it holds the
// registry's lock.
class TCommStatMgr {
public:
    // Loads the stored records (a database error reaches the caller) and
    // saves what changed every `saveInterval` from then on. The services
    // (the database access and the controller registry among them) must
    // outlive the manager.
    explicit TCommStatMgr(const TServerServices &services,
                          std::chrono::milliseconds saveInterval = std::chrono::milliseconds(30000));
    // Stops the periodic save, then saves what changed; a failure is logged.
    ~TCommStatMgr();
    TCommStatMgr(const TCommStatMgr &) = delete;
    TCommStatMgr &operator=(const TCommStatMgr &) = delete;

    // Each adds to one counter of the controller, making its record when the
    // registry knows the controller; controller 0 and unknown controllers
    // are ignored. A sum beyond the 32-bit range (or below 0) resets the
    // controller's record instead.
    void UpdateSiteConnectionModBusReads(int r3300Id, int count);
    void UpdateSiteConnectionModBusErrors(int r3300Id, int count);
    // Also stamps the last time-out now.
    void UpdateSiteConnectionTimeout(int r3300Id, int count);
    void UpdateSiteConnectionLastSuccess(int r3300Id, TDateTime time);
    // The counters and times go to 0, LastReset to now.
    void ResetSiteConnStats(int r3300Id);
    // Every record reset; announced at once, before the records are saved.
    void ResetAllSiteStats();

    // The counter, or NoRecord when the controller has none.
    static constexpr int NoRecord = -1000000;
    int GetSiteConnectionModBusErrors(int r3300Id);
    int GetSiteConnectionTimeouts(int r3300Id);
    int GetSiteConnectionBaudRate(int r3300Id);
    // The time, or 0 when the controller has no record.
    TDateTime GetSiteConnectionLastTimeout(int r3300Id);
    TDateTime GetSiteConnectionLastSuccess(int r3300Id);
    // Replaces the list's contents with copies of every record.
    void GetSiteConnectionAllStatses(TSiteCommStatses &list);

    // Saves the records when something changed since the last save and
    // announces it; a database error reaches the caller and the changes
    // stay to be saved next time.
    void SaveToDatabase();
    // Replaces the records with the stored ones that are not deleted.
    void LoadFromDatabase();

private:
    // Under FEngineLock: saves a copy when something changed; true when it
    // did.
    bool SaveChanges();
    // Adds the record's changes, made by `update` inside one update bracket
    // of the record, for a known controller.
    template <typename TUpdate>
    void Update(int r3300Id, const char *label, TUpdate update);
    // Under FCS.
    TSiteCommStats *Find(int r3300Id) const;
    TSiteCommStats *GetSiteCommStatsForUpdate(int r3300Id, bool known);
    TSiteCommStats *CreateSiteConnStat(int r3300Id);
    template <typename TValue>
    TValue Read(int r3300Id, const char *label, TValue (TSiteCommStats::*get)() const, TValue none);
    void ControllerDeleted(const std::string &data);

    // Constant after construction.
    const TServerServices &FServices;

    // Guards the engine, which one thread at a time may use, and makes
    // saves and deletions one at a time. Taken before FCS, never inside it.
    std::mutex FEngineLock;
    TVeltoServerEngine FEngine{FServices};

    TKrCriticalSection FCS{"Commstatmgr", true};
    // Guarded by FCS.
    std::unique_ptr<TSiteCommStatses> FCommStats;
    bool FStatsChanged = false;

    // Stopped first by the destructor: its thread saves.
    std::unique_ptr<TKrTimer> FTimer;
    // Last: it calls into the fields above until it goes.
    TCVLocalMessage FMessage{"TCommStatMgr"};
};

} // namespace server
