#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbReconnect.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uSchemaPolicy.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kroshare {

class TKroIBSessionManager;
class TKroItemAccess;
class TKroItemAssociationsDBXpress;
class TKroItemStructuresDBXpress;
class TKroItemTableAccessDBXpress;

// One thread's database connection with everything built on it: the
// session, the catalogue, the associations object and the table access.
// Building it runs under the framework lock; the process's first connection
// builds or checks the schema.
//
// Not thread-safe: only the thread bound by StartSession may use it
// (GetAccess and GetAccessIntf refuse others); GetKey takes the framework
// lock for the generator.
class TKroItemTableAccessConnectionDBXpress {
public:
    // `classes` must outlive the connection: the catalogue keeps it (the
    // pool's list does). `schema` tells a first connection whether it builds
    // or waits for the schema.
    TKroItemTableAccessConnectionDBXpress(const TFbConnectionParams &params, const TItemClassList &classes,
                                          TSchemaPolicy schema = {}, TFbReconnectOptions reconnect = {});
    ~TKroItemTableAccessConnectionDBXpress();
    TKroItemTableAccessConnectionDBXpress(const TKroItemTableAccessConnectionDBXpress &) = delete;
    TKroItemTableAccessConnectionDBXpress &operator=(const TKroItemTableAccessConnectionDBXpress &) = delete;

    // Binds the connection to the calling thread, and back to none.
    void StartSession();
    void EndSession();

    // Begins the outermost level of the transaction. An attachment found
    // lost there, where no work of the thread is open, is renewed with
    // everything built on it, at once and then after each back-off wait;
    // EDatabaseConnectionLost while it cannot be, without trying before the
    // wait has passed.
    void StartOutermostTransaction();

    // The table access pointed at the class ("Invalid Thread Call to
    // GetAccess" from another thread), or as it stands.
    TKroItemTableAccessDBXpress &GetAccess(TItemClass itemClass);
    TKroItemTableAccessDBXpress &GetAccessIntf();
    TKroItemAssociationsDBXpress &GetItemAssociations() { return *FAssociations; }
    TKroItemStructuresDBXpress &GetItemStructures() { return *FStructures; }
    TKroIBSessionManager &Session() { return *FSession; }
    // A key from the generator of the class's hierarchy, under the framework lock.
    int GetKey(TItemClass itemClass);

private:
    void CheckThread(const char *operation) const;
    // Builds the session and what stands on it; the old parts stay until
    // the new ones are whole.
    void Build();
    void Renew();

    // Constant after construction.
    TFbConnectionParams FParams;
    const TItemClassList &FClasses;
    TSchemaPolicy FSchema;

    // Replaced whole by Build, on the owning thread (freed in reverse by the
    // destructor).
    std::unique_ptr<TKroIBSessionManager> FSession;
    std::unique_ptr<TKroItemStructuresDBXpress> FStructures;
    std::unique_ptr<TKroItemAssociationsDBXpress> FAssociations;
    std::unique_ptr<TKroItemTableAccessDBXpress> FAccess;
    // Set by StartSession on the thread that binds the connection.
    int FOwnerThreadID = 0;
    // The owning thread's.
    TFbReconnectBackoff FReconnect;
    std::uint64_t FOutageStamp = 0;
};

// The connection record of one thread: once the pool has entered it, only
// that thread touches it (and the pool's destructor, when no thread is
// left).
struct TKroItemAccessPoolInfo {
    std::unique_ptr<TKroItemTableAccessConnectionDBXpress> Connection;
    std::unique_ptr<TKroItemAccess> Access;
    bool Active = false;
    int LockCount = 0;
    TDateTime LockTime;
    TDateTime UnlockTime;
};

