#include "KroShare/uITypes.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kroshare;

using ::testing::ElementsAre;

namespace {

TTestRecord *AddRecord(TTestRecords &list, int id, std::string name = {})
{
    TTestRecord *record = list.Add();
    record->SetTestRecordID(id);
    record->SetName(std::move(name));
    record->EndUpdate();
    return record;
}

std::vector<int> Keys(const TTestRecords &list)
{
    std::vector<int> keys;
    for (const TTestRecord *record : list.Records())
        keys.push_back(record->GetTestRecordID());
    return keys;
}

std::vector<int> KeysInIndex(const TItemIndex &index)
{
    std::vector<int> keys;
    for (int i = 0; i < index.GetItemCount(); ++i)
        keys.push_back(index.GetItem(i)->GetPrimaryKey());
    return keys;
}

// Records the events a list sends, by kind.
class TListWatcher : public IEventSlot {
public:
    explicit TListWatcher(TItems &list)
        : FSignal(list.GetEventSignal()), FPipe(SignalSlot()->GetNewPipe(this))
    {
        FSignal->Connect(FPipe);
    }
    ~TListWatcher() override { FSignal->Disconnect(FPipe); }

    void EventSlot(const std::shared_ptr<IEvent> &event) override
    {
        const std::string name = event->GetEventName();
        TObject *value = event->GetValue() ? event->GetValue()->GetValue() : nullptr;
        if (name == ItemChangedEventName)
            Events.push_back(value ? "changed" : "list changed");
        else if (name == ItemDeletingEventName)
            Events.push_back("deleting");
        else if (name == ItemsDestroyingEventName)
            Events.push_back("destroying");
    }

    std::vector<std::string> Events;

private:
    std::shared_ptr<IEventSignal> FSignal;
    std::shared_ptr<IEventPipe> FPipe;
};

class SignalsOn : public ::testing::Test {
protected:
    SignalsOn() { SendSignalSlots(true); }
    ~SignalsOn() override { SendSignalSlots(false); }
};

} // namespace

TEST(Items, ListOfBareRecordsKeepsNoPrimaryIndex)
{
    TItems bare;
    EXPECT_FALSE(bare.KeepPrimaryIndex());
    EXPECT_EQ(ErrorOf([&] { bare.GetItemByPrimaryKey(1); }), "Exception: No primary index");
}

TEST(Items, RecordEntersTheIndexesWhenItsBracketCloses)
{
    TTestRecords list;
    TTestRecord *record = list.Add();
    record->SetTestRecordID(4);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItemByPrimaryKey(4), nullptr);
    record->EndUpdate();
    EXPECT_EQ(list.GetItemByPrimaryKey(4), record);
    EXPECT_EQ(list.GetItemByPrimaryKey(5), nullptr);
}

TEST(Items, ChangingAKeyMovesTheRecordInEveryIndex)
{
    TTestRecords list;
    AddRecord(list, 1, "b");
    TTestRecord *moving = AddRecord(list, 2, "c");
    AddRecord(list, 3, "a");
    TItemIndex *byName = list.NewIndex("NAME", "Name");
    EXPECT_THAT(KeysInIndex(*byName), ElementsAre(3, 1, 2));

    moving->SetName("A"); // texts compare without regard to case
    moving->SetTestRecordID(7);
    EXPECT_EQ(list.GetItemByPrimaryKey(2), nullptr);
    EXPECT_EQ(list.GetItemByPrimaryKey(7), moving);
    EXPECT_THAT(KeysInIndex(*byName), ElementsAre(3, 7, 1));
    EXPECT_EQ(byName->Find("a,"), list.GetItemByPrimaryKey(3));
    EXPECT_EQ(byName->FoundIndex(), 0);
    byName->SetAscending(false);
    EXPECT_THAT(KeysInIndex(*byName), ElementsAre(1, 7, 3));
    EXPECT_EQ(byName->Find("zzz,"), nullptr);
    EXPECT_EQ(byName->FoundIndex(), -1);

    // Inside a bracket the record stays out of the indexes until the end.
    moving->BeginUpdate();
    moving->SetTestRecordID(8);
    EXPECT_EQ(list.GetItemByPrimaryKey(8), nullptr);
    moving->EndUpdate();
    EXPECT_EQ(list.GetItemByPrimaryKey(8), moving);
}

