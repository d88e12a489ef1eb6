/*
 * Runs the site queries of TVeltoServerOODB against a test database: controllers, connection
 * infos, site infos, battery types and communication statistics. A test stores its records through
 * Stored or InTransaction and reads them back in a later InTransaction call, so the checks concern
 * rows and not the objects that were filled in. The keys Stored answers tie the two halves
 * together. Loaded lists are mostly compared as sets, which leaves the order of rows open.
 * Refusals are compared by the text ErrorOf makes of the exception.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "testing/uLockHolder.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>

#include <functional>

using namespace model;
using namespace server;

using ::testing::StartsWith;

namespace {

class SiteQueries : public QueryDatabase {
protected:
    // Stores the flag directly as a field, so a deleted controller can exist without a call of
    // DeleteR3300. Answers the new key.
    int AddR3300(const std::string &name, bool deleted)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetDeleted(deleted);
        });
    }

    // A set drops the order and merges equal names, so the controllers in a test need distinct
    // names to be counted apart.
    static std::set<std::string> SiteNames(const TCvR3300s &list)
    {
        std::set<std::string> names;
        for (const TCvR3300 *r3300 : list.Records())
            names.insert(r3300->GetSiteName());
        return names;
    }

    // A record the caller already holds in the list before the query.
    static void AddLocalR3300(TCvR3300s &list)
    {
        // A new record has its update open; EndUpdate closes it before the list goes to a query.
        TCvR3300 *local = list.Add();
        local->SetSiteName("Local");
        local->EndUpdate();
    }
};

} // namespace

TEST_F(SiteQueries, DeletedControllersAreListedOnlyWhenAsked)
{
    const int north = AddR3300("North", false);
    AddR3300("South", false);
    AddR3300("Gone", true);
    InTransaction([&](TVeltoServerOODB &oodb) {
        TCvR3300s live;
        // "Local" has no row. Finding it in the result shows that the query adds to the list
        // instead of clearing it first.
        AddLocalR3300(live);
        oodb.GetR3300s(live, false);
        EXPECT_EQ(SiteNames(live), (std::set<std::string>{"Local", "North", "South"}));
        TCvR3300s all;
        AddLocalR3300(all);
        oodb.GetR3300s(all, true);
        EXPECT_EQ(SiteNames(all), (std::set<std::string>{"Local", "North", "South", "Gone"}));

        // Comes after both lists are read, since its effect is checked in the next transaction.
        oodb.DeleteR3300(north);
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        // The lookup by key ignores the flag and still answers the record; leaving it out is the
        // work of the list query.
        EXPECT_TRUE(oodb.GetR3300(north)->GetDeleted()) << "the controller's row stays";
        TCvR3300s live;
        oodb.GetR3300s(live, false);
        // Three rows exist, but North and Gone are flagged. This list started empty, so "Local" is
        // missing too.
        EXPECT_EQ(SiteNames(live), (std::set<std::string>{"South"}));
    });
}

TEST_F(SiteQueries, ConnectionsLoadAsTheirKindAndMarkedOnesAreLeftOut)
{
    // One record for each outcome: the first two stay live, the third is flagged, the fourth loses
    // its row.
    const int socket = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) { info.SetHost("10.0.0.5"); });
    const int serial = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) { info.SetPort(3); });
    const int marked = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) { info.SetPort(4); });
    const int removed = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) { info.SetHost("10.0.0.6"); });
    InTransaction([&](TVeltoServerOODB &oodb) {
        oodb.MarkConnectionInfoAsDeleted(marked);
        oodb.DeleteConnectionInfo(removed);
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        // The call names just the base class. The cast to the socket class shows that the record
        // was rebuilt as the class it was stored as.
        const std::unique_ptr<TConnectionInfo> loaded = oodb.GetConnectionInfo(socket);
        const auto *asSocket = dynamic_cast<const TConnectionInfoSocket *>(loaded.get());
        ASSERT_NE(asSocket, nullptr);
        EXPECT_EQ(asSocket->GetHost(), "10.0.0.5");
        TConnectionInfoes one;
        // This overload puts the record into the caller's list and answers a reference. Casting
        // its address gives null for a wrong class, where casting the reference would throw.
        EXPECT_NE(dynamic_cast<TConnectionInfoComPort *>(&oodb.GetConnectionInfo(serial, one)), nullptr);
        EXPECT_EQ(one.Count(), 1);

        TConnectionInfoes live;
        oodb.GetConnectionInfos(live);
        // Two of the four stored connections remain, one of each class, loaded through one query.
        EXPECT_EQ(Keys(live), (std::set<int>{socket, serial}));
        EXPECT_TRUE(oodb.GetConnectionInfo(marked)->GetDeleted()) << "marking keeps the record";
        EXPECT_THAT(ErrorOf([&] { oodb.GetConnectionInfo(removed); }), StartsWith("Exception: Key data not located"))
            << "deleting removes it";
    });
}

TEST_F(SiteQueries, MissingKeysRaiseTheItemAccessError)
{
    // This test stores nothing, so the key has no row. Being constexpr, it can be used in the
    // lambdas below without a capture.
    constexpr int Missing = 4711;
    // Name labels a failed case in the output; ClassName is the class the error text must mention,
    // which for connections is the base class.
    struct TCase {
        const char *Name;
        const char *ClassName;
        std::function<void(TVeltoServerOODB &)> Call;
    };
    const TCase cases[] = {
        {"GetR3300", "TCvR3300", [](TVeltoServerOODB &oodb) { oodb.GetR3300(Missing); }},
        {"GetR3300 into a list", "TCvR3300",
         [](TVeltoServerOODB &oodb) {
             TCvR3300s list;
             oodb.GetR3300(Missing, list);
         }},
        {"DeleteR3300", "TCvR3300", [](TVeltoServerOODB &oodb) { oodb.DeleteR3300(Missing); }},
        {"GetConnectionInfo", "TConnectionInfo", [](TVeltoServerOODB &oodb) { oodb.GetConnectionInfo(Missing); }},
        {"MarkConnectionInfoAsDeleted", "TConnectionInfo",
         [](TVeltoServerOODB &oodb) { oodb.MarkConnectionInfoAsDeleted(Missing); }},
        {"DeleteConnectionInfo", "TConnectionInfo",
         [](TVeltoServerOODB &oodb) { oodb.DeleteConnectionInfo(Missing); }},
        {"GetSiteInfo", "TSiteInfo", [](TVeltoServerOODB &oodb) { oodb.GetSiteInfo(Missing); }},
        {"GetBatteryType", "TBatteryType", [](TVeltoServerOODB &oodb) { oodb.GetBatteryType(Missing); }},
        {"DeleteBatteryType", "TBatteryType", [](TVeltoServerOODB &oodb) { oodb.DeleteBatteryType(Missing); }},
    };
    // Each case gets a transaction of its own, and ErrorOf stands outside it, so the exception
    // first leaves the transaction and the next case starts afresh. The first case must begin
    // "Exception: Key data not located 4711 for Class:TCvR3300"; more text may follow.
    for (const TCase &test : cases)
        EXPECT_THAT(ErrorOf([&] { InTransaction(test.Call); }),
                    StartsWith("Exception: Key data not located " + std::to_string(Missing) + " for Class:" +
                               test.ClassName))
            << test.Name;
}

// Unlike a lookup by key, these lookups by content answer null when nothing matches and raise no
// error.
TEST_F(SiteQueries, SiteOfAControllerAndBatteryTypeByExactDescription)
{
    Stored<TSiteInfo>([](TSiteInfo &site) {
        site.SetR3300ID(7);
        site.SetDescription("seven");
    });
    Stored<TSiteInfo>([](TSiteInfo &site) {
        site.SetR3300ID(8);
        site.SetDescription("eight");
    });
    const auto addType = [&](const std::string &manufacturer, const std::string &model) {
        return Stored<TBatteryType>([&](TBatteryType &type) {
            type.SetManufacturer(manufacturer);
            type.SetModel(model);
        });
    };
    // The three types are near misses of each other: "AB-12" begins "AB-12L", and two
    // manufacturers share "AB-12". A match by prefix or by model alone could answer a wrong key.
    const int ab12 = addType("Acme", "AB-12");
    const int ab12l = addType("Acme", "AB-12L");
    const int other = addType("Other", "AB-12");

    InTransaction([&](TVeltoServerOODB &oodb) {
        EXPECT_EQ(oodb.GetSiteInfoForR3300(8)->GetDescription(), "eight");
        EXPECT_EQ(oodb.GetSiteInfoForR3300(9), nullptr);
        TSiteInfoes list;
        EXPECT_EQ(oodb.GetSiteInfoForR3300(9, list), nullptr);
        EXPECT_EQ(list.Count(), 0);
        // The miss for 9 left the list empty, so the count of 1 below comes from this hit.
        const TSiteInfo *found = oodb.GetSiteInfoForR3300(7, list);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetDescription(), "seven");
        EXPECT_EQ(list.Count(), 1);
        TSiteInfoes all;
        oodb.GetSiteInfoes(all);
        EXPECT_EQ(all.Count(), 2);

        const struct {
            const char *Manufacturer;
            const char *Model;
            int Expected; // 0: none
        } types[] = {
            {"Acme", "AB-12", ab12}, {"Acme", "AB-12L", ab12l}, {"Other", "AB-12", other},
            {"acme", "AB-12", 0},    {"Acme", "AB-1", 0},       {"Other", "AB-12L", 0},
        };
        // A miss is null and is turned into 0 for the comparison. "acme" differs from a stored
        // name only in case, and "Other" with "AB-12L" combines values from different rows; both
        // must miss.
        for (const auto &test : types) {
            const std::unique_ptr<TBatteryType> type = oodb.GetBatteryTypeFromDescription(test.Manufacturer, test.Model);
            EXPECT_EQ(type ? type->GetPrimaryKey() : 0, test.Expected) << test.Manufacturer << " " << test.Model;
        }
        TBatteryTypes catalogue;
        oodb.GetBatteryTypes(catalogue);
        EXPECT_EQ(Keys(catalogue), (std::set<int>{ab12, ab12l, other}));
    });
}

TEST_F(SiteQueries, CommunicationStatisticsLeaveOutDeletedOnes)
{
    InTransaction([&](TVeltoServerOODB &oodb) {
        TSiteCommStatses stats;
        for (int r3300Id : {1, 2, 3}) {
            TSiteCommStats *entry = stats.Add();
            entry->SetR3300ID(r3300Id);
            // Controllers 1 and 2 get live entries and 3 a deleted one, all stored by the single
            // call below.
            entry->SetDeleted(r3300Id == 3);
            entry->EndUpdate();
        }
        oodb.SetSiteCommStatses(stats);
    });
    const auto controllers = [](const TSiteCommStatses &list) {
        std::set<int> result;
        for (const TSiteCommStats *entry : list.Records())
            result.insert(entry->GetR3300ID());
        return result;
    };
    InTransaction([&](TVeltoServerOODB &oodb) {
        TSiteCommStatses live;
        oodb.GetSiteCommStatses(live);
        EXPECT_EQ(controllers(live), (std::set<int>{1, 2}));
        for (TSiteCommStats *entry : live.Records())
            if (entry->GetR3300ID() == 1)
                oodb.DeleteCommStats(*entry);
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        TSiteCommStatses live;
        oodb.GetSiteCommStatses(live);
        // Entry 3 is still held back by its flag and 1 is now gone from the query. Whether the row
        // of 1 was removed or flagged is not tested here.
        EXPECT_EQ(controllers(live), (std::set<int>{2}));
    });
}

// Another connection has changed the rows and not yet committed: the
// database refuses to delete them, and that must not pass for success.
TEST_F(SiteQueries, ADeleteTheDatabaseRefusesRaisesAndKeepsTheRecord)
{
    const int type = Stored<TBatteryType>([](TBatteryType &batteryType) { batteryType.SetModel("Held"); });
    Stored<TSiteCommStats>([](TSiteCommStats &stats) { stats.SetR3300ID(5); });

    // Declared before the holder because both of its actions use this object by reference, so it
    // has to outlive the holder.
    TVeltoServerOODB other;
    // The first action changes both rows and leaves the transaction open; the second commits it.
    // Between the two, the rows are held against the deletes below.
    TLockHolder holder(
        [&] {
            other.StartTransaction();
            const std::unique_ptr<TBatteryType> held = other.GetBatteryType(type);
            held->SetModel("Changed");
            other.SaveBatteryType(*held);
            TSiteCommStatses stats;
            other.GetSiteCommStatses(stats);
            stats.GetItem(0)->SetCountModBusReads(9);
            other.SetSiteCommStatses(stats);
        },
        [&] { other.CommitAndEnd(); });

    EXPECT_EQ(ErrorOf([&] { InTransaction([&](TVeltoServerOODB &oodb) { oodb.DeleteBatteryType(type); }); }),
              "Exception: Failed to delete TBatteryType=" + std::to_string(type));
    // Set inside the lambda before the delete raises, and kept outside so that the surviving row
    // can be compared with it afterwards.
    int statsKey = 0;
    EXPECT_THAT(ErrorOf([&] {
                    InTransaction([&](TVeltoServerOODB &oodb) {
                        TSiteCommStatses stats;
                        oodb.GetSiteCommStatses(stats);
                        statsKey = stats.GetItem(0)->GetPrimaryKey();
                        oodb.DeleteCommStats(*stats.GetItem(0));
                    });
                }),
                StartsWith("Exception: Failed to delete TSiteCommStats="));
    // Must come before the reads below, which expect the values the holder commits.
    holder.Release();

    InTransaction([&](TVeltoServerOODB &oodb) {
        // "Changed" and the count of 9 are the holder's values: the refused deletes neither
        // removed the rows nor disturbed the other connection's work.
        EXPECT_EQ(oodb.GetBatteryType(type)->GetModel(), "Changed");
        TSiteCommStatses stats;
        oodb.GetSiteCommStatses(stats);
        // Stops the test here if the row is gone, because the next lines read item 0.
        ASSERT_EQ(stats.Count(), 1);
        EXPECT_EQ(stats.GetItem(0)->GetPrimaryKey(), statsKey);
        EXPECT_EQ(stats.GetItem(0)->GetCountModBusReads(), 9);
    });
}
