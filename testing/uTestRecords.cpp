/*
 * Implements the test record classes and the hand-written rules of TTestRecord; the other classes
 * use their generated rule bases. The macros tie each class to its rules, names and field list.
 * The two functions at the end give tests the stored classes and register the list classes.
 */
#include "testing/uTestRecords.h"

// The match is exact, so "Lower" passes unchanged; a converted name goes back through value.
void TTestRecord_Rules::ValidateAndConvert_Name(TTestRecord &, std::string &value)
{
    if (value == "bad")
        throw EItemRuleException("Name refused");
    if (value == "lower")
        value = "LOWER";
}

void TTestRecord_Rules::InitializeInstance(TTestRecord &record)
{
    record.SetCount(5);
}

std::string TTestRecord_Rules::GetDisplayName(const TTestRecord &record)
{
    return record.GetName();
}

KRO_ITEM_IMPLEMENTATION(TTestPart, TTestPart_RulesBase, "TestPart", "TestPartID", 1, TTestPart_FIELDS)
KRO_ITEM_IMPLEMENTATION(TTestRecord, TTestRecord_Rules, "TestRecord", "TestRecordID", 3, TTestRecord_FIELDS)
KRO_ITEM_IMPLEMENTATION(TTestDerived, TTestDerived_RulesBase, "TestDerived", "TestRecordID", 3, TTestDerived_FIELDS)

KRO_ITEM_IMPLEMENTATION(TTestDeeper, TTestDeeper_RulesBase, "TestDeeper", "TestRecordID", 3, TTestDeeper_FIELDS)
KRO_ITEM_IMPLEMENTATION(TTestSample, TTestSample_RulesBase, "TestSample", "TestSampleID", 1, TTestSample_FIELDS)

const TItemClassList &PersistedTestClasses()
{
    // The order sets the numbering, so moving an entry renumbers classes. TTestDeeper deliberately
    // precedes its bases TTestRecord and TTestDerived.
    static const TItemClassList classes{&TTestPart::StaticClass(), &TTestDeeper::StaticClass(),
                                        &TTestRecord::StaticClass(), &TTestDerived::StaticClass(),
                                        &TTestSample::StaticClass()};
    return classes;
}

void RegisterTestRecordClasses()
{
    TTestParts::Register();
    TTestRecords::Register();
    TTestDeriveds::Register();
    TTestDeepers::Register();
    TTestSamples::Register();
}
