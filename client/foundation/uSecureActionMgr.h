#pragma once

#include "KroShare/uKroExceptions.h"

#include <map>
#include <memory>
#include <optional>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ESecureActionMgr, Exception);

// What the rights table allows one action: shown or hidden, enabled or
// disabled.
struct TSecureActionSettings {
    bool Visible = false;
    bool Enabled = false;
};

// The rights table: the settings of each guarded action, by action code.
// This base class leaves the table empty; a subclass registered at program
// start fills it for the logged-in user's access level.
//
// Window thread only.
class TSecureActionMgr {
public:
    TSecureActionMgr() = default;
    virtual ~TSecureActionMgr() = default;
    TSecureActionMgr(const TSecureActionMgr &) = delete;
    TSecureActionMgr &operator=(const TSecureActionMgr &) = delete;

    // Chooses the access level whose rights LoadActionIDs reads.
    virtual void SetAccessLevel(int level);
    // Builds the table afresh.
    virtual void LoadActionIDs();

    // A missing settings object raises EAssertionFailed; a code already in
    // the table raises ESecureActionMgr. Otherwise adds the pair.
    bool AddSettings(int code, std::unique_ptr<TSecureActionSettings> settings);
    void Clear();
    // The settings of the code; none when the table does not hold it.
    std::optional<TSecureActionSettings> GetState(int code) const;

private:
    std::map<int, std::unique_ptr<TSecureActionSettings>> FList;
};

// How SecureActionMgr makes the process-wide instance.
using TSecureActionMgrClass = std::unique_ptr<TSecureActionMgr> (*)();

template <class TManager>
std::unique_ptr<TSecureActionMgr> CreateSecureActionMgr()
{
    return std::make_unique<TManager>();
}

// Records the class of the process-wide instance. Once a subclass is
// registered, any further registration raises EAssertionFailed.
void RegisterSecureActionMgr(TSecureActionMgrClass managerClass);

// The process-wide instance, made from the registered class on first use.
TSecureActionMgr &SecureActionMgr();
// Frees the instance; the next SecureActionMgr makes a new one.
void FreeSecureActionMgr();

// The program's registration of its manager class: it frees the instance
// and returns to the base class when it goes (at program end).
class TSecureActionMgrRegistration {
public:
    explicit TSecureActionMgrRegistration(TSecureActionMgrClass managerClass);
    ~TSecureActionMgrRegistration();
    TSecureActionMgrRegistration(const TSecureActionMgrRegistration &) = delete;
    TSecureActionMgrRegistration &operator=(const TSecureActionMgrRegistration &) = delete;
};
