#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// A record whose update bracket is closed, as a loaded record would be.
std::unique_ptr<TTestRecord> PersistentRecord()
{
    auto record = TTestRecord::Create();
    record->SetName("ABCDEFGHIJ");
    record->EndUpdate();
    record->ForceState(isPersistent);
    return record;
}

} // namespace

TEST(ItemModel, FieldTableListsInheritedFieldsFirst)
{
    const TItemClassInfo &derived = TTestDerived::StaticClass();
    ASSERT_EQ(derived.FieldCount(), 13);
    struct TExpected {
        const char *Name;
        const char *TypeName;
        TFieldKind Kind;
        int MaxLength;
        TItemClass Declaring;
    };
    const TItemClass record = &TTestRecord::StaticClass();
    const TExpected expected[] = {
        {"TestRecordID", "Integer", TFieldKind::Integer, 0, record},
        {"Active", "Boolean", TFieldKind::Enumeration, 0, record},
        {"Count", "Word", TFieldKind::Integer, 0, record},
        {"Level", "Word", TFieldKind::Integer, 0, record},
        {"Ratio", "Single", TFieldKind::Float, 0, record},
        {"Amount", "Double", TFieldKind::Float, 0, record},
        {"Stamp", "TDateTime", TFieldKind::Float, 0, record},
        {"Name", "string", TFieldKind::String, 10, record},
        {"Note", "string", TFieldKind::String, 4000, record},
        {"Parts", "TTestParts", TFieldKind::Class, 0, record},
        {"Main", "TTestPart", TFieldKind::Class, 0, record},
        {"Extra", "Integer", TFieldKind::Integer, 0, &derived},
        {"Code", "string", TFieldKind::String, 4, &derived},
    };
    for (int i = 0; i < derived.FieldCount(); ++i) {
        const TItemField &field = derived.Fields()[static_cast<std::size_t>(i)];
        SCOPED_TRACE(field.Name);
        EXPECT_EQ(field.Name, expected[i].Name);
        EXPECT_EQ(field.TypeName, expected[i].TypeName);
        EXPECT_EQ(field.Kind, expected[i].Kind);
        EXPECT_EQ(field.MaxLength, expected[i].MaxLength);
        EXPECT_EQ(field.DeclaringClass, expected[i].Declaring);
        EXPECT_EQ(field.Index, i);
    }
    EXPECT_EQ(derived.FieldName(12), "Code");
    EXPECT_EQ(derived.FieldName(13), "");
    EXPECT_EQ(derived.IndexOfFieldName("cOuNt"), 2);
    EXPECT_EQ(derived.IndexOfFieldName("Missing"), -1);
    EXPECT_EQ(derived.FieldType("missing"), "");
    EXPECT_EQ(derived.PrimaryField(), "TestRecordID");
    EXPECT_EQ(derived.BaseClass(), record);
    EXPECT_EQ(derived.ItemClassParent(), record);
    EXPECT_TRUE(derived.InheritsFrom(&TItem::StaticClass()));
    EXPECT_FALSE(TTestRecord::StaticClass().InheritsFrom(&derived));
}

namespace {

#define TByteHolder_FIELDS(F) \
    F(Integer, ByteHolderID)  \
    F(Byte, Small)

class TByteHolder : public TItem {
    KRO_ITEM(TByteHolder, TItem, TByteHolder_FIELDS)
};
KRO_ITEM_RULES(TByteHolder, TByteHolder_FIELDS)

} // namespace

KRO_ITEM_IMPLEMENTATION(TByteHolder, TByteHolder_RulesBase, "ByteHolder", "ByteHolderID", 1, TByteHolder_FIELDS)

TEST(ItemModel, ByteFieldsKeepTheirRange)
{
    EXPECT_EQ(TByteHolder::StaticClass().FieldType("Small"), "Byte");
    auto holder = TByteHolder::Create();
    holder->SetFieldByName("Small", TVariant(255));
    EXPECT_EQ(holder->GetSmall(), 255);
    EXPECT_EQ(ErrorOf([&] { holder->SetFieldByName("Small", TVariant(256)); }),
              "Exception: 256is not a valid value for the field Small");
}

TEST(ItemModel, NewRecordIsCreatedInAnOpenBracketWithEveryFlagSet)
{
    auto record = TTestDerived::Create();
    EXPECT_EQ(record->UpdateCount(), 1);
    EXPECT_EQ(record->State(), isCreated);
    EXPECT_EQ(record->ModifiedFlags(), std::string(13, 'Y'));
    EXPECT_EQ(record->GetCount(), 5) << "the base level's InitializeInstance runs for a derived record";
    EXPECT_EQ(record->GetParts().Owner(), record.get());
    EXPECT_EQ(record->GetMain(), nullptr);
    EXPECT_EQ(record->GetDisplayName(), "TestDerived") << "the derived level's rules answer";
}

