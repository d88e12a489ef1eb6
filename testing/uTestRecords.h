#pragma once

// Small record classes that exercise every kind of field, for the tests of
// the record framework: a part, a record that owns a list of parts and one
// sub-record, two levels derived from it, and a record with a second key.

#include "KroShare/uItemClass.h"

#define TTestPart_FIELDS(F) \
    F(Integer, TestPartID)  \
    F(String<8>, Name)      \
    F(Double, Weight)

using namespace kroshare;

class TTestPart : public TItem {
    KRO_ITEM(TTestPart, TItem, TTestPart_FIELDS)
};
KRO_ITEM_RULES(TTestPart, TTestPart_FIELDS)

class TTestParts : public TItems {
    KRO_ITEMS(TTestParts, TTestPart)
};

#define TTestRecord_FIELDS(F)  \
    F(Integer, TestRecordID)   \
    F(Boolean, Active)         \
    F(Word, Count)             \
    F(Word, Level)             \
    F(Single, Ratio)           \
    F(Double, Amount)          \
    F(DateTime, Stamp)         \
    F(String<10>, Name)        \
    F(String<4000>, Note)      \
    F(List<TTestParts>, Parts) \
    F(Item<TTestPart>, Main)

class TTestRecord : public TItem {
    KRO_ITEM(TTestRecord, TItem, TTestRecord_FIELDS)
};
KRO_ITEM_RULES(TTestRecord, TTestRecord_FIELDS)

// Refuses the name "bad", upper-cases the name "lower", counts 5 at creation
// and shows its name.
struct TTestRecord_Rules : TTestRecord_RulesBase {
    static void ValidateAndConvert_Name(TTestRecord &record, std::string &value);
    static void InitializeInstance(TTestRecord &record);
    static std::string GetDisplayName(const TTestRecord &record);
};

class TTestRecords : public TItems {
    KRO_ITEMS(TTestRecords, TTestRecord)
};

#define TTestDerived_FIELDS(F) \
    F(Integer, Extra)          \
    F(String<4>, Code)

class TTestDerived : public TTestRecord {
    KRO_ITEM(TTestDerived, TTestRecord, TTestDerived_FIELDS)
};
KRO_ITEM_RULES(TTestDerived, TTestDerived_FIELDS)

class TTestDeriveds : public TItems {
    KRO_ITEMS(TTestDeriveds, TTestDerived)
};

#define TTestDeeper_FIELDS(F) F(DateTime, Seen)

// The third level of the TTestRecord hierarchy.
class TTestDeeper : public TTestDerived {
    KRO_ITEM(TTestDeeper, TTestDerived, TTestDeeper_FIELDS)
};
KRO_ITEM_RULES(TTestDeeper, TTestDeeper_FIELDS)

class TTestDeepers : public TItems {
    KRO_ITEMS(TTestDeepers, TTestDeeper)
};

#define TTestSample_FIELDS(F) \
    F(Integer, TestSampleID)   \
    F(Double, Value)           \
    F(Integer, PKEY2)

// A record stored under two keys, as bulk-written measurement samples are.
class TTestSample : public TItem {
    KRO_ITEM(TTestSample, TItem, TTestSample_FIELDS)
};
KRO_ITEM_RULES(TTestSample, TTestSample_FIELDS)

class TTestSamples : public TItems {
    KRO_ITEMS(TTestSamples, TTestSample)
};

// The stored test classes, in the order the test databases number them.
const TItemClassList &PersistedTestClasses();

void RegisterTestRecordClasses();
