// The engine's life and its copies of the shared users and event types.

#include "server/engine/uVeltoServerEngine.h"

#include "model/events/uCvEventType.h"
#include "model/users/uCvUser.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uSiteEmails.h"

namespace server {

TVeltoServerEngine::TVeltoServerEngine(TGlobalDataCache &cache, const TServerServices &services)
    : FDataCache(cache), FServices(services), FOODB(std::make_unique<TVeltoServerOODB>()),
      FAltOODB(std::make_unique<TAltOODB>(services)), FSiteEmails(std::make_unique<TSiteEmails>(services))
{
    // The stores' member initialisers have run before this body, so the catalogue store already
    // exists.
    FCatalogueStore.SetEnableDeviceInputCache(services.Settings().Server.DeviceInputCacheEnabled);
}

// Shares the cache that GlobalDataCache() returns, instead of one chosen by the caller.
TVeltoServerEngine::TVeltoServerEngine(const TServerServices &services)
    : TVeltoServerEngine(GlobalDataCache(), services)
{
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares them.
TVeltoServerEngine::~TVeltoServerEngine() = default;

void TVeltoServerEngine::CheckUsers()
{
    if (!FUsers)
        FUsers = std::make_unique<TCvUsers>();
    // FUsersRefresh tells the cache which generation this copy holds. The loader opens its
    // transaction inside the callback, so none is started here when the cache needs no database
    // read.
    FDataCache.CheckUsers(*FUsers, FUsersRefresh, [this](TCvUsers &users) {
        TOODBTransaction transaction(*FOODB);
        FOODB->GetUsers(users);
    });
}

void TVeltoServerEngine::CheckEventTypes()
{
    if (!FEventTypes)
        FEventTypes = std::make_unique<TCvEventTypes>();
    // Follows the same path as the users, with a list and generation of its own, so either can be
    // refreshed without the other.
    FDataCache.CheckEventTypes(*FEventTypes, FEventTypesRefresh, [this](TCvEventTypes &eventTypes) {
        TOODBTransaction transaction(*FOODB);
        FOODB->GetEventTypes(eventTypes);
    });
}

} // namespace server
