/*
 * Checks the engine's catalogue calls for battery types, site logs, failure types and
 * communication statistics against a real database. The helpers store records directly; the
 * engine's call follows, and its effect is judged by reading the records back, by the number of
 * committed records and by the messages on the bus. Saving and deleting battery types is announced
 * there, while site logs and statistics leave the bus empty. Several tests end by checking that
 * the object database's nesting count is back at zero after the lookups.
 */
#include "server/engine/tests/EngineOperations.h"

#include "KroShare/uIntegerList.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

const TDateTime From = EncodeDateTime(2026, 3, 1, 0, 0, 0, 0);
// Noon rather than midnight, so that a bound cut to whole days would show: one millisecond after
// it is still the same day, yet must be left out.
const TDateTime To = EncodeDateTime(2026, 3, 31, 12, 0, 0, 0);

class EngineBatteryTypes : public EngineOperations {
protected:
    // Stores the type without going through SaveBatteryType, so no blank or duplicate check
    // applies and nothing is announced. The tests rely on both, to set up twins and to find the
    // bus empty afterwards.
    int StoreType(const std::string &manufacturer, const std::string &model)
    {
        return Stored<TBatteryType>([&](TBatteryType &type) {
            type.SetManufacturer(manufacturer);
            type.SetModel(model);
        });
    }

    // A controller of the name whose site uses the battery type.
    void StoreSiteUsing(int batteryTypeId, const std::string &siteName)
    {
        // The controller is stored first because the site record refers to it by the key this
        // returns. The battery type key is not checked, so a test may name one that does not
        // exist.
        const int r3300 = Stored<TCvR3300>([&](TCvR3300 &controller) { controller.SetSiteName(siteName); });
        Stored<TSiteInfo>([&](TSiteInfo &site) {
            site.SetR3300ID(r3300);
            site.SetBatteryTypeID(batteryTypeId);
        });
    }

    int StoreLog(int r3300Id, TDateTime timestamp, int stringNumber = 0)
    {
        return Stored<TSiteLog>([&](TSiteLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetTimestamp(timestamp);
            log.SetStringNumber(stringNumber);
        });
    }
};

} // namespace

// ---- battery types ----

TEST_F(EngineBatteryTypes, SavingRefusesBlanksAndDuplicatesInThatOrder)
{
    const int stored = StoreType("Maker", "Model-A");
    struct TCase {
        const char *Manufacturer;
        const char *Model;
        const char *Error;
    };
    // The last row differs from the stored type in letter case alone and is still refused, so
    // names are compared without regard to case.
    const TCase cases[] = {
        {"", "", "EVeltoServerEngine: Manufacturer name cannot be blank."},
        {"", "Model-B", "EVeltoServerEngine: Manufacturer name cannot be blank."},
        {"Maker", "", "EVeltoServerEngine: Model name cannot be blank."},
        {"maker", "MODEL-a", "EVeltoServerEngine: Battery type already exists"},
    };
    for (const TCase &c : cases) {
        auto type = TBatteryType::Create();
        type->SetManufacturer(c.Manufacturer);
        type->SetModel(c.Model);
        type->EndUpdate();
        EXPECT_EQ(ErrorOf([&] { FEngine.Catalogue().SaveBatteryType(*type); }), c.Error)
            << c.Manufacturer << "/" << c.Model;
    }
    // The refused saves left nothing behind: the one committed record is the type stored at the
    // start, and no message went out.
    EXPECT_EQ(Committed(&TBatteryType::StaticClass()), 1);
    EXPECT_TRUE(FBus.Messages().empty());

    auto again = FEngine.Catalogue().GetBatteryType(stored);
    ASSERT_NE(again, nullptr);
    // Changes the case of the model and so still matches the stored name. The match is the record
    // itself, which must not count as a duplicate.
    again->SetModel("MODEL-A");
    again->SetRio(0.25);
    EXPECT_EQ(ErrorOf([&] { FEngine.Catalogue().SaveBatteryType(*again); }), "no error") << "its own key";
    auto other = TBatteryType::Create();
    other->SetManufacturer("Maker");
    other->SetModel("Model-B");
    other->EndUpdate();
    FEngine.Catalogue().SaveBatteryType(*other);
    // The second key is read from the object after its save, since the save gives a new type its
    // key.
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{
                                   "MLEVENT_BATTERYTYPEUPDATED:" + std::to_string(stored),
                                   "MLEVENT_BATTERYTYPEUPDATED:" + std::to_string(other->GetBatteryTypeID()),
                               }));
    EXPECT_EQ(FEngine.Catalogue().GetBatteryType(stored)->GetRio(), 0.25);

    // Stored and unchanged: saved although another key has the name.
    const int twin = StoreType("MAKER", "model-b");
    // The same name as the type saved above, apart from letter case, under another key. The direct
    // store lets it in where the engine would refuse it.
    auto unchanged = Loaded<TBatteryType>(twin);
    EXPECT_EQ(ErrorOf([&] { FEngine.Catalogue().SaveBatteryType(*unchanged); }), "no error");
    // The name does count as taken, so the save above passed because the record was unchanged and
    // not because the twin went unnoticed.
    EXPECT_TRUE(FEngine.Catalogue().BatteryTypeExists(*unchanged));
}

