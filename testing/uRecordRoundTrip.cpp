#include "uRecordRoundTrip.h"

#include "uItemPersistence.h"
#include "uItems.h"
#include "uKroItemAccess.h"
#include "uKroItemAccessPool.h"

#include <gtest/gtest.h>

namespace {

TVariant SampleValue(const TItemField &field, int seed)
{
    const int n = field.Index + seed;
    if (field.TypeName == "Boolean")
        return TVariant(true);
    if (field.TypeName == "Integer")
        return TVariant(1000 + 7 * n);
    if (field.TypeName == "Word" || field.TypeName == "Byte")
        return TVariant(100 + n);
    if (field.TypeName == "Single")
        return TVariant(static_cast<float>(n) + 0.25F);
    if (field.TypeName == "Double")
        return TVariant(n + 0.125);
    if (field.TypeName == "TDateTime")
        return TVariant(EncodeDateTime(2021, 3, 4, 5, 6, 7, (13 * n) % 1000));
    std::string text = "S" + std::to_string(n) + " abcdefghijklmnopqrstuvwxyz";
    if (field.MaxLength > 0 && text.size() > static_cast<std::size_t>(field.MaxLength))
        text.resize(static_cast<std::size_t>(field.MaxLength));
    return TVariant(text);
}

} // namespace

void FillWithSampleValues(TItem &item, int seed)
{
    for (const TItemField &field : item.ItemClass()->Fields()) {
        // A second key stays 0: loading by the primary key alone finds the
        // row whose second key is 0.
        if (field.Kind == TFieldKind::Class || field.Name == item.PrimaryField() || field.Name == "PKEY2")
            continue;
        try {
            field.Set(item, SampleValue(field, seed));
        } catch (const EItemRuleException &) {
        }
    }
}

void ExpectSameFields(const TItem &expected, const TItem &actual, bool withKey)
{
    ASSERT_EQ(actual.ItemClass(), expected.ItemClass());
    for (const TItemField &field : expected.ItemClass()->Fields()) {
        if (field.Kind == TFieldKind::Class || (!withKey && field.Name == expected.PrimaryField()))
            continue;
        EXPECT_EQ(field.Get(actual), field.Get(expected)) << expected.ClassName() << "." << field.Name;
    }
}

void ExpectXmlRoundTrip(TItemClass itemClass)
{
    SCOPED_TRACE(itemClass->ClassName());
    std::unique_ptr<TItem> record = itemClass->Create();
    FillWithSampleValues(*record);
    record->SetPrimaryKey(42);
    record->EndUpdate();
    record->ForceState(isPersistent);
    const std::unique_ptr<TItem> read = TItemPersistence_XML::AsItem(TItemPersistence_XML::AsString(record.get()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->State(), isPersistent);
    ExpectSameFields(*record, *read);
}

void ExpectStoredRoundTrip(TItemClass itemClass)
{
    SCOPED_TRACE(itemClass->ClassName());
    std::unique_ptr<TItem> record = itemClass->Create();
    FillWithSampleValues(*record);
    record->EndUpdate();
    TKroItemAccessLock access;
    access->PutInstance(*record);
    EXPECT_NE(record->GetPrimaryKey(), 0);
    const std::unique_ptr<TItem> loaded = access->GetInstance(itemClass, record->GetPrimaryKey());
    EXPECT_EQ(loaded->State(), isPersistent);
    ExpectSameFields(*record, *loaded);
}

TStoredClassesDatabase::TStoredClassesDatabase(TScratchDatabase::TKind kind, const TItemClassList &classes,
                                               const std::function<void()> &registerClasses)
    : FDatabase(kind)
{
    registerClasses();
    const TFbConnectionParams &params = FDatabase.Params();
    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, classes);
}

TStoredClassesDatabase::~TStoredClassesDatabase()
{
    FinalizeDBAccess();
}
