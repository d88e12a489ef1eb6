/*
 * Keeps the connection settings and manages the life of the direct-SQL connection: opened on
 * demand, replaced when lost, closed with its object. BeginTransaction is the centre; it reaches
 * the connection through Connection and GetConnection, and asks FReconnect whether a lost one may
 * be tried again yet. Prepared statements are cached per connection, so EndConnection drops them
 * too and Prepared builds them anew after a reconnect.
 */
#include "server/engine/uAltOODB.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroLog.h"
#include "server/settings/uServerServices.h"

namespace server {

std::string TAltOODBConnectionMgr::ExtractServer(std::string_view path)
{
    // The first colon divides the path, here and in ExtractDatabase: "LOCALHOST:/data/a.fdb" gives
    // "LOCALHOST" and "/data/a.fdb", and any later colon stays in the database part.
    const std::size_t colon = path.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(path.substr(0, colon));
}

std::string TAltOODBConnectionMgr::ExtractDatabase(std::string_view path)
{
    const std::size_t colon = path.find(':');
    return std::string(colon == std::string_view::npos ? path : path.substr(colon + 1));
}

void TAltOODBConnectionMgr::Init(const std::string &databasePath, const std::string &userName,
                                 const std::string &password)
{
    FServer = ExtractServer(databasePath);
    FDatabase = ExtractDatabase(databasePath);
    FUsername = userName;
    FPassword = password;
    FReady = true;
}

TAltOODB::TAltOODB(const TServerServices &services) : FServices(services) {}

TAltOODB::~TAltOODB()
{
    EndConnection();
}

bool TAltOODB::GetEnabled() const
{
    return FServices.Database().Ready();
}

TFbAttachment *TAltOODB::GetConnection()
{
    if (FConnection)
        return FConnection.get();
    try {
        const TAltOODBConnectionMgr &settings = FServices.Database();
        TFbConnectionParams params;
        params.Database = settings.Server().empty() ? settings.Database() : settings.Server() + ":" + settings.Database();
        params.User = settings.Username();
        params.Password = settings.Password();
        // The stamp is taken before attaching but kept only after success, so FOutageStamp
        // describes the connection actually held.
        const std::uint64_t stamp = TFbOutageLog::Process().Stamp();
        FConnection = std::make_unique<TFbAttachment>(TFbAttachment::Attach(params));
        FOutageStamp = stamp;
    } catch (const Exception &e) {
        KroLog("Failed to create AltOODB DataModule:" + std::string(e.ClassName()) + ":" + e.Message(), kltNormal);
    } catch (const std::exception &e) {
        KroLog(std::string("Failed to create AltOODB DataModule:std::exception:") + e.what(), kltNormal);
    }
    return FConnection.get();
}

void TAltOODB::EndConnection()
{
    FDetailInserts.clear();
    FSummaryInserts.clear();
    FConnection.reset();
}

TFbAttachment &TAltOODB::Connection()
{
    TFbAttachment *connection = GetConnection();
    if (!connection)
        throw EDatabaseError("The direct-SQL connection is not open");
    return *connection;
}

TFbTransaction TAltOODB::BeginTransaction()
{
    // A connection marked lost is refused until its wait has passed; once due, control skips the
    // else branch and goes straight to the reconnect below.
    if (FReconnect.Lost()) {
        if (!FReconnect.Due())
            throw EDatabaseConnectionLost("The database cannot be reached; next try in at most " +
                                          std::to_string(FReconnect.Wait().count()) + " ms");
    } else {
        try {
            return TFbTransaction(Connection());
        } catch (const EFbError &e) {
            // Other database errors pass to the caller unchanged; only a lost connection falls
            // through to the immediate reconnect.
            if (!e.ConnectionLost())
                throw;
            TFbOutageLog::Process().Lost(FOutageStamp, e.what());
            FReconnect.MarkLost();
        }
    }
    EndConnection();
    try {
        TFbTransaction transaction(Connection());
        FReconnect.Renewed();
        TFbOutageLog::Process().Renewed();
        return transaction;
    } catch (const std::exception &e) {
        EndConnection();
        FReconnect.Failed();
        throw EDatabaseConnectionLost("The database cannot be reached (" + std::string(e.what()) + "); next try in " +
                                      std::to_string(FReconnect.Wait().count()) + " ms");
    }
}

TFbStatement &TAltOODB::Prepared(TStatementCache &cache, int capacity, TFbTransaction &transaction,
                                 std::string (*sqlFor)(int capacity))
{
    // The key is the capacity alone, so a cache must be used with one sqlFor only. If preparing
    // fails, the entry stays null and the next call tries again.
    std::unique_ptr<TFbStatement> &statement = cache[capacity];
    if (!statement)
        statement = std::make_unique<TFbStatement>(transaction, sqlFor(capacity));
    return *statement;
}

} // namespace server
