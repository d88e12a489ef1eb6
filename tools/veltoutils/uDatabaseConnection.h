#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"

#include <memory>
#include <optional>
#include <string>

using namespace kroshare;

namespace veltoutils {

class TDatabaseConnection;

// One statement in a transaction of its own, committed when the query goes,
// also after the statement failed: each statement the console runs is its
// own unit of work. Work that must stand or fall together uses one
// transaction of the connection instead (TDatabaseConnection::Attachment).
//
// The connection must outlive the query; one thread.
class TDatabaseQuery {
public:
    TDatabaseQuery(TFbAttachment &attachment, std::string sql);
    ~TDatabaseQuery();
    TDatabaseQuery(const TDatabaseQuery &) = delete;
    TDatabaseQuery &operator=(const TDatabaseQuery &) = delete;

    TFbStatement &Statement() { return FStatement; }
    void SetParam(int index, const TVariant &value) { FStatement.SetParam(index, value); }
    void SetParam(std::string_view name, const TVariant &value) { FStatement.SetParam(name, value); }
    void Execute() { FStatement.Execute(FTransaction); }
    // Opens the result; true when a first row stands.
    bool Open() { return FStatement.Open(FTransaction); }
    bool Next() { return FStatement.Next(); }
    TVariant Column(std::string_view name) const { return FStatement.Column(name); }
    TVariant Column(int index) const { return FStatement.Column(index); }
    std::int64_t RowsAffected() const { return FStatement.RowsAffected(); }

private:
    TFbTransaction FTransaction;
    TFbStatement FStatement;
};

// The console's one direct connection to the Firebird database. The
// database name handed to the engine is Hostname + ":" + Filename, with
// "localhost" standing for an empty host name: the local server holds the
// database. The client library name is shown and not used (the program
// links the Firebird client).
//
// One thread.
class TDatabaseConnection {
public:
    std::string Username = "sysdba";
    std::string Password;
    std::string Filename = "Velto.fdb";
    std::string Hostname;
    std::string DllName;
    // Why there is no account: the credentials store could not be read and
    // the command line named none. Never the engine's built-in account.
    std::string AccountError;

    // The name Connect attaches to.
    std::string DatabaseName() const;
    // Raises Exception with AccountError when it is set.
    void CheckAccount() const;
    // Raises as CheckAccount, or EFbError when the engine refuses.
    void Connect();
    bool Connected() const { return FDatabase.has_value(); }

    // Raises EDatabaseError before Connect.
    TFbAttachment &Attachment();
    // A new statement on the connection, owned by the caller.
    std::unique_ptr<TDatabaseQuery> CreateNewQuery(std::string sql);

private:
    std::optional<TFbAttachment> FDatabase;
};

} // namespace veltoutils
