// The services are put together at the process floor, above every room they
// come from; their header stands on the lowest floor, so that every room may
// be given them.
#include "server/settings/uServerServices.h"

#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302WebConnectionManager.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uCvAddSiteMgr.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/state/uCommStatMgr.h"
#include "server/state/uR3300OnlineStateManager.h"
#include "server/state/uRealTimeCacheSite.h"
#include "server/state/uStatusCache.h"
#include "server/watchers/uServerExportManager.h"
#include "server/watchers/uServerImportManager.h"
#include "server/watchers/uServerReportManager.h"

TServerServices::TServerServices(const TServerParameters &settings) : FSettings(settings) {}

const TServerServices &TServerServices::Process()
{
    static const TServerServices services(ServerParameters());
    return services;
}

TCvR3300Mgr &TServerServices::Controllers() const { return TCvR3300Mgr::Singleton(); }
TCvR3300ConnectionMgr &TServerServices::R3300Pool() const { return TCvR3300ConnectionMgr::Singleton(); }
TR3302ConnectionMgr &TServerServices::R3302Pool() const { return TR3302ConnectionMgr::Singleton(); }
TR3302WebConnectionManager &TServerServices::R3302Web() const { return TR3302WebConnectionManager::Singleton(); }
TR3300OnlineStateManager &TServerServices::OnlineStates() const { return TR3300OnlineStateManager::Singleton(); }
TCommStatMgr &TServerServices::CommStats() const { return TCommStatMgr::Singleton(); }
TStatusCache &TServerServices::StatusCache() const { return TStatusCache::Singleton(); }
TRealTimeCache &TServerServices::RealTimeCache() const { return TRealTimeCache::Singleton(); }
TAltOODBConnectionMgr &TServerServices::Database() const { return TAltOODBConnectionMgr::Singleton(); }
TDeviceInputControl &TServerServices::DeviceInputs() const { return TDeviceInputControl::Singleton(); }
TCvAddSiteMgr &TServerServices::AddSites() const { return TCvAddSiteMgr::Singleton(); }
TCvMonitorSearchMgr &TServerServices::MonitorSearch() const { return TCvMonitorSearchMgr::Singleton(); }
TCvJobManager &TServerServices::Jobs() const { return TCvJobManager::Singleton(); }
TCvAlarmMgr &TServerServices::Alarms() const { return TCvAlarmMgr::Singleton(); }
TServerReportManager &TServerServices::ReportWatcher() const { return TServerReportManager::Singleton(); }
TServerImportManager &TServerServices::ImportWatcher() const { return TServerImportManager::Singleton(); }
TServerExportManager &TServerServices::ExportWatcher() const { return TServerExportManager::Singleton(); }