TEST_F(EngineBatteryTypes, ATypeInUseIsNotDeletedAndNamesTheSite)
{
    const int used = StoreType("Maker", "M1");
    const int unused = StoreType("Maker", "M2");
    // This site names a key that no type has. It must neither block a deletion nor turn up in the
    // error, which has to name North Hill.
    StoreSiteUsing(unused + 100, "Elsewhere");
    StoreSiteUsing(used, "North Hill");
    EXPECT_EQ(ErrorOf([&] { FEngine.Catalogue().DeleteBatteryType(used); }),
              "EVeltoServerEngine: Cannot delete battery \"Maker\" model \"M1\" because it is used in system North "
              "Hill");
    EXPECT_NE(FEngine.Catalogue().GetBatteryType(used), nullptr);
    EXPECT_TRUE(FBus.Messages().empty());

    FEngine.Catalogue().DeleteBatteryType(unused);
    EXPECT_EQ(FEngine.Catalogue().GetBatteryType(unused), nullptr);
    // A key that no battery type has deletes nothing and is announced all the same.
    FEngine.Catalogue().DeleteBatteryType(unused);
    // The type in use is the one that remains.
    EXPECT_EQ(Committed(&TBatteryType::StaticClass()), 1);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_BATTERYTYPEDELETED:" + std::to_string(unused),
                                                         "MLEVENT_BATTERYTYPEDELETED:" + std::to_string(unused)}));
}

TEST_F(EngineBatteryTypes, LookupsAnswerNoneForUnknownKeysAndDescriptions)
{
    // Keys 100 above a stored one serve as unknown keys, as each test stores just a few records.
    const int type = StoreType("Maker", "M1");
    EXPECT_EQ(FEngine.Catalogue().GetBatteryType(type + 100), nullptr);
    EXPECT_EQ(FEngine.Catalogue().GetBatteryType(type)->GetModel(), "M1");
    ASSERT_NE(FEngine.Catalogue().GetBatteryTypeFromDescription("Maker", "M1"), nullptr);
    EXPECT_EQ(FEngine.Catalogue().GetBatteryTypeFromDescription("Maker", "M1")->GetBatteryTypeID(), type);
    EXPECT_EQ(FEngine.Catalogue().GetBatteryTypeFromDescription("Maker", "M2"), nullptr);

    const int log = StoreLog(1, From);
    EXPECT_EQ(FEngine.Catalogue().GetSiteLog(log + 100), nullptr);
    EXPECT_EQ(FEngine.Catalogue().GetSiteLog(log)->GetR3300ID(), 1);
    EXPECT_EQ(FEngine.Catalogue().GetSiteLogFailureType("Cracked case"), nullptr);
    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);
}

