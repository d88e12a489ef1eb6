/*
 * Checks how a TKroItemFilter becomes SQL and what that SQL selects. A filter collects field
 * conditions and sorts in order; FilterWhereClause and FilterOrderClause turn them into text with
 * the parameters :P_0, :P_1 and so on, asking a callback for column names, and BindFilter fills
 * those parameters on a statement. The first tests compare the text alone, and the fixture's tests
 * work on four rows in a scratch database. Text and values meet only by position, so a statement
 * must be bound from a filter of the same shape as the one that wrote its text.
 */
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroItemFilter.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace kroshare;

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Columns as the catalogue names them for a class stored as table C_32: the
// primary field is "PKEY", the field at index n is "C_32_Fn".
std::string ColumnOf(TItemClass itemClass, std::string_view fieldName)
{
    // An unknown field is refused here with the class and field in the message, and the clause
    // builders let that exception through to their caller.
    const TItemField *field = itemClass->FindField(fieldName);
    if (!field)
        throw Exception(itemClass->ClassName() + " does not have a field reference of " + std::string(fieldName));
    // Index 0 is the primary field; Stamp, at index 6, gives C_32_F6.
    return field->Index == 0 ? std::string("PKEY") : "C_32_F" + std::to_string(field->Index);
}

const TItemClass Record = &TTestRecord::StaticClass();

std::string Where(const TKroItemFilter &filter)
{
    return FilterWhereClause(filter, Record, ColumnOf);
}

} // namespace

