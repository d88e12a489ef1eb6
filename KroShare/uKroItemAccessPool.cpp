/*
 * Gives each thread a database connection of its own and nests transactions on it. Lock finds or
 * creates the calling thread's entry, connects if it has no connection, creates the access and
 * opens a transaction level. UnLock closes a level, and once CloseTran reports that the access can
 * go, it frees the access and then the connection. A connection builds its session, structures,
 * associations and table access as one set and can replace that set when the attachment is lost.
 * FLock guards the map of threads, while PoolLock guards the pointer to the process-wide pool,
 * which InitializeDBAccess has to set before ItemAccessPool is called.
 */
#include "KroShare/uKroItemAccessPool.h"

#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAssociations.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroItemTableAccess.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "platform/uOSThread.h"

#include <chrono>

namespace kroshare {

namespace {

// Guards the pointer below, not the use of the pool it points to.
std::mutex PoolLock;
std::unique_ptr<TKroItemAccessPool> Pool;

} // namespace

// ---- the connection ----

TKroItemTableAccessConnectionDBXpress::TKroItemTableAccessConnectionDBXpress(const TFbConnectionParams &params,
                                                                             const TItemClassList &classes,
                                                                             TSchemaPolicy schema,
                                                                             TFbReconnectOptions reconnect)
    : FParams(params), FClasses(classes), FSchema(schema), FReconnect(reconnect)
{
    Build();
    KroLog("++++++++++++++++++++++++++TKroItemTableAccessConnectionDBXpress.Create", kltOutputDebugString);
}

void TKroItemTableAccessConnectionDBXpress::Build()
{
    // The associations constructor takes this lock again on the same thread, so the lock has to be
    // recursive.
    std::lock_guard guard(KroFrameworkLock());
    // Read before connecting but stored only at the end, so a failed build leaves the old stamp
    // with the old parts.
    const std::uint64_t stamp = TFbOutageLog::Process().Stamp();
    // Each part takes references to the ones made before it, which fixes this order. All four are
    // locals until the last exists, so a constructor that throws leaves the members untouched.
    auto session = std::make_unique<TKroIBSessionManager>(FParams);
    auto structures = std::make_unique<TKroItemStructuresDBXpress>(*session, FClasses, FSchema);
    auto associations = std::make_unique<TKroItemAssociationsDBXpress>(*structures, *session);
    auto access = std::make_unique<TKroItemTableAccessDBXpress>(*structures, *session, *associations);
    // Statements go before the connection they were prepared on.
    FAccess.reset();
    FAssociations.reset();
    FStructures.reset();
    FSession = std::move(session);
    FStructures = std::move(structures);
    FAssociations = std::move(associations);
    FAccess = std::move(access);
    FOutageStamp = stamp;
}

void TKroItemTableAccessConnectionDBXpress::Renew()
{
    try {
        Build();
    } catch (const std::exception &e) {
        // Failed comes before the message is put together, so the wait quoted is the one that
        // applies after this failure.
        FReconnect.Failed();
        throw EDatabaseConnectionLost("The database cannot be reached (" + std::string(e.what()) + "); next try in " +
                                      std::to_string(FReconnect.Wait().count()) + " ms");
    }
    FReconnect.Renewed();
    TFbOutageLog::Process().Renewed();
}

// A renewal replaces all four parts, so references obtained earlier from GetAccess, Session and
// the other getters are invalid after this call.
void TKroItemTableAccessConnectionDBXpress::StartOutermostTransaction()
{
    if (FReconnect.Lost()) {
        if (!FReconnect.Due())
            throw EDatabaseConnectionLost("The database cannot be reached; next try in at most " +
                                          std::to_string(FReconnect.Wait().count()) + " ms");
        Renew();
    }
    try {
        FSession->StartTransaction();
        return;
    } catch (const EFbError &e) {
        if (!e.ConnectionLost())
            throw;
        // Must run before Renew, because Build overwrites FOutageStamp with the stamp of the new
        // connection.
        TFbOutageLog::Process().Lost(FOutageStamp, e.what());
        FReconnect.MarkLost();
    }
    Renew();
    // Outside the try block: if this second start fails too, the error goes to the caller without
    // another renewal.
    FSession->StartTransaction();
}

TKroItemTableAccessConnectionDBXpress::~TKroItemTableAccessConnectionDBXpress()
{
    // Statements go before the connection they were prepared on.
    FAccess.reset();
    FAssociations.reset();
    FStructures.reset();
    FSession.reset();
    KroLog("---------------------------TKroItemTableAccessConnectionDBXpress.Destroy", kltOutputDebugString);
}

void TKroItemTableAccessConnectionDBXpress::StartSession()
{
    FOwnerThreadID = platform::CurrentThreadId();
}

void TKroItemTableAccessConnectionDBXpress::EndSession()
{
    // Also reached when the pool frees a thread's access at program end, so
    // it does not insist on the owning thread.
    FAccess->ActivateClassLevel(nullptr);
}

// StartSession must have run on the calling thread, since the owner is compared with the current
// thread's id.
void TKroItemTableAccessConnectionDBXpress::CheckThread(const char *operation) const
{
    const int caller = platform::CurrentThreadId();
    if (caller == FOwnerThreadID)
        return;
    // The string_view makes this a comparison of text; two char pointers would compare addresses.
    if (std::string_view(operation) == "GetAccess") {
        KroLog("GetAccess called from incorrect thread..... ", kltError);
        throw Exception("Invalid Thread Call to GetAccess");
    }
    const std::string text = "TKroItemTableAccessConnectionDBXpress.GetAccessIntf: OwnerThreadID=" +
                             std::to_string(FOwnerThreadID) + " AccessThreadID=" + std::to_string(caller);
    KroLog(text, kltError);
    throw Exception(text);
}

// A connection has a single table access, so a call for a second class re-points the object a
// caller may still hold from the first.
TKroItemTableAccessDBXpress &TKroItemTableAccessConnectionDBXpress::GetAccess(TItemClass itemClass)
{
    CheckThread("GetAccess");
    FAccess->ActivateClassLevel(itemClass);
    return *FAccess;
}

TKroItemTableAccessDBXpress &TKroItemTableAccessConnectionDBXpress::GetAccessIntf()
{
    CheckThread("GetAccessIntf");
    return *FAccess;
}

int TKroItemTableAccessConnectionDBXpress::GetKey(TItemClass itemClass)
{
    std::lock_guard guard(KroFrameworkLock());
    // The name comes from the base class, so subclasses of one base draw their keys under the same
    // table name.
    return FSession->NewPrimaryKey(FStructures->TableNameOfClass(itemClass->BaseClass()));
}

// ---- the pool ----

TKroItemAccessPool::TKroItemAccessPool(int poolMinimum, int poolMaximum, TFbConnectionParams params,
                                       TItemClassList classes, TSchemaPolicy schema, TFbReconnectOptions reconnect)
    : FPoolMinimum(poolMinimum), FPoolMaximum(poolMaximum), FParams(std::move(params)), FClasses(std::move(classes)),
      FSchema(schema), FReconnect(reconnect)
{
    KroLog("Creating database access pool,", kltDebug);
}

TKroItemAccessPool::~TKroItemAccessPool()
{
    // FLock is not recursive and stays held during the resets, so nothing these destructors run
    // may call back into Lock or UnLock.
    std::lock_guard guard(FLock);
    for (auto &[thread, info] : FThreads) {
        if (info->Access)
            KroLog("ItemAccess not freed: " + info->Access->OwnerThreadName(), kltError);
        info->Access.reset();
        info->Connection.reset();
    }
    FThreads.clear();
}

// The pointer stays usable after FLock is released: the map holds the record through a unique_ptr,
// so other threads' insertions do not move it, and only its own thread erases it.
TKroItemAccessPoolInfo *TKroItemAccessPool::ThreadInfo()
{
    std::lock_guard guard(FLock);
    const auto found = FThreads.find(std::this_thread::get_id());
    return found == FThreads.end() ? nullptr : found->second.get();
}

std::unique_ptr<TKroItemTableAccessConnectionDBXpress> TKroItemAccessPool::NewConnection()
{
    auto connection = std::make_unique<TKroItemTableAccessConnectionDBXpress>(FParams, FClasses, FSchema, FReconnect);
    // Cleared only after the constructor has returned, so if the first connection fails, the next
    // one still counts as the first.
    SetFirstConnection(false);
    return connection;
}

TKroItemAccess &TKroItemAccessPool::Lock(bool firstCall)
{
    TKroItemAccessPoolInfo *info = ThreadInfo();
    if (!info) {
        std::lock_guard guard(FLock);
        info = FThreads.emplace(std::this_thread::get_id(), std::make_unique<TKroItemAccessPoolInfo>())
                   .first->second.get();
        info->Active = true;
    }
    // Tested separately from the entry: when NewConnection throws, the entry stays without a
    // connection and the thread's next Lock tries again.
    if (!info->Connection) {
        const auto start = std::chrono::steady_clock::now();
        info->Connection = NewConnection();
        const auto taken =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        KroLog("DB Connection Time " + std::to_string(taken.count()), kltOutputDebugString);
    }
    if (!info->Access)
        info->Access = std::make_unique<TKroItemAccess>(*this, *info, firstCall);
    else if (firstCall)
        throw Exception("cannot call lock on KroITemAcces unless it is the first call");
    try {
        info->Access->OpenTran();
    } catch (...) {
        // With a count of 0 no outer Lock relies on the entry, so it is dropped and the next Lock
        // connects afresh. Erasing destroys the access before the connection, as members go in
        // reverse order of declaration.
        if (info->Access->LockCount() == 0) {
            std::lock_guard guard(FLock);
            FThreads.erase(std::this_thread::get_id());
        }
        throw;
    }
    return *info->Access;
}

void TKroItemAccessPool::UnLock()
{
    // Covers both stack unwinding and a running catch handler. Code that locks and unlocks
    // entirely inside a handler must pass the flag itself if its work is to be committed.
    UnLock(std::uncaught_exceptions() > 0 || std::current_exception() != nullptr);
}

void TKroItemAccessPool::UnLock(bool failing)
{
    TKroItemAccessPoolInfo *info = ThreadInfo();
    // After a Lock that failed to connect there is no access, and UnLock does nothing.
    if (!info || !info->Access)
        return;
    bool release = false;
    try {
        release = info->Access->CloseTran(failing);
    } catch (...) {
        if (info->Access->LockCount() <= 0) {
            std::lock_guard guard(FLock);
            FThreads.erase(std::this_thread::get_id());
        }
        throw;
    }
    if (release) {
        // The access goes first, then the connection it ran on.
        info->Access.reset();
        std::lock_guard guard(FLock);
        FThreads.erase(std::this_thread::get_id());
    }
}

void TKroItemAccessPool::UnLockAccess(TKroItemAccess *&access)
{
    UnLockAccess(access, std::uncaught_exceptions() > 0 || std::current_exception() != nullptr);
}

void TKroItemAccessPool::UnLockAccess(TKroItemAccess *&access, bool failing)
{
    TKroItemAccessPoolInfo *info = ThreadInfo();
    if (!info || info->Access.get() != access)
        throw EAssertionFailed("Invalid Thread Access to database objects");
    UnLock(failing);
    // Looked up again because UnLock may have erased the record. After two nested Locks, the first
    // call leaves `access` as it was and the second sets it to nullptr.
    info = ThreadInfo();
    access = info ? info->Access.get() : nullptr;
}

// ---- the process-wide pool ----

void InitializeDBAccess(const std::string &database, const std::string &user, const std::string &password,
                        int poolMinimum, int poolMaximum, const TItemClassList &classes, TSchemaPolicy schema,
                        TFbReconnectOptions reconnect)
{
    TFbConnectionParams params;
    params.Database = database;
    params.User = user;
    params.Password = password;
    auto pool =
        std::make_unique<TKroItemAccessPool>(poolMinimum, poolMaximum, std::move(params), classes, schema, reconnect);
    std::lock_guard guard(PoolLock);
    // Set before the pool is published, so no thread can connect through the new pool while the
    // flag is still unset. Nothing connects here; that waits for the first Lock.
    SetFirstConnection(true);
    Pool = std::move(pool);
}

void FinalizeDBAccess()
{
    // Declared outside the inner block so that the pool is destroyed after PoolLock is released;
    // its destructors can then call DBAccessInitialized without deadlock. A second call finds
    // nullptr and does nothing.
    std::unique_ptr<TKroItemAccessPool> pool;
    {
        std::lock_guard guard(PoolLock);
        pool = std::move(Pool);
    }
}

bool DBAccessInitialized()
{
    std::lock_guard guard(PoolLock);
    return Pool != nullptr;
}

TKroItemAccessPool &ItemAccessPool()
{
    std::lock_guard guard(PoolLock);
    if (!Pool)
        throw EAssertionFailed("The database access is not initialised");
    return *Pool;
}

void ReleaseDBAccess(TKroItemAccess *&access)
{
    ItemAccessPool().UnLockAccess(access);
}

} // namespace kroshare
