#pragma once

class TAltOODBConnectionMgr;
class TCommStatMgr;
class TCvAddSiteMgr;
class TCvAlarmMgr;
class TCvJobManager;
class TCvMonitorSearchMgr;
class TCvR3300ConnectionMgr;
class TCvR3300Mgr;
class TDeviceInputControl;
class TR3300OnlineStateManager;
class TR3302ConnectionMgr;
class TR3302WebConnectionManager;
class TRealTimeCache;
class TServerExportManager;
class TServerImportManager;
class TServerReportManager;
class TStatusCache;
struct TServerParameters;

// The server's long-lived services and its settings, handed at construction
// to what uses them (stores, handlers, jobs, actions, the services among
// each other) instead of being reached for. The server manager makes one at
// start, before any server thread, and frees it after every thread is
// joined; a service program or a test makes its own. Whatever is given it
// borrows it and must not outlive it.
//
// Thread-safe: any thread may ask for a service; each service guards itself.
// A service is made on first request and lives until the owner's stop closes
// it (the Close* steps of the server manager).
class TServerServices {
public:
    // `settings` are borrowed and must outlive the services.
    explicit TServerServices(const TServerParameters &settings);
    TServerServices(const TServerServices &) = delete;
    TServerServices &operator=(const TServerServices &) = delete;

    // The services behind the process's own singletons, over the process's
    // settings: what code given no services of its own uses.
    static const TServerServices &Process();

    const TServerParameters &Settings() const { return FSettings; }

    // The controller registry and the links to the controllers.
    TCvR3300Mgr &Controllers() const;
    TCvR3300ConnectionMgr &R3300Pool() const;
    TR3302ConnectionMgr &R3302Pool() const;
    TR3302WebConnectionManager &R3302Web() const;
    TR3300OnlineStateManager &OnlineStates() const;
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
    TServerReportManager &ReportWatcher() const;
    TServerImportManager &ImportWatcher() const;
    TServerExportManager &ExportWatcher() const;

private:
    const TServerParameters &FSettings;
};
