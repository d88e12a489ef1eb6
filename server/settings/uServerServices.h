#pragma once

#include <functional>
#include <memory>

#include "server/settings/uServerNamespace.h"

namespace server {

class TAltOODBConnectionMgr;
class TCommStatMgr;
class TCvAddSiteMgr;
class TCvAlarmMgr;
class TCvJobManager;
class TCvMonitorSearchMgr;
class TCvR3300ConnectionMgr;
class TCvR3300Mgr;
class TCvR3300NotificationListener;
class TDeviceInputControl;
class TR3300OnlineStateManager;
class TR3302ConnectionMgr;
class TR3302WebConnectionManager;
class TRealTimeCache;
class TServerExportManager;
class TServerImportManager;
class TServerReportManager;
class TStatusCache;
struct TAddSiteOptions;
struct TCvAlarmMgrOptions;
struct TServerExportManagerOptions;
struct TServerImportManagerOptions;
struct TServerReportManagerOptions;
struct TServerParameters;

class TServerServices;

// What makes a service in place of its own constructor over the settings
// (the server manager's start with its options, a test with a class of its
// own).
template <class TService>
using TServiceMaker = std::function<std::unique_ptr<TService>(const TServerServices &services)>;

// The server's long-lived services and its settings, owned here and handed at
// construction to what uses them (stores, handlers, jobs, actions, the
// services among each other) instead of being reached for. The server
// manager makes one at start, before any server thread, and frees it after
// every thread is joined; a service program or a test makes its own.
// Whatever is given it borrows it and must not outlive it.
//
// Thread-safe: any thread may ask for a service; a service is made on its
// first request and each service guards itself. Configure*, Set*Class and
// Close* belong to the owner (the server manager's start and stop steps, a
// program's release, a test's set-up), while no other thread uses the
// service concerned.
class TServerServices {
public:
    // `settings` are borrowed and must outlive the services.
    explicit TServerServices(const TServerParameters &settings);
    // Closes what is still open, the last made first.
    ~TServerServices();
    TServerServices(const TServerServices &) = delete;
    TServerServices &operator=(const TServerServices &) = delete;

    const TServerParameters &Settings() const { return FSettings; }

    // The controller registry and the links to the controllers.
    TCvR3300Mgr &Controllers() const;
    TCvR3300ConnectionMgr &R3300Pool() const;
    TR3302ConnectionMgr &R3302Pool() const;
    TR3302WebConnectionManager &R3302Web() const;
    TR3300OnlineStateManager &OnlineStates() const;
    // The first request makes it with the switch given; later ones return it.
    TCvR3300NotificationListener &NotificationListener(bool disableMonitorNotification) const;
    // Run-time state: link statistics, alarm statuses, real-time readings.
    TCommStatMgr &CommStats() const;
    TStatusCache &StatusCache() const;
    TRealTimeCache &RealTimeCache() const;
    // The database's connection settings and the device-input store.
    TAltOODBConnectionMgr &Database() const;
    TDeviceInputControl &DeviceInputs() const;
    // The engine's long-running helpers.
    TCvAddSiteMgr &AddSites() const;
    TCvMonitorSearchMgr &MonitorSearch() const;
    // The workers.
    TCvJobManager &Jobs() const;
    TCvAlarmMgr &Alarms() const;
    // The alarm manager if it is made, else nullptr; never makes it.
    TCvAlarmMgr *ExistingAlarms() const;
    TServerReportManager &ReportWatcher() const;
    TServerImportManager &ImportWatcher() const;
    TServerExportManager &ExportWatcher() const;

    // What a service is made with the next time it is made (before its first
    // request, or after its Close); kept until replaced. Without one, a
    // service takes its options from the settings.
    void ConfigureAlarms(TCvAlarmMgrOptions options);
    void ConfigureAddSites(TAddSiteOptions options);
    void ConfigureReportWatcher(TServerReportManagerOptions options);
    void ConfigureImportWatcher(TServerImportManagerOptions options);
    void ConfigureExportWatcher(TServerExportManagerOptions options);
    void SetR3300PoolClass(TServiceMaker<TCvR3300ConnectionMgr> maker);
    void SetR3302PoolClass(TServiceMaker<TR3302ConnectionMgr> maker);
    void SetR3302WebClass(TServiceMaker<TR3302WebConnectionManager> maker);

    // Frees one service, outside its lock, so that its threads end; the next
    // request makes it anew.
    void CloseControllers();
    void CloseR3300Pool();
    void CloseR3302Pool();
    void CloseR3302Web();
    void CloseNotificationListener();
    void CloseCommStats();
    void CloseStatusCache();
    void CloseRealTimeCache();
    void CloseDatabase();
    void CloseDeviceInputs();
    void CloseAddSites();
    void CloseMonitorSearch();
    void CloseJobs();
    void CloseAlarms();
    void CloseReportWatcher();
    void CloseImportWatcher();
    void CloseExportWatcher();

private:
    struct TSlots;

    const TServerParameters &FSettings;
    // The services, each behind its own lock (see uServerServices.cpp).
    const std::unique_ptr<TSlots> FSlots;
};

} // namespace server
