#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kroshare {

// The database connection of one thread: the Firebird attachment and its one
// transaction, which nests. The outermost level begins, commits or rolls back
// the transaction; each inner level is a savepoint, released when it ends
// and rolled back to when it fails, so a failed inner unit of work never
// commits half done with the rest. Also the key procedures of the class
// hierarchies and the existence checks of the schema builder.
class TKroIBSessionManager {
public:
    // Connects (dialect 3, character set NONE).
    explicit TKroIBSessionManager(const TFbConnectionParams &params);
    // Rolls back a transaction still open, then disconnects.
    ~TKroIBSessionManager();
    TKroIBSessionManager(const TKroIBSessionManager &) = delete;
    TKroIBSessionManager &operator=(const TKroIBSessionManager &) = delete;

    TFbAttachment &Attachment() { return FAttachment; }
    const std::string &Database() const { return FDatabase; }

    void StartTransaction();
    // Commits the outermost level, releases an inner one's savepoint. With no
    // active transaction it does nothing.
    void EndTransaction();
    // Rolls back the outermost level, or an inner level to its savepoint.
    // EAssertionFailed below zero.
    void RollbackTransaction();
    // Drops every level, rolling back what is open.
    void ResetTransaction();
    bool InTransaction() const { return FNesting > 0; }
    bool TransactionActive() const { return FTransaction && FTransaction->Active(); }
    int ActiveTransactions() const { return FNesting; }
    // The open transaction; EAssertionFailed when there is none.
    TFbTransaction &Transaction();

    // Runs work in the open transaction, or in one of its own (committed
    // when the work returns, rolled back when it raises) when none is open.
    template <typename TWork>
    decltype(auto) WithTransaction(TWork work);

    // A statement prepared on this connection (in the open transaction or
    // one of its own); the caller owns it.
    std::unique_ptr<TFbStatement> NewQuery(std::string sql);

    // Names compare without regard to case.
    bool TableExists(std::string_view name);
    bool StoredProcExists(std::string_view name);

    // The next value of "GETGEN_<table>", run in the open transaction (or
    // one of its own); its statement is prepared once per table.
    int NewPrimaryKey(const std::string &tableName);

private:
    bool Exists(const char *sql, std::string_view name, const char *what);

    std::string FDatabase;
    TFbAttachment FAttachment;
    std::optional<TFbTransaction> FTransaction;
    int FNesting = 0;
    std::map<std::string, std::unique_ptr<TFbStatement>> FKeyProcedures;
};

template <typename TWork>
decltype(auto) TKroIBSessionManager::WithTransaction(TWork work)
{
    if (FTransaction && FTransaction->Active())
        return work(*FTransaction);
    TFbTransaction own(FAttachment);
    if constexpr (std::is_void_v<decltype(work(own))>) {
        work(own);
        own.Commit();
    } else {
        auto result = work(own);
        own.Commit();
        return result;
    }
}

} // namespace kroshare
