// The services are put together at the process floor, above every room they
// come from; their header stands on the lowest floor, so that every room may
// be given them.
#include "server/settings/uServerServices.h"

#include "KroShare/uCVLocalMessage.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uCvR3300NotificationListener.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"
#include "server/controllers/r3302/uR3302WebConnectionManager.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uCvAddSiteMgr.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/state/uCommStatMgr.h"
#include "server/state/uR3300OnlineStateManager.h"
#include "server/state/uRealTimeCacheSite.h"
#include "server/state/uStatusCache.h"
#include "server/watchers/uServerExportManager.h"
#include "server/watchers/uServerImportManager.h"
#include "server/watchers/uServerReportManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace server {

namespace {

// The services, each named so that the owner can free them in the reverse
// of their making.
enum class TKind {
    // The order of these names has no bearing on closing, which follows MadeOrder. A new service
    // needs a name here, a slot in TSlots and a case in the destructor.
    Controllers,
    R3300Pool,
    R3302Pool,
    R3302Web,
    OnlineStates,
    NotificationListener,
    CommStats,
    StatusCache,
    RealTimeCache,
    Database,
    DeviceInputs,
    AddSites,
    MonitorSearch,
    Jobs,
    Alarms,
    ReportWatcher,
    ImportWatcher,
    ExportWatcher,
};

// One service: made on its first request under its own lock, freed by the
// owner's Close. `TExtra` is what it is made with besides the settings (its
// configured options or its maker), guarded by the same lock and kept across
// a Close.
template <class TService, class TExtra = std::monostate>
struct TSlot {
    // One lock per slot, so making a slow service holds up just those who ask for it, and its
    // maker can ask for other services meanwhile.
    std::mutex Lock;
    // Guarded by Lock (the service guards itself).
    std::unique_ptr<TService> Instance;
    TExtra Extra;
};

} // namespace

struct TServerServices::TSlots {
    // Which services are made, the first made first; taken last (inside a
    // slot's lock).
    std::mutex OrderLock;
    // Guarded by OrderLock.
    std::vector<TKind> MadeOrder;

    TSlot<TCvR3300Mgr> Controllers;
    TSlot<TCvR3300ConnectionMgr, TServiceMaker<TCvR3300ConnectionMgr>> R3300Pool;
    TSlot<TR3302ConnectionMgr, TServiceMaker<TR3302ConnectionMgr>> R3302Pool;
    TSlot<TR3302WebConnectionManager, TServiceMaker<TR3302WebConnectionManager>> R3302Web;
    TSlot<TR3300OnlineStateManager> OnlineStates;
    TSlot<TCvR3300NotificationListener> NotificationListener;
    TSlot<TCommStatMgr> CommStats;
    TSlot<TStatusCache> StatusCache;
    TSlot<TRealTimeCache> RealTimeCache;
    TSlot<TAltOODBConnectionMgr> Database;
    TSlot<TDeviceInputControl> DeviceInputs;
    TSlot<TCvAddSiteMgr, std::optional<TAddSiteOptions>> AddSites;
    TSlot<TCvMonitorSearchMgr> MonitorSearch;
    TSlot<TCvJobManager> Jobs;
    // Holds plain options rather than an optional, so a manager that was never configured is made
    // with default options, not with values from the server's settings.
    TSlot<TCvAlarmMgr, TCvAlarmMgrOptions> Alarms;
    // The alarm manager while it is made; read without the slot's lock, so
    // that asking whether it exists never waits for its making.
    std::atomic<TCvAlarmMgr *> ExistingAlarms{nullptr};
    TSlot<TServerReportManager, std::optional<TServerReportManagerOptions>> ReportWatcher;
    TSlot<TServerImportManager, std::optional<TServerImportManagerOptions>> ImportWatcher;
    TSlot<TServerExportManager, std::optional<TServerExportManagerOptions>> ExportWatcher;

    // Called from Get once the service is made. The Close methods don't touch the list, so a
    // service closed and made again still has its old entry; erasing it first keeps one entry per
    // kind. With [Database, Jobs], closing and remaking Database gives [Jobs, Database], so the
    // destructor frees Database first.
    void NoteMade(TKind kind)
    {
        const std::lock_guard guard(OrderLock);
        std::erase(MadeOrder, kind);
        MadeOrder.push_back(kind);
    }

    // The last made, taken off the list; nullopt when none is left.
    std::optional<TKind> TakeLastMade()
    {
        // Let go on return, before the caller closes the service: closing takes a slot's lock, and
        // Get takes the slot's lock before this one. Holding this one across the close could
        // deadlock.
        const std::lock_guard guard(OrderLock);
        if (MadeOrder.empty())
            return std::nullopt;
        const TKind kind = MadeOrder.back();
        MadeOrder.pop_back();
        return kind;
    }

