#include "uConnectionInfoComPort.h"
#include "uKroIBSessionManager.h"
#include "uKroItemStructures.h"
#include "uPersistedClasses.h"
#include "uScratchDatabase.h"

#include <algorithm>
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

    std::vector<std::string> order;
    session.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "select CLASSNAME, ENTITY, CLASSIDX from META_ order by CLASSIDX");
        for (bool found = query.Open(transaction); found; found = query.Next()) {
            const std::string table = query.Column("ENTITY").AsString();
            EXPECT_EQ(table, "C_" + std::to_string(order.size() + 1)) << "numbered from 1 without a gap";
            EXPECT_TRUE(session.TableExists(table)) << table;
            EXPECT_TRUE(session.StoredProcExists("WRITE_" + table)) << table;
            order.push_back(query.Column("CLASSNAME").AsString());
        }
    });
    // Every class of the list and every ancestor is catalogued once; a class
    // comes in list order, except that a base class comes just before its
    // first descendant.
    std::vector<std::string> expected;
    for (TItemClass itemClass : PersistedClasses()) {
        std::vector<std::string> chain;
        for (TItemClass level = itemClass; level != &TItem::StaticClass(); level = level->ItemClassParent())
            chain.insert(chain.begin(), level->ClassName());
        for (const std::string &name : chain)
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                expected.push_back(name);
    }
    EXPECT_EQ(order, expected);
    // A derived level's columns continue its base's numbering.
    EXPECT_EQ(structures.FieldNameOfClass(&TConnectionInfoComPort::StaticClass(), "Port"),
              structures.TableNameOfClass(&TConnectionInfoComPort::StaticClass()) + "_F8");
}