TEST(Items, KeyTextsOrderTimesThenNumbers)
{
    TTestRecords list;
    const TDateTime early = EncodeDate(2024, 1, 1);
    const TDateTime late = EncodeDate(2024, 6, 1);
    struct TRow {
        int Id;
        TDateTime Stamp;
    };
    for (const TRow &row : {TRow{5, late}, TRow{-1, early}, TRow{2, early}, TRow{9, late}}) {
        TTestRecord *record = list.Add();
        record->SetTestRecordID(row.Id);
        record->SetStamp(row.Stamp);
        record->EndUpdate();
    }
    TItemIndex *byTime = list.NewIndex("TIME", "Stamp,TestRecordID");
    // A negative number's 32-bit pattern sorts after the positive ones.
    EXPECT_THAT(KeysInIndex(*byTime), ElementsAre(2, -1, 5, 9));
    EXPECT_EQ(byTime->Find({TVariant(late), TVariant(9)}), list.GetItemByPrimaryKey(9));
    EXPECT_EQ(ErrorOf([&] { byTime->Find({TVariant(late)}); }), "EAssertionFailed: invalid array length");

    // Booleans and singles add nothing to a key text.
    TTestRecord *first = list.GetItem(0);
    EXPECT_EQ(list.NewIndex("FLAGS", "Active,Ratio")->IndexKeyValue(*first), "");
    EXPECT_EQ(list.PrimaryIndex()->IndexKeyValue(*first), "00000005,");
}

TEST(Items, IndexFilterAndLookup)
{
    TTestRecords list;
    AddRecord(list, 1, "keep");
    AddRecord(list, 2, "skip");
    TItemIndex *kept = list.NewIndex(
        "KEPT", "Name", [](const TItemIndex &, const TItem &item) {
            return static_cast<const TTestRecord &>(item).GetName() == "keep";
        });
    EXPECT_EQ(kept->GetItemCount(), 1);
    // A lookup may compute a key for a name that is no field.
    TItemIndex *computed = list.NewIndex("DOUBLED", "Twice", {},
                                         [](const TItemIndex &, const TItem &item, TVariant &result, const TVariant &,
                                            const std::string &) { result = TVariant(item.GetPrimaryKey() * 2); });
    EXPECT_EQ(computed->Find({TVariant(4)}), list.GetItemByPrimaryKey(2));
}

// While held, a list's indexes take no record; the last release files every
// record out of its bracket, by key, equal keys after those held before and
// in list order; a record let go meanwhile leaves the indexes at once.
TEST(Items, HeldIndexesFileTheirRecordsAtTheLastRelease)
{
    TTestRecords list;
    AddRecord(list, 5, "b");
    TTestRecord *leaving = AddRecord(list, 6, "x");
    AddRecord(list, 7, "b");
    TItemIndex *byName = list.NewIndex("NAME", "Name");
    {
        const TIndexHold outer(list);
        TTestRecord *moved = list.GetItemByPrimaryKey(5);
        moved->SetTestRecordID(1);
        list.Remove(leaving);
        for (const int id : {4, 3, 2})
            AddRecord(list, id, "b");
        {
            const TIndexHold inner(list);
        }
        TTestRecord *open = list.Add();
        open->SetTestRecordID(9);
        EXPECT_EQ(list.GetItemByPrimaryKey(1), nullptr);
        EXPECT_EQ(list.GetItemByPrimaryKey(4), nullptr);
        EXPECT_EQ(list.GetItemByPrimaryKey(6), nullptr);
        EXPECT_THAT(KeysInIndex(*byName), ElementsAre(7));
    }
    EXPECT_THAT(KeysInIndex(*list.PrimaryIndex()), ElementsAre(1, 2, 3, 4, 7));
    EXPECT_THAT(KeysInIndex(*byName), ElementsAre(7, 1, 4, 3, 2));
    TTestRecord *open = list.GetItem(list.Count() - 1);
    open->EndUpdate();
    EXPECT_EQ(list.GetItemByPrimaryKey(9), open);
    EXPECT_EQ(ErrorOf([&] { list.ReleaseIndexes(); }),
              "EAssertionFailed: ReleaseIndexes called without HoldIndexes");
}

TEST(Items, IndexRefusesARecordTwice)
{
    TTestRecords list;
    TTestRecord *record = AddRecord(list, 3);
    EXPECT_EQ(ErrorOf([&] { list.PrimaryIndex()->AddItem(*record); }),
              "Exception: ItemIndex.AddItem exception Add Duplicate Item for TTestRecord PKEY=3");
}

TEST(Items, ListAcceptsItsClassAndDerivedOnes)
{
    TTestRecords records;
    TItem *derived = records.Add(&TTestDerived::StaticClass());
    derived->EndUpdate();
    EXPECT_EQ(derived->ClassName(), "TTestDerived");

    TTestDeriveds deriveds;
    EXPECT_EQ(ErrorOf([&] { deriveds.Add(&TTestRecord::StaticClass()); }), "Exception: invalid list class");
    EXPECT_EQ(ErrorOf([&] { deriveds.InsertItem(TTestPart::Create()); }), "Exception: invalid list class");
    EXPECT_EQ(deriveds.Count(), 0);
}

