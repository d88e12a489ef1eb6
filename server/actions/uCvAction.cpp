/*
 * Holds the base behaviour of actions and the process-wide table of their creators. Registration
 * and look-up go through one lock, while TryAction turns whatever a derived DoTryAction throws
 * into a plain false, so the calling thread goes on.
 */
#include "server/actions/uCvAction.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroStrings.h"

#include <map>
#include <mutex>

namespace server {

namespace {

std::mutex RegistryLock;

// Guarded by RegistryLock.
std::map<std::string, TCvActionCreate, TTextLess> &Registry()
{
    // Built on first use, so a registration made during static initialisation finds the map ready.
    static std::map<std::string, TCvActionCreate, TTextLess> registry;
    return registry;
}

} // namespace

TCvAction::TCvAction(std::string identifier) : FIdentifier(std::move(identifier))
{
}

bool TCvAction::AcceptDataPacket(const std::string &)
{
    return true;
}

bool TCvAction::TryAction()
{
    try {
        DoTryAction();
        return true;
    } catch (const EActionFail &) {
        // Caught ahead of std::exception so that this failure leaves no log line.
        return false;
    } catch (const std::exception &e) {
        Log(std::string("Critical:") + e.what(), ltNormal);
    } catch (...) {
        Log("Critical:unknown exception", ltNormal);
    }
    return false;
}

void TCvAction::SetRunner(TVeltoServerEngine *engine, TQueueThread *thread)
{
    FEngine = engine;
    FThread = thread;
}

bool TCvActionRegistry::Register(std::string identifier, TCvActionCreate create)
{
    const std::lock_guard guard(RegistryLock);
    // emplace leaves an existing entry alone and reports false.
    return Registry().emplace(std::move(identifier), std::move(create)).second;
}

TCvActionCreate TCvActionRegistry::Find(std::string_view identifier)
{
    const std::lock_guard guard(RegistryLock);
    const auto found = Registry().find(identifier);
    // The creator is copied out under the lock and can then run without holding it.
    return found == Registry().end() ? TCvActionCreate() : found->second;
}

} // namespace server