// Hands each thread its own item access and database connection: the first
// Lock of a thread connects, the outermost UnLock ends the transaction and
// disconnects. Lock/UnLock pairs nest; with an ordinary first Lock the whole
// nest is one transaction, with Lock(true) (a long-running thread) each
// inner pair is one.
//
// Thread-safe: any thread may Lock and UnLock, each on its own entry; an
// access is used only by the thread that locked it. Destroy the pool only
// when no thread uses it any more.
class TKroItemAccessPool {
public:
    TKroItemAccessPool(int poolMinimum, int poolMaximum, TFbConnectionParams params, TItemClassList classes,
                       TSchemaPolicy schema = {}, TFbReconnectOptions reconnect = {});
    // Frees the accesses still held, logging "ItemAccess not freed: <thread>".
    ~TKroItemAccessPool();
    TKroItemAccessPool(const TKroItemAccessPool &) = delete;
    TKroItemAccessPool &operator=(const TKroItemAccessPool &) = delete;

    TKroItemAccess &Lock(bool firstCall = false);
    // Ends one level; when an exception is on its way (the unlock runs in a
    // handler or in the cleanup of a failing block) the transaction is
    // rolled back, otherwise committed.
    void UnLock();
    void UnLock(bool failing);
    // UnLock for the thread's own access, which is then the thread's access
    // as it stands (nullptr once freed). "Invalid Thread Access to database
    // objects" for another thread's access.
    void UnLockAccess(TKroItemAccess *&access);
    void UnLockAccess(TKroItemAccess *&access, bool failing);

    const TItemClassList &Classes() const { return FClasses; }

private:
    friend class TKroItemAccess;
    TKroItemAccessPoolInfo *ThreadInfo();
    std::unique_ptr<TKroItemTableAccessConnectionDBXpress> NewConnection();

    // Constant after construction.
    int FPoolMinimum;
    int FPoolMaximum;
    TFbConnectionParams FParams;
    TItemClassList FClasses;
    TSchemaPolicy FSchema;
    TFbReconnectOptions FReconnect;

    std::mutex FLock;
    // Guarded by FLock; each entry belongs to its thread (see
    // TKroItemAccessPoolInfo), so it is used without the lock.
    std::map<std::thread::id, std::unique_ptr<TKroItemAccessPoolInfo>> FThreads;
};

// The process-wide pool. InitializeDBAccess marks the next connection as the
// process's first, so that it reads and builds the schema, or, under a
// waiting policy, waits for the monitoring server to have built it. Program
// start and end call these, before and after the threads that use the pool.
void InitializeDBAccess(const std::string &database, const std::string &user, const std::string &password,
                        int poolMinimum, int poolMaximum, const TItemClassList &classes, TSchemaPolicy schema = {},
                        TFbReconnectOptions reconnect = {});
// Frees the pool; accesses still held are logged. No thread may be inside
// the pool meanwhile: their connections go with it.
void FinalizeDBAccess();
bool DBAccessInitialized();
// Any thread. The reference is valid until FinalizeDBAccess or the next
// InitializeDBAccess.
TKroItemAccessPool &ItemAccessPool();
void ReleaseDBAccess(TKroItemAccess *&access);

// Lock and UnLock as a scope: leaving it by an exception rolls back. Lives on
// the thread that made it, inside the life of the process-wide pool.
class TKroItemAccessLock {
public:
    explicit TKroItemAccessLock(bool firstCall = false) : FAccess(&ItemAccessPool().Lock(firstCall)) {}
    ~TKroItemAccessLock() noexcept(false) { ItemAccessPool().UnLock(std::uncaught_exceptions() > FExceptions); }
    TKroItemAccessLock(const TKroItemAccessLock &) = delete;
    TKroItemAccessLock &operator=(const TKroItemAccessLock &) = delete;

    TKroItemAccess &operator*() const { return *FAccess; }
    TKroItemAccess *operator->() const { return FAccess; }

private:
    TKroItemAccess *FAccess;
    int FExceptions = std::uncaught_exceptions();
};

} // namespace kroshare