    // The slot's service, made by `make` unless it is made already.
    template <class TService, class TExtra, class TMake>
    TService &Get(TSlot<TService, TExtra> &slot, TKind kind, TMake &&make)
    {
        // Held while `make` runs, so simultaneous first requests share one instance. The lock is
        // not recursive: a maker may ask for other services but must not ask for its own, directly
        // or through them.
        const std::lock_guard guard(slot.Lock);
        if (!slot.Instance) {
            // If `make` throws, the slot stays empty and nothing is noted, so the next request
            // tries again.
            slot.Instance = make(slot.Extra);
            // Noted after the making, so that a service asked for by another's constructor stands
            // earlier in the list. If making Jobs asks for a Database not yet made, the order is
            // Database, Jobs, and the destructor frees Jobs while Database still exists.
            NoteMade(kind);
        }
        // The reference outlives the lock but not the service: it is good until the matching Close
        // or the end of the owner.
        return *slot.Instance;
    }

    // Changes what the next making uses; a service already made stays as it is until it is closed
    // and asked for again.
    template <class TService, class TExtra, class TValue>
    static void Set(TSlot<TService, TExtra> &slot, TValue value)
    {
        const std::lock_guard guard(slot.Lock);
        slot.Extra = std::move(value);
    }

    // The service, taken out of its slot for the caller to free outside the
    // lock: while it ends, its threads may still ask for other services.
    template <class TService, class TExtra>
    static std::unique_ptr<TService> Take(TSlot<TService, TExtra> &slot)
    {
        const std::lock_guard guard(slot.Lock);
        // Moving leaves the slot null, so a later Get makes a new service; a slot that was never
        // filled gives null.
        return std::move(slot.Instance);
    }
};

TServerServices::TServerServices(const TServerParameters &settings)
    : FSettings(settings), FSlots(std::make_unique<TSlots>())
{
    // The process's local bus, the registry's lock and the engines' shared
    // cache are made before the services, so that services still open at
    // the program's end (a static services object) go before them.
    const TCVLocalMessage busUser;
    TCvR3300Mgr::Lock();
    GlobalDataCache();
}

TServerServices::~TServerServices()
{
    // The list is read anew on each turn, so a service made while another closes is closed too. An
    // entry whose service was closed earlier does no harm: its slot gives null and nothing is
    // freed.
    while (const std::optional<TKind> kind = FSlots->TakeLastMade()) {
        // A kind without a case would leave the list unclosed and be freed only with TSlots, by
        // the order of its members instead of that of making.
        switch (*kind) {
        case TKind::Controllers: CloseControllers(); break;
        case TKind::R3300Pool: CloseR3300Pool(); break;
        case TKind::R3302Pool: CloseR3302Pool(); break;
        case TKind::R3302Web: CloseR3302Web(); break;
        // Taken straight from the slot; the other kinds go through their Close method, as some
        // have steps to do before the service goes.
        case TKind::OnlineStates: TSlots::Take(FSlots->OnlineStates); break;
        case TKind::NotificationListener: CloseNotificationListener(); break;
        case TKind::CommStats: CloseCommStats(); break;
        case TKind::StatusCache: CloseStatusCache(); break;
        case TKind::RealTimeCache: CloseRealTimeCache(); break;
        case TKind::Database: CloseDatabase(); break;
        case TKind::DeviceInputs: CloseDeviceInputs(); break;
        case TKind::AddSites: CloseAddSites(); break;
        case TKind::MonitorSearch: CloseMonitorSearch(); break;
        case TKind::Jobs: CloseJobs(); break;
        case TKind::Alarms: CloseAlarms(); break;
        case TKind::ReportWatcher: CloseReportWatcher(); break;
        case TKind::ImportWatcher: CloseImportWatcher(); break;
        case TKind::ExportWatcher: CloseExportWatcher(); break;
        }
    }
}

TCvR3300Mgr &TServerServices::Controllers() const
{
    // Being const does not stop this from making the service: FSlots is a pointer, and what it
    // points to stays changeable. Services given a const reference to this object can therefore
    // make others through it.
    return FSlots->Get(FSlots->Controllers, TKind::Controllers, [](auto &) { return std::make_unique<TCvR3300Mgr>(); });
}

TCvR3300ConnectionMgr &TServerServices::R3300Pool() const
{
    // With no maker set, the pool gets default-valued settings; the R3302 pool and web manager
    // below take theirs from FSettings instead.
    return FSlots->Get(FSlots->R3300Pool, TKind::R3300Pool, [this](const auto &maker) {
        return maker ? maker(*this) : std::make_unique<TCvR3300ConnectionMgr>(*this, TCvR3300ConnectionMgrSettings{});
    });
}