TEST(ItemModel, SetterComparesCutsAndFlags)
{
    auto record = PersistentRecord();
    ASSERT_EQ(record->ModifiedFlags(), std::string(11, 'N'));

    record->SetName("ABCDEFGHIJ");
    EXPECT_EQ(record->State(), isPersistent) << "an equal value changes nothing";

    // The text is compared whole before the cut: it differs, so the record
    // counts as changed although the stored text is the same.
    record->SetName("ABCDEFGHIJKLMN");
    EXPECT_EQ(record->GetName(), "ABCDEFGHIJ");
    EXPECT_EQ(record->State(), isPersistentModified);
    EXPECT_TRUE(record->IsModified("name"));
    EXPECT_EQ(record->LastModifiedFieldName(), "Name");

    // UTF-8 is cut before a whole character, never inside one.
    record->SetName("abcdefghi\xC3\xA9");
    EXPECT_EQ(record->GetName(), "abcdefghi");
}

TEST(ItemModel, RulesRefuseOrConvertBeforeAnythingChanges)
{
    auto record = PersistentRecord();
    EXPECT_EQ(ErrorOf([&] { record->SetName("bad"); }), "EItemRuleException: Name refused");
    EXPECT_EQ(record->GetName(), "ABCDEFGHIJ");
    EXPECT_EQ(record->State(), isPersistent);
    EXPECT_FALSE(record->IsModified("Name"));

    record->SetName("lower");
    EXPECT_EQ(record->GetName(), "LOWER");

    // The key has no rules hook and still flags.
    record->SetTestRecordID(7);
    EXPECT_EQ(record->GetPrimaryKey(), 7);
    EXPECT_TRUE(record->IsModified("TestRecordID"));
}

TEST(ItemModel, FloatsCompareExactly)
{
    auto record = PersistentRecord();
    record->SetAmount(0.0);
    EXPECT_EQ(record->State(), isPersistent);
    record->SetAmount(1e-300);
    EXPECT_EQ(record->State(), isPersistentModified);
}

TEST(ItemModel, OwnedListAssignmentAlwaysFlagsButKeepsTheState)
{
    auto record = PersistentRecord();
    TTestParts empty;
    record->SetParts(empty);
    EXPECT_TRUE(record->IsModified("Parts"));
    EXPECT_EQ(record->State(), isPersistent);
}

TEST(ItemModel, FieldsByNameAsVariants)
{
    auto record = TTestRecord::Create();
    record->SetRatio(0.5F);
    record->SetStamp(EncodeDate(2024, 1, 2));
    record->SetActive(true);
    EXPECT_EQ(record->GetFieldByName("Ratio").Type(), TVariant::TType::Single);
    EXPECT_EQ(record->GetFieldByName("stamp").Type(), TVariant::TType::DateTime);
    EXPECT_EQ(record->GetFieldByName("Active").Type(), TVariant::TType::Boolean);
    EXPECT_EQ(record->GetFieldByName("Count").AsInteger(), 5);
    EXPECT_EQ(record->GetFieldByName("Parts").AsObject(), &record->GetParts());

    record->SetFieldByName("Active", TVariant("False"));
    EXPECT_FALSE(record->GetActive());
    record->SetFieldByName("Active", TVariant("TRUE"));
    EXPECT_TRUE(record->GetActive());
    record->SetFieldByName("Count", TVariant("12"));
    EXPECT_EQ(record->GetCount(), 12);

    EXPECT_EQ(ErrorOf([&] { record->GetFieldByName("Nope"); }), "EPropertyError: Nope is not a published property");
    EXPECT_EQ(ErrorOf([&] { record->SetFieldByName("Nope", TVariant(1)); }),
              "EPropertyError: Nope is not a published property");
    EXPECT_EQ(ErrorOf([&] { record->SetFieldByName("Count", TVariant("abc")); }),
              "Exception: abcis not a valid value for the field Count");
    EXPECT_EQ(ErrorOf([&] { record->SetFieldByName("Count", TVariant(70000)); }),
              "Exception: 70000is not a valid value for the field Count");
    EXPECT_EQ(ErrorOf([&] { record->SetFieldByName("Active", TVariant(1)); }),
              "Exception: 1is not a valid value for the field Active");
    EXPECT_EQ(ErrorOf([&] { record->SetFieldByName("Name", TVariant("bad")); }), "EItemRuleException: Name refused");
}

TEST(ItemModel, ModifiedAndBracketErrors)
{
    auto record = TTestRecord::Create();
    EXPECT_EQ(ErrorOf([&] { record->Modified("Nope"); }), "Exception: Nope is invalid for TTestRecord");
    record->EndUpdate();
    EXPECT_EQ(ErrorOf([&] { record->EndUpdate(); }),
              "EAssertionFailed: EndUpdate TItem called without appropriate BeginUpdate");
    EXPECT_EQ(record->UpdateCount(), -1);
}

