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
                ElementsAre("TDischargeTest C_1", "TMonoblockStringGroupDeviceInputJoin C_2",
                            "TMonoblockStringDeviceInputJoin C_3", "TMonoblockLocationDeviceInputJoin C_4",
                            "TMonoblockAssetLocationJoin C_5", "TMonoblockSpec C_6", "TMonoblockLocation C_7",
                            "TMonoblockStringGroup C_8", "TMonoblockString C_9", "TMonoblockAsset C_10",
                            "TConnectionInfo C_11", "TConnectionInfoSocket C_12", "TCvR3300 C_13",
                            "TvpEventItem C_14", "TvpResourceItem C_15", "TBatteryType C_16",
                            "TConnectionInfoComPort C_17", "TDBVersion C_18", "TInternalLog C_19",
                            "TvpTaskItem C_20"));
    // A derived level's columns continue its base's numbering.
    EXPECT_EQ(structures.FieldNameOfClass(&TConnectionInfoComPort::StaticClass(), "Port"), "C_17_F8");
}