TEST_F(EngineBatteryTypes, AControllersTypeIsTheOneItsSiteNamesByAKeyAboveZero)
{
    // Both overloads of the lookup are run over the same cases and must agree on the type; the
    // second also hands out the site's Vco.
    const int type = StoreType("Maker", "M1");
    // A controller whose site record names the battery type key and Vco.
    auto controllerUsing = [&](int batteryTypeId, double vco) {
        const int r3300 = Stored<TCvR3300>([](TCvR3300 &controller) { controller.SetSiteName("Site"); });
        Stored<TSiteInfo>([&](TSiteInfo &site) {
            site.SetR3300ID(r3300);
            site.SetBatteryTypeID(batteryTypeId);
            site.SetVco(vco);
        });
        return r3300;
    };
    const int withoutSite = Stored<TCvR3300>([](TCvR3300 &controller) { controller.SetSiteName("Bare"); });
    struct TCase {
        const char *Name;
        int R3300;
        int Expected; // the battery type key, 0 for none
        double Vco;   // -1: left as it was
    };
    // Building this table also fills the database, as controllerUsing stores a controller and its
    // site for the row it stands in. Vco is expected wherever a site record exists, even if its
    // battery type key leads to no type: the row with key -1 gives no type but 2.2.
    const TCase cases[] = {
        {"the site's type", controllerUsing(type, 2.27), type, 2.27},
        {"key 0", controllerUsing(0, 2.25), 0, 2.25},
        {"a negative key", controllerUsing(-1, 2.2), 0, 2.2},
        {"an unknown key", controllerUsing(type + 100, 2.3), 0, 2.3},
        {"no site record", withoutSite, 0, -1},
        {"no controller", withoutSite + 100, 0, -1},
    };
    for (const TCase &c : cases) {
        const auto plain = FEngine.Catalogue().GetBatteryTypeForR3300(c.R3300);
        // No row stores -1, so finding it afterwards proves that the call left the variable alone.
        double vco = -1;
        const auto withVco = FEngine.Catalogue().GetBatteryTypeForR3300(c.R3300, vco);
        EXPECT_EQ(plain ? plain->GetBatteryTypeID() : 0, c.Expected) << c.Name;
        EXPECT_EQ(withVco ? withVco->GetBatteryTypeID() : 0, c.Expected) << c.Name;
        EXPECT_DOUBLE_EQ(vco, c.Vco) << c.Name;
    }
    EXPECT_EQ(FEngine.Catalogue().GetBatteryTypeForR3300(cases[0].R3300)->GetModel(), "M1");
    // Also holds after the lookups that found nothing.
    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);
}

// ---- site logs and failure types ----

TEST_F(EngineBatteryTypes, SiteLogsOfAPeriodIncludeBothBounds)
{
    // One log lies exactly on each bound and must be found. The next two miss the period by a
    // millisecond on either side, and the last belongs to another controller.
    const int atStart = StoreLog(1, From);
    const int atEnd = StoreLog(1, To);
    StoreLog(1, From - OneMillisecond);
    StoreLog(1, To + OneMillisecond);
    StoreLog(2, From);
    TSiteLogs logs;
    FEngine.Catalogue().GetSiteLogs(1, logs, From, To);
    // Compared by sorted keys, so the test does not depend on the order in which the logs are
    // returned.
    EXPECT_EQ(SortedKeysOf(logs), (std::vector<int>{atStart, atEnd}));

    FEngine.Catalogue().DeleteSiteLog(atStart);
    EXPECT_EQ(FEngine.Catalogue().GetSiteLog(atStart), nullptr);
    auto added = TSiteLog::Create();
    added->SetR3300ID(1);
    added->SetTimestamp(From);
    added->SetComment("Replaced block 4");
    added->EndUpdate();
    FEngine.Catalogue().SaveSiteLog(*added);
    // The key comes from the object itself, which received it in the save.
    EXPECT_EQ(FEngine.Catalogue().GetSiteLog(added->GetSiteLogID())->GetComment(), "Replaced block 4");
    EXPECT_TRUE(FBus.Messages().empty()) << "site logs announce nothing";
}