TEST(ItemModel, ForceStateSetsOrClearsTheFlags)
{
    auto record = TTestRecord::Create();
    record->EndUpdate();
    record->ForceState(isPersistent);
    EXPECT_EQ(record->ModifiedFlags(), std::string(11, 'N'));
    record->SetCount(9);
    record->ForceState(isKeyOnly);
    EXPECT_EQ(record->ModifiedFlags()[2], 'Y') << "other states leave the flags";
    record->ForceState(isPersistent);
    record->SetParts(TTestParts()); // flags the list field, keeps the state
    record->ForceState(isPersistent);
    EXPECT_EQ(record->ModifiedFlags()[9], 'Y') << "forcing the present state does nothing";
    record->ForceState(isCreated);
    EXPECT_EQ(record->ModifiedFlags(), std::string(11, 'Y'));
}

// Records of a class share their all-or-none flags text until one field
// changes alone: a change must stay with its record.
TEST(ItemModel, FlagsOfOneRecordLeaveItsClassmatesAlone)
{
    auto changed = PersistentRecord();
    auto untouched = PersistentRecord();
    changed->SetCount(9);
    EXPECT_EQ(changed->ModifiedFlags(), "NNYNNNNNNNN");
    EXPECT_EQ(untouched->ModifiedFlags(), std::string(11, 'N'));
    EXPECT_EQ(untouched->LastModifiedFieldName(), "Name") << "from its own filling";

    // A copy takes the flags as they are and goes on alone.
    auto copy = PersistentRecord();
    copy->Assign(*changed);
    EXPECT_EQ(copy->ModifiedFlags(), "NNYNNNNNNNN");
    copy->SetLevel(3);
    EXPECT_EQ(copy->ModifiedFlags(), "NNYYNNNNNNN");
    EXPECT_EQ(changed->ModifiedFlags(), "NNYNNNNNNNN");
    // Assigned from itself, it keeps a text of its own (list and sub-record
    // fields always flag).
    changed->Assign(*changed);
    EXPECT_EQ(changed->ModifiedFlags(), "NNYNNNNNNYY");
    changed->ForceState(isPersistent);
    EXPECT_EQ(changed->ModifiedFlags(), std::string(11, 'N'));
    EXPECT_EQ(copy->ModifiedFlags(), "NNYYNNNNNNN");

    // A new record's fields are all flagged already; setting one changes
    // neither its flags nor another new record's.
    auto created = TTestRecord::Create();
    auto other = TTestRecord::Create();
    created->SetCount(7);
    created->EndUpdate();
    other->EndUpdate();
    EXPECT_EQ(created->ModifiedFlags(), std::string(11, 'Y'));
    EXPECT_EQ(created->LastModifiedFieldName(), "Count");
    created->ForceState(isPersistent);
    EXPECT_EQ(other->ModifiedFlags(), std::string(11, 'Y'));

    // The last modified field of a derived record, its own and inherited.
    auto derived = TTestDerived::Create();
    derived->EndUpdate();
    derived->ForceState(isPersistent);
    EXPECT_EQ(derived->LastModifiedFieldName(), "Count") << "from its base level's rules";
    derived->SetCode("AB");
    EXPECT_EQ(derived->LastModifiedFieldName(), "Code");
    derived->SetLevel(2);
    EXPECT_EQ(derived->LastModifiedFieldName(), "Level");
    EXPECT_EQ(derived->ModifiedFlags(), "NNNYNNNNNNNNY");
}

// A large discharge memory holds millions of loaded samples: the framework's
// part of each record stays at four words.
TEST(ItemModel, RecordOverheadStaysSmall)
{
    EXPECT_LE(sizeof(TItem), 4 * sizeof(void *));
}

