#include "uConnectionInfoComPort.h"
#include "uKroIBSessionManager.h"
#include "uKroItemStructures.h"
#include "uPersistedClasses.h"
#include "uScratchDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

// A new database numbers the tables in list order, each base class just
// before its first descendant, and builds every table and write procedure.
TEST(PersistedClasses, NewDatabaseGetsEveryTableInListOrder)
{
    TScratchDatabase database;
    SetFirstConnection(true);
    TKroIBSessionManager session(database.Params());
    TKroItemStructuresDBXpress structures(session, PersistedClasses());

    std::vector<std::string> tables;
    session.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "select CLASSNAME, ENTITY from META_ order by CLASSIDX");
        for (bool found = query.Open(transaction); found; found = query.Next()) {
            const std::string table = query.Column("ENTITY").AsString();
            EXPECT_TRUE(session.TableExists(table)) << table;
            EXPECT_TRUE(session.StoredProcExists("WRITE_" + table)) << table;
            tables.push_back(query.Column("CLASSNAME").AsString() + " " + table);
        }
    });
    EXPECT_THAT(tables, ElementsAre("TSiteInfo C_1", "TPersistentAction C_2", "TLastMemoryUpload C_3",
                                    "TConnectionInfo C_4", "TConnectionInfoSocket C_5", "TCvR3300 C_6",
                                    "TvpEventItem C_7", "TvpResourceItem C_8", "TSystemConfiguration C_9",
                                    "TSiteCommStats C_10", "TConnectionInfoComPort C_11", "TServerActivity C_12",
                                    "TDBVersion C_13", "TSiteLog C_14", "TFailureType C_15", "TInternalLog C_16",
                                    "TvpTaskItem C_17"));
    // A derived level's columns continue its base's numbering.
    EXPECT_EQ(structures.FieldNameOfClass(&TConnectionInfoComPort::StaticClass(), "Port"), "C_11_F8");
}