TR3302ConnectionMgr &TServerServices::R3302Pool() const
{
    return FSlots->Get(FSlots->R3302Pool, TKind::R3302Pool, [this](const auto &maker) {
        return maker ? maker(*this)
                     : std::make_unique<TR3302ConnectionMgr>(*this, R3302LinkSettingsFromServerParameters(FSettings));
    });
}

TR3302WebConnectionManager &TServerServices::R3302Web() const
{
    return FSlots->Get(FSlots->R3302Web, TKind::R3302Web, [this](const auto &maker) {
        return maker ? maker(*this)
                     : std::make_unique<TR3302WebConnectionManager>(
                           *this, R3302WebConnectionOptionsFromServerParameters(FSettings));
    });
}

TR3300OnlineStateManager &TServerServices::OnlineStates() const
{
    return FSlots->Get(FSlots->OnlineStates, TKind::OnlineStates,
                       [](auto &) { return std::make_unique<TR3300OnlineStateManager>(); });
}

TCvR3300NotificationListener &TServerServices::NotificationListener(bool disableMonitorNotification) const
{
    // The argument counts only for the call that makes the listener. After a first call with
    // false, a call with true gets the same listener, made with false; a new value needs
    // CloseNotificationListener first.
    return FSlots->Get(FSlots->NotificationListener, TKind::NotificationListener, [&](auto &) {
        return std::make_unique<TCvR3300NotificationListener>(disableMonitorNotification);
    });
}

TCommStatMgr &TServerServices::CommStats() const
{
    return FSlots->Get(FSlots->CommStats, TKind::CommStats,
                       [this](auto &) { return std::make_unique<TCommStatMgr>(*this); });
}

TStatusCache &TServerServices::StatusCache() const
{
    return FSlots->Get(FSlots->StatusCache, TKind::StatusCache, [](auto &) { return std::make_unique<TStatusCache>(); });
}

TRealTimeCache &TServerServices::RealTimeCache() const
{
    return FSlots->Get(FSlots->RealTimeCache, TKind::RealTimeCache,
                       [](auto &) { return std::make_unique<TRealTimeCache>(); });
}

TAltOODBConnectionMgr &TServerServices::Database() const
{
    return FSlots->Get(FSlots->Database, TKind::Database,
                       [](auto &) { return std::make_unique<TAltOODBConnectionMgr>(); });
}

TDeviceInputControl &TServerServices::DeviceInputs() const
{
    return FSlots->Get(FSlots->DeviceInputs, TKind::DeviceInputs,
                       [this](auto &) { return std::make_unique<TDeviceInputControl>(*this); });
}

TCvAddSiteMgr &TServerServices::AddSites() const
{
    // Configured options replace those from the settings as a whole, with no merging of fields.
    // Without them the settings are read when the service is made, not when this object is
    // constructed.
    return FSlots->Get(FSlots->AddSites, TKind::AddSites, [this](const auto &options) {
        return std::make_unique<TCvAddSiteMgr>(*this,
                                               options ? *options : AddSiteOptionsFromServerParameters(FSettings));
    });
}

TCvMonitorSearchMgr &TServerServices::MonitorSearch() const
{
    return FSlots->Get(FSlots->MonitorSearch, TKind::MonitorSearch, [this](auto &) {
        return std::make_unique<TCvMonitorSearchMgr>(MonitorSearchOptionsFromServerParameters(FSettings));
    });
}

TCvJobManager &TServerServices::Jobs() const
{
    return FSlots->Get(FSlots->Jobs, TKind::Jobs, [this](auto &) { return std::make_unique<TCvJobManager>(*this); });
}

TCvAlarmMgr &TServerServices::Alarms() const
{
    return FSlots->Get(FSlots->Alarms, TKind::Alarms, [this](const auto &options) {
        auto manager = std::make_unique<TCvAlarmMgr>(*this, options);
        // Published once the constructor is done, so ExistingAlarms gives either null or a fully
        // built manager.
        FSlots->ExistingAlarms.store(manager.get());
        return manager;
    });
}

TCvAlarmMgr *TServerServices::ExistingAlarms() const
{
    // Makes nothing: null until Alarms has made the manager, and again after CloseAlarms. The
    // pointer does not keep the manager alive, so it must not be used past CloseAlarms.
    return FSlots->ExistingAlarms.load();
}