TEST(ItemModel, AssignCopiesFieldsListsAndSubRecords)
{
    auto source = TTestRecord::Create();
    source->SetName("Source");
    source->SetNote("a\r\nb");
    source->SetStamp(EncodeDateTime(2024, 5, 6, 7, 8, 9, 10));
    auto main = TTestPart::Create();
    main->SetName("main");
    main->EndUpdate();
    source->SetMain(std::move(main));
    for (int i = 0; i < 3; ++i) {
        TTestPart *part = source->GetParts().Add();
        part->SetTestPartID(i + 1);
        part->EndUpdate();
    }
    source->EndUpdate();
    source->ForceState(isPersistent);

    auto copy = TTestRecord::Create();
    copy->Assign(*source);
    EXPECT_EQ(copy->GetName(), "Source");
    EXPECT_EQ(copy->GetNote(), "a\r\nb");
    EXPECT_EQ(copy->GetStamp(), source->GetStamp());
    ASSERT_NE(copy->GetMain(), nullptr);
    EXPECT_NE(copy->GetMain(), source->GetMain());
    EXPECT_EQ(copy->GetMain()->GetName(), "main");
    ASSERT_EQ(copy->GetParts().Count(), 3);
    EXPECT_EQ(copy->GetParts().GetItem(2)->GetTestPartID(), 3);
    EXPECT_NE(copy->GetParts().GetItem(0), source->GetParts().GetItem(0));
    EXPECT_EQ(copy->GetParts().GetItemByPrimaryKey(2), copy->GetParts().GetItem(1));
    // Same class: flags and state come along.
    EXPECT_EQ(copy->State(), isPersistent);
    EXPECT_EQ(copy->ModifiedFlags(), source->ModifiedFlags());

    // Into a derived record: the common fields only, own state kept.
    auto derived = TTestDerived::Create();
    derived->Assign(*source);
    EXPECT_EQ(derived->GetName(), "Source");
    EXPECT_EQ(derived->State(), isCreated);
}

TEST(ItemModel, SubRecordSetterCopiesIntoThePresentOneUnlessReplacing)
{
    auto record = TTestRecord::Create();
    auto first = TTestPart::Create();
    first->SetName("first");
    TTestPart *present = first.get();
    record->SetMain(std::move(first));
    EXPECT_EQ(record->GetMain(), present);

    auto second = TTestPart::Create();
    second->SetName("second");
    record->SetMain(std::move(second));
    EXPECT_EQ(record->GetMain(), present) << "copied into the present sub-record";
    EXPECT_EQ(present->GetName(), "second");

    auto replacement = TTestPart::Create();
    replacement->ForceState(isReplacement);
    TTestPart *taken = replacement.get();
    record->SetMain(std::move(replacement));
    EXPECT_EQ(record->GetMain(), taken);

    record->SetMain(nullptr);
    EXPECT_EQ(record->GetMain(), nullptr);
}

TEST(ItemRegistry, CompactTagNames)
{
    struct TCase {
        const char *Tag;
        const char *Compact;
    };
    for (const TCase &c : {TCase{"DeviceInputDataHeader", "DeInDaHe"}, TCase{"TimestampValue", "TiVa"},
                           TCase{"ReportItem", "ReIt"}, TCase{"SiteInfo", "SiteInfo"},
                           TCase{"DISCHARGE_TEST", "DISCHARGE_TEST"}, TCase{"R3300", "R3300"}})
        EXPECT_EQ(GetCompactTagName(c.Tag), c.Compact) << c.Tag;
}

TEST(ItemRegistry, ClassesByNameTagAndCompactTag)
{
    RegisterTestRecordClasses();
    RegisterTestRecordClasses(); // a second registration changes nothing
    EXPECT_EQ(ItemClassByName("TTestRecord"), &TTestRecord::StaticClass());
    EXPECT_EQ(ItemClassByTagName("testrecord"), &TTestRecord::StaticClass());
    EXPECT_EQ(ItemClassByCompactTagName("tere"), &TTestRecord::StaticClass());
    EXPECT_EQ(ItemClassByName("TNothing"), nullptr);
    const auto classes = RegisteredItemClasses();
    EXPECT_EQ(std::count(classes.begin(), classes.end(), &TTestRecord::StaticClass()), 1);

    // A tag that differs only in case collides: the first class stays.
    static const TItemClassInfo clash("TClashRecord", &TItem::StaticClass(), "TESTRECORD", "ID", 1, nullptr,
                                      [](TItem &) {}, {});
    // "TeRexxxxxx" compacts to "TeRe", as "TestRecord" does.
    static const TItemClassInfo compactClash("TCompactClash", &TItem::StaticClass(), "TeRexxxxxx", "ID", 1,
                                             nullptr, [](TItem &) {}, {});
    RegisterItemClass(&clash);
    RegisterItemClass(&compactClash);
    EXPECT_EQ(ItemClassByTagName("TestRecord"), &TTestRecord::StaticClass());
    EXPECT_EQ(ItemClassByCompactTagName("TERE"), &TTestRecord::StaticClass());
    EXPECT_EQ(ItemClassByName("TClashRecord"), &clash);
    const auto problems = ItemRegistrationProblems();
    EXPECT_THAT(problems, ::testing::Contains("TESTRECORD already exists in item tagging"));
    EXPECT_THAT(problems, ::testing::Contains("TeRe already exists in item tagging"));
    UnRegisterItemClass(&clash);
    UnRegisterItemClass(&compactClash);
    EXPECT_EQ(ItemClassByName("TClashRecord"), nullptr);
    EXPECT_EQ(ItemClassByTagName("TestRecord"), &TTestRecord::StaticClass());
}
