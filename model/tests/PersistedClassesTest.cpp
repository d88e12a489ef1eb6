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
    EXPECT_THAT(tables,
                ElementsAre("TConnectionInfo C_1", "TConnectionInfoSocket C_2", "TCvR3300 C_3", "TCvUser C_4",
                            "TvpEventItem C_5", "TvpResourceItem C_6", "TReportItem C_7", "TAccessLevel C_8",
                            "TVeltoAction C_9", "TVeltoActionSetting C_10", "TUserPassword C_11",
                            "TConnectionInfoComPort C_12", "TDBVersion C_13", "TExportJob C_14", "TImportJob C_15",
                            "TImportHistory C_16", "TReportUsage C_17", "TExportRequest C_18",
                            "TExportRequestDetail C_19", "TInternalLog C_20", "TvpTaskItem C_21"));
    // A derived level's columns continue its base's numbering.
    EXPECT_EQ(structures.FieldNameOfClass(&TConnectionInfoComPort::StaticClass(), "Port"), "C_12_F8");
}