TServerReportManager &TServerServices::ReportWatcher() const
{
    return FSlots->Get(FSlots->ReportWatcher, TKind::ReportWatcher, [this](const auto &options) {
        return std::make_unique<TServerReportManager>(
            *this, options ? *options : ServerReportManagerOptionsFromServerParameters(FSettings));
    });
}

TServerImportManager &TServerServices::ImportWatcher() const
{
    return FSlots->Get(FSlots->ImportWatcher, TKind::ImportWatcher, [this](const auto &options) {
        return std::make_unique<TServerImportManager>(
            *this, options ? *options : ServerImportManagerOptionsFromServerParameters(FSettings));
    });
}

TServerExportManager &TServerServices::ExportWatcher() const
{
    return FSlots->Get(FSlots->ExportWatcher, TKind::ExportWatcher, [this](const auto &options) {
        return std::make_unique<TServerExportManager>(
            *this, options ? *options : ServerExportManagerOptionsFromServerParameters(FSettings));
    });
}

void TServerServices::ConfigureAlarms(TCvAlarmMgrOptions options) { TSlots::Set(FSlots->Alarms, std::move(options)); }
void TServerServices::ConfigureAddSites(TAddSiteOptions options) { TSlots::Set(FSlots->AddSites, std::move(options)); }
void TServerServices::ConfigureReportWatcher(TServerReportManagerOptions options)
{
    TSlots::Set(FSlots->ReportWatcher, std::move(options));
}
void TServerServices::ConfigureImportWatcher(TServerImportManagerOptions options)
{
    TSlots::Set(FSlots->ImportWatcher, std::move(options));
}
void TServerServices::ConfigureExportWatcher(TServerExportManagerOptions options)
{
    TSlots::Set(FSlots->ExportWatcher, std::move(options));
}
// The maker runs at the next R3300Pool call that finds the slot empty; to replace a pool already
// made, close it after setting this.
void TServerServices::SetR3300PoolClass(TServiceMaker<TCvR3300ConnectionMgr> maker)
{
    TSlots::Set(FSlots->R3300Pool, std::move(maker));
}
void TServerServices::SetR3302PoolClass(TServiceMaker<TR3302ConnectionMgr> maker)
{
    TSlots::Set(FSlots->R3302Pool, std::move(maker));
}
void TServerServices::SetR3302WebClass(TServiceMaker<TR3302WebConnectionManager> maker)
{
    TSlots::Set(FSlots->R3302Web, std::move(maker));
}

// Take's result is a temporary that dies at the end of the statement, after the slot's lock is
// released, so the service's destructor runs unlocked. Closing a service that was never made does
// nothing.
void TServerServices::CloseControllers() { TSlots::Take(FSlots->Controllers); }
void TServerServices::CloseR3300Pool() { TSlots::Take(FSlots->R3300Pool); }
void TServerServices::CloseR3302Pool() { TSlots::Take(FSlots->R3302Pool); }
// Stop runs on a manager already out of its slot: a thread asking for R3302Web meanwhile gets a
// new one, not the one that is ending.
void TServerServices::CloseR3302Web()
{
    // Its websockets stop before it goes.
    if (const auto manager = TSlots::Take(FSlots->R3302Web))
        manager->Stop();
}
void TServerServices::CloseNotificationListener() { TSlots::Take(FSlots->NotificationListener); }
void TServerServices::CloseCommStats() { TSlots::Take(FSlots->CommStats); }
void TServerServices::CloseStatusCache() { TSlots::Take(FSlots->StatusCache); }
void TServerServices::CloseRealTimeCache() { TSlots::Take(FSlots->RealTimeCache); }
void TServerServices::CloseDatabase() { TSlots::Take(FSlots->Database); }
void TServerServices::CloseDeviceInputs() { TSlots::Take(FSlots->DeviceInputs); }
void TServerServices::CloseAddSites() { TSlots::Take(FSlots->AddSites); }
void TServerServices::CloseMonitorSearch() { TSlots::Take(FSlots->MonitorSearch); }
void TServerServices::CloseJobs() { TSlots::Take(FSlots->Jobs); }
void TServerServices::CloseAlarms()
{
    // No longer found before it stops: its users may ask while it ends.
    FSlots->ExistingAlarms.store(nullptr);
    // A call of Alarms() after the slot is emptied makes a new manager, so code that runs while
    // this one ends has to ask ExistingAlarms instead.
    TSlots::Take(FSlots->Alarms);
}
void TServerServices::CloseReportWatcher() { TSlots::Take(FSlots->ReportWatcher); }
void TServerServices::CloseImportWatcher() { TSlots::Take(FSlots->ImportWatcher); }
void TServerServices::CloseExportWatcher() { TSlots::Take(FSlots->ExportWatcher); }

} // namespace server
