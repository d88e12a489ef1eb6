/*
 * Runs one query through a session opened for this call alone and gathers the first column as
 * text, so nothing outlives the call but the returned strings.
 */
#include "testing/uDatabaseColumn.h"

#include "KroShare/uFbClient.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroStrings.h"
#include "testing/uScratchDatabase.h"

using namespace kroshare;

std::vector<std::string> DatabaseColumn(const TScratchDatabase &database, const std::string &sql)
{
    TKroIBSessionManager session(database.Params());
    std::vector<std::string> values;
    session.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction, sql);
        for (bool row = query.Open(transaction); row; row = query.Next())
            values.emplace_back(Trim(query.Column(0).AsString()));
    });
    return values;
}
