#include "tools/veltoutils/uDatabaseConnection.h"

#include "KroShare/uKroExceptions.h"

using namespace kroshare;

namespace veltoutils {

TDatabaseQuery::TDatabaseQuery(TFbAttachment &attachment, std::string sql)
    : FTransaction(attachment), FStatement(FTransaction, std::move(sql))
{
}

TDatabaseQuery::~TDatabaseQuery()
{
    // Committing after a failed statement keeps what the transaction did
    // before it, which is nothing: the statement is its own unit of work.
    try {
        FStatement.Close();
        if (FTransaction.Active())
            FTransaction.Commit();
    } catch (...) {
        // The destructor of the transaction rolls back what is left.
    }
}

std::string TDatabaseConnection::DatabaseName() const
{
    return (Hostname.empty() ? std::string("localhost") : Hostname) + ":" + Filename;
}

void TDatabaseConnection::CheckAccount() const
{
    if (!AccountError.empty())
        throw Exception(AccountError);
}

void TDatabaseConnection::Connect()
{
    CheckAccount();
    FDatabase = TFbAttachment::Attach({DatabaseName(), Username, Password});
}

TFbAttachment &TDatabaseConnection::Attachment()
{
    if (!FDatabase)
        throw EDatabaseError("Database not connected");
    return *FDatabase;
}

std::unique_ptr<TDatabaseQuery> TDatabaseConnection::CreateNewQuery(std::string sql)
{
    return std::make_unique<TDatabaseQuery>(Attachment(), std::move(sql));
}

} // namespace veltoutils
