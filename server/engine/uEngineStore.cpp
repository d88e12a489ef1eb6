/*
 * Binds the engine's stores to their engine's query layer, direct-SQL path, cache and services,
 * and hands bus messages to the query layer to send after the commit.
 */
#include "server/engine/uEngineStore.h"

#include "KroShare/uCVLocalMessage.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"

namespace server {

TEngineStore::TEngineStore(TVeltoServerEngine &engine)
    : FEngine(engine), FOODB(*engine.FOODB), FAltOODB(*engine.FAltOODB), FDataCache(engine.FDataCache), FServices(engine.FServices)
{
}

void TEngineStore::SendAfterCommit(std::string name, std::string data)
{
    // The callback owns both strings, as it may run after this call has returned.
    FOODB.AfterCommit(
        [name = std::move(name), data = std::move(data)] { TCVLocalMessage::SendMessage(name, data); });
}

const TCvUsers &TEngineStore::CachedUsers() const
{
    return *FEngine.FUsers;
}

const TCvEventTypes &TEngineStore::CachedEventTypes() const
{
    return *FEngine.FEventTypes;
}

} // namespace server
