/*
 * Holds the process-wide rights table and the factory that makes it. RegisterSecureActionMgr
 * replaces the base factory, and SecureActionMgr calls the registered one on first use and keeps
 * the result until FreeSecureActionMgr. Registering does not touch an instance already made, so it
 * has to come before the first use.
 */
#include "client/foundation/uSecureActionMgr.h"

#include <string>

namespace {

// Also serves as the mark that no subclass has been registered yet.
constexpr TSecureActionMgrClass BaseClass = &CreateSecureActionMgr<TSecureActionMgr>;

// Window thread only, as the managers they make.
TSecureActionMgrClass RegisteredClass = BaseClass;
std::unique_ptr<TSecureActionMgr> Instance;

} // namespace

// The base class has no rights to choose between, so the level is ignored.
void TSecureActionMgr::SetAccessLevel(int)
{
}

void TSecureActionMgr::LoadActionIDs()
{
    // AddSettings refuses a code it already holds, so a reload has to start from an empty table.
    Clear();
}

bool TSecureActionMgr::AddSettings(int code, std::unique_ptr<TSecureActionSettings> settings)
{
    if (!settings)
        throw EAssertionFailed("Assertion failure");
    if (FList.contains(code))
        throw ESecureActionMgr("Item with ID " + std::to_string(code) + " already in the list.");
    FList.emplace(code, std::move(settings));
    return true;
}

void TSecureActionMgr::Clear()
{
    FList.clear();
}

std::optional<TSecureActionSettings> TSecureActionMgr::GetState(int code) const
{
    const auto found = FList.find(code);
    if (found == FList.end())
        return std::nullopt;
    // A copy, so callers cannot alter the table and the value outlasts a Clear.
    return *found->second;
}

void RegisterSecureActionMgr(TSecureActionMgrClass managerClass)
{
    // Registering the base factory itself passes while no subclass is in place.
    if (RegisteredClass != BaseClass)
        throw EAssertionFailed("TSecureActionMgr subclass already registered");
    RegisteredClass = managerClass;
}

TSecureActionMgr &SecureActionMgr()
{
    if (!Instance)
        Instance = RegisteredClass();
    return *Instance;
}

void FreeSecureActionMgr()
{
    Instance.reset();
}

TSecureActionMgrRegistration::TSecureActionMgrRegistration(TSecureActionMgrClass managerClass)
{
    RegisterSecureActionMgr(managerClass);
}

TSecureActionMgrRegistration::~TSecureActionMgrRegistration()
{
    // Resetting the class alone would leave the subclass's instance in use.
    FreeSecureActionMgr();
    RegisteredClass = BaseClass;
}
