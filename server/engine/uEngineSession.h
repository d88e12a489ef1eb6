#pragma once

#include "KroShare/uSchemaPolicy.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <memory>
#include <string>

namespace server {

// For a program that runs one engine on one thread (a report program, a
// console): the item layer on the database, the stores the engine answers
// from (the controller registry and the device-input cache), this thread's
// item access and the engine, undone in reverse order when the session
// goes, and also when a step of its making fails. The session makes the
// program's services, over the process's settings, and hands them to what it
// makes: a program with a session has no services of its own.
class TEngineSession {
public:
    // The item layer keeps one to maxAccesses accesses; on a database
    // without its tables the session waits for them as `schema` says.
    TEngineSession(const std::string &database, const std::string &user, const std::string &password,
                   int maxAccesses, TSchemaPolicy schema);
    ~TEngineSession();
    TEngineSession(const TEngineSession &) = delete;
    TEngineSession &operator=(const TEngineSession &) = delete;

    TVeltoServerEngine &Engine() const { return *FEngine; }

private:
    void Close() noexcept;

    // Closed only by Close, after the engine is gone.
    TServerServices FServices;
    bool FAccessHeld = false;
    bool FConnectionSettingsMade = false;
    bool FStoresMade = false;
    std::unique_ptr<TVeltoServerEngine> FEngine;
};

} // namespace server