TEST(Items, RecordsMoveBetweenListsAndOutOfThem)
{
    TTestRecords from;
    TTestRecords to;
    TTestRecord *record = AddRecord(from, 1);
    record->SetItems(&to);
    EXPECT_EQ(from.Count(), 0);
    EXPECT_EQ(from.GetItemByPrimaryKey(1), nullptr);
    EXPECT_EQ(to.GetItemByPrimaryKey(1), record);
    EXPECT_EQ(record->Items(), &to);

    std::unique_ptr<TItem> free = to.Extract(record);
    EXPECT_EQ(free->Items(), nullptr);
    EXPECT_EQ(to.Count(), 0);
    EXPECT_EQ(to.GetItemByPrimaryKey(1), nullptr);
}

TEST(Items, SortByFieldsEitherWay)
{
    TTestRecords list;
    AddRecord(list, 1, "beta");
    AddRecord(list, 2, "Alpha");
    AddRecord(list, 3, "alpha");
    list.GetItem(2)->SetAmount(1);
    list.SetSortFields("Name, Amount");
    list.Sort();
    EXPECT_THAT(Keys(list), ElementsAre(2, 3, 1));
    list.SetSortAscending(false);
    list.Sort();
    EXPECT_THAT(Keys(list), ElementsAre(1, 3, 2));
    EXPECT_EQ(list.GetItemByPrimaryKey(3), list.GetItem(1)) << "sorting leaves the indexes as they are";
}

TEST(Items, SortKeepsTheOrderOfEqualKeys)
{
    // Enough records that an unstable sort would reorder equal keys.
    TTestRecords list;
    std::vector<int> expected[2];
    for (int id = 1; id <= 64; ++id) {
        AddRecord(list, id, id % 2 == 0 ? "even" : "Odd");
        expected[id % 2].push_back(id);
    }
    list.SetSortFields("Name");
    list.Sort();
    std::vector<int> ascending = expected[0];
    ascending.insert(ascending.end(), expected[1].begin(), expected[1].end());
    EXPECT_EQ(Keys(list), ascending);
    list.SetSortAscending(false);
    list.Sort();
    std::vector<int> descending = expected[1];
    descending.insert(descending.end(), expected[0].begin(), expected[0].end());
    EXPECT_EQ(Keys(list), descending) << "equal keys keep their order also when descending";
}

TEST(Items, AssignCopiesEachRecordInItsOwnClass)
{
    TTestRecords source;
    AddRecord(source, 1, "one");
    source.Add(&TTestDerived::StaticClass())->EndUpdate();
    TTestRecords copy;
    AddRecord(copy, 9);
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItemByPrimaryKey(1), copy.GetItem(0));
    EXPECT_EQ(copy.GetItem(0)->GetName(), "one");
    EXPECT_EQ(copy.GetItem(1)->ClassName(), "TTestDerived");
    EXPECT_EQ(copy.GetItemByPrimaryKey(9), nullptr);
    EXPECT_EQ(copy.GetItem(1)->UpdateCount(), 0);
}

TEST(Items, DisplayNamesWithTheirRecords)
{
    TTestRecords list;
    TTestRecord *record = AddRecord(list, 1, "shown");
    EXPECT_THAT(list.AssignTo(), ElementsAre(std::pair<std::string, TItem *>("shown", record)));
}

TEST(Items, UnbalancedEndUpdate)
{
    TTestRecords list;
    EXPECT_EQ(ErrorOf([&] { list.EndUpdate(); }),
              "EAssertionFailed: EndUpdate TItems called without appropriate BeginUpdate");
}

TEST(Items, NoEventsWhileTheSwitchIsOff)
{
    TTestRecords list;
    TListWatcher watcher(list);
    AddRecord(list, 1)->SetName("x");
    list.Delete(0);
    EXPECT_TRUE(watcher.Events.empty());
}

TEST_F(SignalsOn, ChangesDeletionsAndDestruction)
{
    auto list = std::make_unique<TTestRecords>();
    TListWatcher watcher(*list);
    TTestRecord *record = AddRecord(*list, 1);
    EXPECT_THAT(watcher.Events, ElementsAre("list changed", "changed"));

    watcher.Events.clear();
    record->BeginUpdate();
    record->SetName("a");
    record->SetAmount(2);
    record->EndUpdate();
    EXPECT_THAT(watcher.Events, ElementsAre("changed")) << "one announcement per bracket";

    watcher.Events.clear();
    AddRecord(*list, 2);
    AddRecord(*list, 3);
    watcher.Events.clear();
    list->Delete(0);
    EXPECT_THAT(watcher.Events, ElementsAre("deleting", "deleting", "list changed"));

    watcher.Events.clear();
    list->Remove(list->GetItem(0));
    EXPECT_THAT(watcher.Events, ElementsAre("deleting", "list changed"));

    watcher.Events.clear();
    TTestRecords empty;
    empty.Clear();
    list->Clear();
    EXPECT_THAT(watcher.Events, ElementsAre("list changed")) << "one list-wide change, no deletions";

    watcher.Events.clear();
    list.reset();
    EXPECT_THAT(watcher.Events, ElementsAre("destroying"));
}
