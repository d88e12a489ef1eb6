#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <vector>

namespace model {
class TCvEventTypes;
class TCvUsers;
} // namespace model

namespace server {

class TAltOODB;
class TGlobalDataCache;
class TServerServices;
class TVeltoServerEngine;
class TVeltoServerOODB;

// The engine's own failures; callers answer them with the message unchanged.
KRO_DECLARE_EXCEPTION(EVeltoServerEngine, Exception);

// A stored record that duplicates a candidate: the candidate (its position
// in the caller's list, or its EventID for events, in decimal) and the key
// of the stored record.
struct TDuplicate {
    std::string Text;
    int Key = 0;
    bool operator==(const TDuplicate &) const = default;
};
using TDuplicates = std::vector<TDuplicate>;

// What each store of an engine borrows from it: the engine's query layer,
// its direct-SQL path, the shared cache and the announcements that wait for
// the commit. A store is made by its engine, lives exactly as long as it and
// is used as the engine is: on one thread.
class TEngineStore {
public:
    TEngineStore(const TEngineStore &) = delete;
    TEngineStore &operator=(const TEngineStore &) = delete;

protected:
    explicit TEngineStore(TVeltoServerEngine &engine);
    ~TEngineStore() = default;

    // Sends the bus message once the work of the transaction level open now
    // has committed with the thread's outermost level; at once outside a
    // transaction; never when that level fails (TVeltoServerOODB::AfterCommit).
    // Messages go in the order queued, so an IMLEVENT_* queued before its
    // MLEVENT_* twin goes first.
    void SendAfterCommit(std::string name, std::string data);
    // The engine's copies of the shared users and event types, current as
    // of the last TVeltoServerEngine::CheckUsers or CheckEventTypes.
    const TCvUsers &CachedUsers() const;
    const TCvEventTypes &CachedEventTypes() const;

    TVeltoServerEngine &FEngine;
    TVeltoServerOODB &FOODB;
    TAltOODB &FAltOODB;
    TGlobalDataCache &FDataCache;
    const TServerServices &FServices;
};

} // namespace server
