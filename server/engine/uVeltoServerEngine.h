#pragma once

#include "server/engine/uEngineCatalogue.h"
#include "server/engine/uEngineCommands.h"
#include "server/engine/uEngineConnections.h"
#include "server/engine/uEngineDeviceInputs.h"
#include "server/engine/uEngineEvents.h"
#include "server/engine/uEngineJobs.h"
#include "server/engine/uEngineMeasurements.h"
#include "server/engine/uEngineRealTime.h"
#include "server/engine/uEngineSites.h"
#include "server/engine/uEngineStatistics.h"
#include "server/engine/uEngineStore.h"
#include "server/engine/uEngineUsers.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <memory>

namespace model {
class TCvEventTypes;
class TCvUsers;
} // namespace model

namespace server {

class TAltOODB;
class TGlobalDataCache;
class TServerServices;
class TSiteEmails;
class TVeltoServerOODB;

// The business interface to the server's data, as a small owner of stores
// (Users(), Sites(), Events(), ...) that each hold the operations on one kind
// of record. Not thread-safe: each user (a call connection, a worker, an
// action, a service program) makes its own engine and uses it, with its
// stores, on one thread; the stores live exactly as long as the engine.
//
// Every store operation runs in a transaction of its own on the engine's
// query layer, which nests inside one the caller has opened on the same
// layer, and rolls back when it fails. What an operation announces (bus
// messages, updates of shared caches) happens once its work has committed,
// and not at all when it fails: a nested operation's announcements wait for
// the outermost commit (TEngineStore::SendAfterCommit).
class TVeltoServerEngine {
public:
    // `cache` holds the users and event types that engines share; programs
    // keep the process's own. `services` are the server's or the program's;
    // both must outlive the engine.
    TVeltoServerEngine(TGlobalDataCache &cache, const TServerServices &services);
    explicit TVeltoServerEngine(const TServerServices &services);
    ~TVeltoServerEngine();
    TVeltoServerEngine(const TVeltoServerEngine &) = delete;
    TVeltoServerEngine &operator=(const TVeltoServerEngine &) = delete;

    // The engine's query layer, for a thread's own transactions while the
    // engine lives.
    TVeltoServerOODB &OODB() { return *FOODB; }
    TAltOODB &AltOODB() { return *FAltOODB; }
    const TServerServices &Services() const { return FServices; }
    // The sites' own e-mail addresses, as SiteEmails.ini read when the
    // engine was made.
    const TSiteEmails &SiteEmails() const { return *FSiteEmails; }

    // Make the engine's copy of the users or event types current (a read of
    // the database only the first time in the process).
    void CheckUsers();
    void CheckEventTypes();

    // The stores, each holding the operations on one kind of record.
    TEngineUsers &Users() { return FUsersStore; }
    TEngineSites &Sites() { return FSitesStore; }
    TEngineConnections &Connections() { return FConnectionsStore; }
    TEngineDeviceInputs &DeviceInputs() { return FDeviceInputsStore; }
    TEngineMeasurements &Measurements() { return FMeasurementsStore; }
    TEngineRealTime &RealTime() { return FRealTimeStore; }
    TEngineStatistics &Statistics() { return FStatisticsStore; }
    TEngineCommands &Commands() { return FCommandsStore; }
    TEngineEvents &Events() { return FEventsStore; }
    TEngineJobs &Jobs() { return FJobsStore; }
    TEngineCatalogue &Catalogue() { return FCatalogueStore; }

private:
    friend class TEngineStore;

    // Constant after construction.
    TGlobalDataCache &FDataCache;
    const TServerServices &FServices;
    std::unique_ptr<TVeltoServerOODB> FOODB;
    std::unique_ptr<TAltOODB> FAltOODB;
    std::unique_ptr<const TSiteEmails> FSiteEmails;
    // The engine's copies of the shared lists, made on first use, and the
    // cache's generation each was copied at (0: none).
    std::unique_ptr<TCvUsers> FUsers;
    std::uint64_t FUsersRefresh = 0;
    std::unique_ptr<TCvEventTypes> FEventTypes;
    std::uint64_t FEventTypesRefresh = 0;

    // Made last and gone first: they borrow the members above.
    TEngineUsers FUsersStore{*this};
    TEngineSites FSitesStore{*this};
    TEngineConnections FConnectionsStore{*this};
    TEngineDeviceInputs FDeviceInputsStore{*this};
    TEngineMeasurements FMeasurementsStore{*this};
    TEngineRealTime FRealTimeStore{*this};
    TEngineStatistics FStatisticsStore{*this};
    TEngineCommands FCommandsStore{*this};
    TEngineEvents FEventsStore{*this};
    TEngineJobs FJobsStore{*this};
    TEngineCatalogue FCatalogueStore{*this};
};

} // namespace server