TEST_F(EngineBatteryTypes, SiteLogsOfListedStringsAreAddedToTheListsContent)
{
    const int one = StoreLog(1, From, 1);
    const int two = StoreLog(1, To, 2);
    const int three = StoreLog(1, From, 3);
    // This log and the next carry string 1 but fail on the time or the controller, so a selection
    // by string alone would return too much.
    StoreLog(1, To + OneMillisecond, 1);
    StoreLog(2, From, 1);
    const int held = StoreLog(3, From, 1);
    struct TCase {
        const char *Strings;
        std::vector<int> Expected; // besides the log the list held
    };
    // For "1,3" the logs of strings 1 and 3 are expected and that of string 2 is left out. String
    // 4 has no logs, so nothing is added.
    const TCase cases[] = {
        {"1,3", {one, three}},
        {"2", {two}},
        {"4", {}},
        {"", {one, two, three}},
    };
    for (const TCase &c : cases) {
        TIntegerList strings;
        strings.SetCommaDelimited(c.Strings);
        TSiteLogs logs;
        // Puts the log of controller 3 into the list first. The call after it must add to the
        // list: if it cleared the list, the held key would be missing from the result.
        FEngine.Catalogue().GetSiteLogs(3, logs, From, To);
        FEngine.Catalogue().GetSiteLogs(1, strings, logs, From, To);
        std::vector<int> expected = c.Expected;
        expected.push_back(held); // stored last, the highest key
        EXPECT_EQ(SortedKeysOf(logs), expected) << c.Strings;
    }
    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);
}

TEST_F(EngineBatteryTypes, FailureTypesByName)
{
    // A null pointer is accepted and stores nothing.
    FEngine.Catalogue().SaveSiteLogFailureType(nullptr);
    EXPECT_EQ(Committed(&TFailureType::StaticClass()), 0);
    // Two failure types of the same name are both saved; unlike battery types, they are not
    // refused as duplicates.
    for (const char *description : {"first", "second"}) {
        auto type = TFailureType::Create();
        type->SetFailureName("Cracked case");
        type->SetFailureDescription(description);
        type->EndUpdate();
        FEngine.Catalogue().SaveSiteLogFailureType(type.get());
    }
    TFailureTypes all;
    FEngine.Catalogue().GetSiteLogFailureTypes(all);
    EXPECT_EQ(all.Count(), 2);
    const auto found = FEngine.Catalogue().GetSiteLogFailureType("Cracked case");
    ASSERT_NE(found, nullptr);
    // Of several types with the name, the one with the lowest key is returned. The minimum is
    // taken here because the order of the full list is not relied on.
    EXPECT_EQ(found->GetFailureTypeID(), std::min(KeysOf(all)[0], KeysOf(all)[1]));
}

// ---- communication statistics ----

TEST_F(EngineBatteryTypes, StatisticsMarkedDeletedAreLeftOut)
{
    const int kept = Stored<TSiteCommStats>([](TSiteCommStats &stats) { stats.SetR3300ID(1); });
    // Marked as deleted but still a stored record, which matters for the count at the end.
    Stored<TSiteCommStats>([](TSiteCommStats &stats) {
        stats.SetR3300ID(2);
        stats.SetDeleted(true);
    });
    TSiteCommStatses list;
    FEngine.Catalogue().GetSiteConnectionStatses(list);
    ASSERT_EQ(KeysOf(list), (std::vector<int>{kept}));

    // The item is changed inside the list and the list is handed back whole, so the new count
    // reaches the database through the list's save.
    list.GetItem(0)->SetCountModBusReads(42);
    FEngine.Catalogue().SetSiteConnectionStatses(list);
    EXPECT_EQ(Loaded<TSiteCommStats>(kept)->GetCountModBusReads(), 42);
    FEngine.Catalogue().DeleteSiteConnectionStats(*list.GetItem(0));
    // The record left is the one marked as deleted. The other was removed from the database, not
    // just marked.
    EXPECT_EQ(Committed(&TSiteCommStats::StaticClass()), 1);
    EXPECT_TRUE(FBus.Messages().empty());
}
