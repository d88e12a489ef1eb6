#include "KroShare/uKroIBSessionManager.h"

#include "KroShare/uKroLog.h"

namespace kroshare {

namespace {

std::string SavepointName(int level)
{
    return "KRO_LEVEL_" + std::to_string(level);
}

TFbAttachment Connect(const TFbConnectionParams &params)
{
    TFbConnectionParams connection = params;
    connection.Charset = "NONE";
    return TFbAttachment::Attach(connection);
}

} // namespace

TKroIBSessionManager::TKroIBSessionManager(const TFbConnectionParams &params)
    : FDatabase(params.Database), FAttachment(Connect(params))
{
}

TKroIBSessionManager::~TKroIBSessionManager()
{
    // Statements go before the connection they were prepared on.
    FKeyProcedures.clear();
    FTransaction.reset();
}

void TKroIBSessionManager::StartTransaction()
{
    if (FNesting == 0)
        FTransaction.emplace(FAttachment);
    else
        FTransaction->Savepoint(SavepointName(FNesting));
    ++FNesting;
}

void TKroIBSessionManager::EndTransaction()
{
    if (!FTransaction || !FTransaction->Active())
        return;
    --FNesting;
    if (FNesting > 0) {
        FTransaction->ReleaseSavepoint(SavepointName(FNesting));
        return;
    }
    // A failed commit leaves nothing open behind: the transaction is rolled
    // back when it goes.
    try {
        FTransaction->Commit();
    } catch (...) {
        FTransaction.reset();
        throw;
    }
    FTransaction.reset();
}

void TKroIBSessionManager::RollbackTransaction()
{
    --FNesting;
    if (FNesting < 0) {
        FNesting = 0;
        throw EAssertionFailed("RollbackTransaction called without an open transaction");
    }
    if (!FTransaction || !FTransaction->Active())
        return;
    if (FNesting > 0) {
        FTransaction->RollbackToSavepoint(SavepointName(FNesting));
        FTransaction->ReleaseSavepoint(SavepointName(FNesting));
        return;
    }
    try {
        FTransaction->Rollback();
    } catch (...) {
        FTransaction.reset();
        throw;
    }
    FTransaction.reset();
}

void TKroIBSessionManager::ResetTransaction()
{
    FNesting = 0;
    FTransaction.reset();
}

TFbTransaction &TKroIBSessionManager::Transaction()
{
    if (!FTransaction || !FTransaction->Active())
        throw EAssertionFailed("The connection has no open transaction");
    return *FTransaction;
}

std::unique_ptr<TFbStatement> TKroIBSessionManager::NewQuery(std::string sql)
{
    return WithTransaction([&](TFbTransaction &transaction) { return std::make_unique<TFbStatement>(transaction, std::move(sql)); });
}

bool TKroIBSessionManager::Exists(const char *sql, std::string_view name, const char *what)
{
    try {
        return WithTransaction([&](TFbTransaction &transaction) {
            TFbStatement query(transaction, sql);
            query.SetParam("NAME", TVariant(std::string(name)));
            const bool found = query.Open(transaction);
            query.Close();
            return found;
        });
    } catch (const std::exception &e) {
        KroLog("Unable to determine if " + std::string(name) + " " + what + " exists. Exception=" + e.what(), kltError);
        throw;
    }
}

bool TKroIBSessionManager::TableExists(std::string_view name)
{
    return Exists("select RDB$RELATION_NAME TABLENAME from RDB$RELATIONS where UPPER(RDB$RELATION_NAME) = UPPER(:NAME)",
                  name, "table");
}

bool TKroIBSessionManager::StoredProcExists(std::string_view name)
{
    return Exists(
        "select RDB$PROCEDURE_NAME TABLENAME from RDB$PROCEDURES where UPPER(RDB$PROCEDURE_NAME) = UPPER(:NAME)", name,
        "stored procedure");
}

int TKroIBSessionManager::NewPrimaryKey(const std::string &tableName)
{
    return WithTransaction([&](TFbTransaction &transaction) {
        std::unique_ptr<TFbStatement> &procedure = FKeyProcedures[tableName];
        if (!procedure)
            procedure = std::make_unique<TFbStatement>(transaction, "EXECUTE PROCEDURE GETGEN_" + tableName);
        procedure->Execute(transaction);
        return static_cast<int>(procedure->Column("ID").AsInteger());
    });
}

} // namespace kroshare