TEST(ItemFilter, KeepsDescriptorsAndSortsInOrderOfAdding)
{
    const std::shared_ptr<TKroItemFilter> filter = NewFilter();
    filter->AddFieldDescriptor("Name", ifLike, TVariant("abc"), fjOr, true, false);
    filter->AddFieldDescriptor("Count", ifLessThan, TVariant(3));
    filter->AddSort("Stamp", false);
    ASSERT_EQ(filter->DescriptorCount(), 2);
    const TKroItemFilterDescriptor &first = filter->GetDescriptor(0);
    EXPECT_EQ(first.FieldName(), "Name");
    EXPECT_EQ(first.Method(), ifLike);
    EXPECT_EQ(first.Value(), TVariant("abc"));
    EXPECT_EQ(first.Join(), fjOr);
    EXPECT_TRUE(first.LeftBrace());
    EXPECT_FALSE(first.RightBrace());
    EXPECT_EQ(filter->GetDescriptor(1).Join(), fjNone);
    ASSERT_EQ(filter->SortCount(), 1);
    EXPECT_EQ(filter->GetSort(0).FieldName(), "Stamp");
    EXPECT_FALSE(filter->GetSort(0).Ascending());
    EXPECT_EQ(ErrorOf([&] { filter->GetDescriptor(2); }), "EListError: List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { filter->GetSort(-1); }), "EListError: List index out of bounds (-1)");
}

TEST(ItemFilter, WhereClauseAsWritten)
{
    TKroItemFilter twoValues;
    // Parameters are numbered by descriptor and not by field, so Stamp can be compared with two
    // values at once. The join stands on the left condition and links it to the next.
    twoValues.AddFieldDescriptor("Stamp", ifEquals, TVariant(1), fjOr);
    twoValues.AddFieldDescriptor("Stamp", ifEquals, TVariant(2), fjNone);
    EXPECT_EQ(Where(twoValues), " C_32_F6 = :P_0 or C_32_F6 = :P_1 ");

    // A join right after a closing parenthesis has no blank before it.
    TKroItemFilter braces;
    braces.AddFieldDescriptor("Active", ifEquals, TVariant(true), fjAnd, true, false);
    braces.AddFieldDescriptor("Count", ifEquals, TVariant(1), fjOr, false, true);
    braces.AddFieldDescriptor("Level", ifEquals, TVariant(2));
    EXPECT_EQ(Where(braces), "(C_32_F1 = :P_0 and C_32_F2 = :P_1)or C_32_F3 = :P_2 ");

    TKroItemFilter primary;
    primary.AddFieldDescriptor("testrecordid", ifGreaterThan, TVariant(7));
    EXPECT_EQ(Where(primary), " PKEY > :P_0 ");

    // ifLike is the only method that changes the column, folding it to upper case. The SQL does
    // not fold the parameter, so the bound text has to arrive in upper case and with its own
    // wildcards. The wide CAST gives the parameter room for a pattern longer than the column, and
    // ESCAPE lets a backslash mark wildcards that are meant literally.
    const struct {
        TKroItemFilterMethod Method;
        const char *Text;
    } methods[] = {
        {ifEquals, " C_32_F7 = :P_0 "},
        {ifLike, " UPPER(C_32_F7) like CAST(:P_0 AS VARCHAR(32765)) ESCAPE '\\' "},
        {ifGreaterThan, " C_32_F7 > :P_0 "},
        {ifLessThan, " C_32_F7 < :P_0 "},
        {ifNotEqual, " C_32_F7 <> :P_0 "},
        {ifGreaterThanEqual, " C_32_F7 >= :P_0 "},
        {ifLessThanEqual, " C_32_F7 <= :P_0 "},
    };
    for (const auto &m : methods) {
        TKroItemFilter filter;
        filter.AddFieldDescriptor("Name", m.Method, TVariant("x"));
        EXPECT_EQ(Where(filter), m.Text);
    }
}

TEST(ItemFilter, OrderClauseAsWritten)
{
    TKroItemFilter filter;
    // Without sorts the clause is empty, so it can be appended to a query unconditionally.
    EXPECT_EQ(FilterOrderClause(filter, Record, ColumnOf), "");
    filter.AddSort("Stamp");
    filter.AddSort("Name", false);
    filter.AddSort("TestRecordID");
    EXPECT_EQ(FilterOrderClause(filter, Record, ColumnOf), " Order By C_32_F6 asc , C_32_F7 desc , PKEY asc ");
}

TEST(ItemFilter, BadMethodJoinOrFieldFailsWhileTheClauseIsBuilt)
{
    TKroItemFilter badMethod;
    // Adding accepts the value unchecked; the error appears when Where reaches a method or join it
    // has no text for.
    badMethod.AddFieldDescriptor("Name", static_cast<TKroItemFilterMethod>(7), TVariant("x"));
    EXPECT_EQ(ErrorOf([&] { Where(badMethod); }), "Exception: Invalid evaluation method");

    TKroItemFilter badJoin;
    badJoin.AddFieldDescriptor("Name", ifEquals, TVariant("x"), static_cast<TKroItemFilterJoin>(3));
    EXPECT_EQ(ErrorOf([&] { Where(badJoin); }), "Exception: Invalid evaluation method");

    TKroItemFilter badField;
    badField.AddFieldDescriptor("Colour", ifEquals, TVariant("x"));
    EXPECT_EQ(ErrorOf([&] { Where(badField); }), "Exception: TTestRecord does not have a field reference of Colour");
    badField.AddSort("Colour");
    EXPECT_EQ(ErrorOf([&] { FilterOrderClause(badField, Record, ColumnOf); }),
              "Exception: TTestRecord does not have a field reference of Colour");
}

// A hand-made table with the column types the schema gives TTestRecord's fields.
class ItemFilterOnDatabase : public ::testing::Test {
protected:
    ItemFilterOnDatabase() : FAttachment(TFbAttachment::Attach(FDatabase.Params()))
    {
        // The table is committed in a transaction of its own before the insert that needs it is
        // prepared.
        TFbTransaction ddl(FAttachment);
        ddl.ExecuteImmediate("create table C_32 (PKEY integer not null primary key, C_32_F1 char(1), "
                             "C_32_F2 integer, C_32_F3 integer, C_32_F4 float, C_32_F5 double precision, "
                             "C_32_F6 timestamp, C_32_F7 varchar(10), C_32_F8 varchar(20))");
        ddl.Commit();
        TFbTransaction transaction(FAttachment);
        // :COUNT occurs twice, so one SetParam fills both integer columns, C_32_F2 and C_32_F3,
        // with the row's key.
        TFbStatement insert(transaction, "insert into C_32 values (:PKEY, :ACTIVE, :COUNT, :COUNT, :RATIO, :AMOUNT, "
                                         ":STAMP, :NAME, :NOTE)");
        // The rows tell wildcards from literal characters: "100 percent" would match a raw 0% and
        // "AXB \" a raw a_b. Names hold abc in several cases, and every stamp is at noon, so a
        // range from midnight to midnight takes in one row.
        const struct {
            int Key;
            const char *Active;
            double Amount;
            float Ratio;
            int Day;
            const char *Name;
            const char *Note;
        } rows[] = {
            {1, "Y", 10, 0.5F, 1, "ABC", "100% sure"},
            {2, "N", 20.5, 1.5F, 2, "xAbCx", "100 percent"},
            {3, "Y", 30, 2.5F, 3, "zzz", "a_b"},
            {4, "N", 40, 3.5F, 4, "abcdefghij", "AXB \\"},
        };
        for (const auto &row : rows) {
            insert.SetParam("PKEY", TVariant(row.Key));
            insert.SetParam("ACTIVE", TVariant(row.Active));
            insert.SetParam("COUNT", TVariant(row.Key));
            insert.SetParam("RATIO", TVariant(row.Ratio));
            insert.SetParam("AMOUNT", TVariant(row.Amount));
            insert.SetParam("STAMP", TVariant(EncodeDateTime(2024, 1, row.Day, 12, 0, 0, 0)));
            insert.SetParam("NAME", TVariant(row.Name));
            insert.SetParam("NOTE", TVariant(row.Note));
            insert.Execute(transaction);
        }
        transaction.Commit();
    }

    static std::string SelectText(const TKroItemFilter &filter)
    {
        return "select PKEY from C_32 where" + Where(filter) + FilterOrderClause(filter, Record, ColumnOf);
    }

    static std::vector<int> Keys(TFbStatement &select, TFbTransaction &transaction)
    {
        std::vector<int> keys;
        // Open runs the query and reports whether there is a first row, so an empty result skips
        // the loop.
        for (bool row = select.Open(transaction); row; row = select.Next())
            keys.push_back(static_cast<int>(select.Column("PKEY").AsInteger()));
        return keys;
    }

    // The keys of the rows the filter selects, in the order the database answers.
    std::vector<int> Select(const TKroItemFilter &filter)
    {
        // The statement is created from the filter's text before binding, because the parameters
        // have to exist to take values, and it is bound before Keys opens it.
        TFbTransaction transaction(FAttachment);
        TFbStatement select(transaction, SelectText(filter));
        BindFilter(filter, Record, select);
        return Keys(select, transaction);
    }

    static TKroItemFilter One(const char *field, TKroItemFilterMethod method, TVariant value)
    {
        TKroItemFilter filter;
        filter.AddFieldDescriptor(field, method, std::move(value));
        return filter;
    }

    // FDatabase must stay above FAttachment: members are initialised in this order, and the
    // constructor attaches with FDatabase.Params(). They are destroyed in reverse, so the
    // attachment goes before the database does.
    TScratchDatabase FDatabase;
    TFbAttachment FAttachment;
};

TEST_F(ItemFilterOnDatabase, LikeFindsTheTextAnywhereInAnyCaseAndOnlyLiterally)
{
    // ABC, xAbCx and abcdefghij contain the text. The filter has no sort, so the keys are compared
    // without regard to their order.
    EXPECT_THAT(Select(One("Name", ifLike, TVariant("abc"))), UnorderedElementsAre(1, 2, 4));
    // "%", "_" and the escape character in the searched text stand for themselves.
    EXPECT_THAT(Select(One("Note", ifLike, TVariant("0%"))), ElementsAre(1));
    EXPECT_THAT(Select(One("Note", ifLike, TVariant("a_b"))), ElementsAre(3));
    EXPECT_THAT(Select(One("Note", ifLike, TVariant("\\"))), ElementsAre(4));
    // Equality does not fold case, and no row holds exactly abc.
    EXPECT_THAT(Select(One("Name", ifEquals, TVariant("abc"))), ElementsAre());
    // The whole width of the column, so the pattern is longer than the column.
    EXPECT_THAT(Select(One("Name", ifLike, TVariant("ABCDEFGHIJ"))), ElementsAre(4));
}

TEST_F(ItemFilterOnDatabase, ValuesBindByTheKindOfTheirField)
{
    // The char(1) column holds Y and N, so true has to be bound as Y.
    EXPECT_THAT(Select(One("Active", ifEquals, TVariant(true))), UnorderedElementsAre(1, 3));
    EXPECT_THAT(Select(One("Active", ifNotEqual, TVariant(true))), UnorderedElementsAre(2, 4));
    EXPECT_THAT(Select(One("Count", ifGreaterThanEqual, TVariant(3))), UnorderedElementsAre(3, 4));
    EXPECT_THAT(Select(One("TestRecordID", ifEquals, TVariant(2))), ElementsAre(2));
    // Whole numbers compare with floating-point fields.
    EXPECT_THAT(Select(One("Amount", ifGreaterThan, TVariant(20))), UnorderedElementsAre(2, 3, 4));
    EXPECT_THAT(Select(One("Ratio", ifLessThan, TVariant(2))), UnorderedElementsAre(1, 2));
    EXPECT_THAT(Select(One("Amount", ifEquals, TVariant(20.5))), ElementsAre(2));
    // 1.5 is exact in binary, so equality on the float column is reliable.
    EXPECT_THAT(Select(One("Ratio", ifEquals, TVariant(1.5F))), ElementsAre(2));

    // (Stamp in [2 January, 3 January) and Stamp not before 1 January) or Count = 4
    TKroItemFilter range;
    range.AddFieldDescriptor("Stamp", ifGreaterThanEqual, TVariant(EncodeDate(2024, 1, 2)), fjAnd, true, false);
    range.AddFieldDescriptor("Stamp", ifLessThan, TVariant(EncodeDate(2024, 1, 3)), fjAnd);
    range.AddFieldDescriptor("Stamp", ifGreaterThanEqual, TVariant(EncodeDate(2024, 1, 1)), fjOr, false, true);
    range.AddFieldDescriptor("Count", ifEquals, TVariant(4));
    range.AddSort("Amount", false);
    // Row 2 is stamped at noon on 2 January and passes the range, and row 4 comes in through
    // Count; by falling Amount, 40 precedes 20.5.
    EXPECT_THAT(Select(range), ElementsAre(4, 2));

    TKroItemFilter ordered;
    ordered.AddFieldDescriptor("Count", ifGreaterThan, TVariant(0));
    ordered.AddSort("Active", false);
    ordered.AddSort("Name");
    // Active falling puts the Y rows 1 and 3 first, and Name orders within each group: ABC, zzz,
    // then abcdefghij, xAbCx.
    EXPECT_THAT(Select(ordered), ElementsAre(1, 3, 4, 2));
}

TEST_F(ItemFilterOnDatabase, ValueThatDoesNotSuitTheFieldFails)
{
    // BindFilter does not turn texts into numbers or 3.0 into an integer, though whole numbers
    // suit floating-point fields. The list field Parts is refused as well. Colour fails with
    // another error than in the clause builders, because BindFilter gets no column callback and
    // looks the field up itself.
    const struct {
        const char *Field;
        TVariant Value;
        const char *Error;
    } cases[] = {
        {"Active", TVariant("true"), "Exception: TTestRecord.Active is of unknown type"},
        {"Active", TVariant(1), "Exception: TTestRecord.Active is of unknown type"},
        {"Count", TVariant("3"), "Exception: TTestRecord.Count is of unknown type"},
        {"Count", TVariant(3.0), "Exception: TTestRecord.Count is of unknown type"},
        {"Amount", TVariant("20"), "Exception: TTestRecord.Amount is of unknown type"},
        {"Stamp", TVariant(true), "Exception: TTestRecord.Stamp is of unknown type"},
        {"Parts", TVariant(1), "Exception: TTestRecord.Parts is of unknown type"},
        {"Colour", TVariant(1), "EPropertyError: Colour is not a published property"},
    };
    TFbTransaction transaction(FAttachment);
    TFbStatement select(transaction, "select PKEY from C_32 where PKEY = :P_0");
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { BindFilter(One(c.Field, ifEquals, c.Value), Record, select); }), c.Error) << c.Field;
}

TEST_F(ItemFilterOnDatabase, EachBindingSetsTheValuesAnew)
{
    TKroItemFilter low = One("Count", ifLessThanEqual, TVariant(2));
    // This filter has the same field and method as low, so it fits a statement written for low and
    // changes only the value.
    TKroItemFilter lower = One("Count", ifLessThanEqual, TVariant(1));
    TFbTransaction transaction(FAttachment);
    TFbStatement first(transaction, SelectText(low));
    // Two statements with one text are bound in turn, and the first is bound three times; each run
    // must use the value bound last to its own statement.
    TFbStatement second(transaction, SelectText(low));

    BindFilter(low, Record, first);
    EXPECT_THAT(Keys(first, transaction), UnorderedElementsAre(1, 2));
    BindFilter(lower, Record, first);
    EXPECT_THAT(Keys(first, transaction), ElementsAre(1));
    BindFilter(low, Record, second);
    EXPECT_THAT(Keys(second, transaction), UnorderedElementsAre(1, 2));
    BindFilter(low, Record, first);
    EXPECT_THAT(Keys(first, transaction), UnorderedElementsAre(1, 2));
}
