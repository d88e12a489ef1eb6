/*
 * Checks the column and cell records of report tables through their lists: registration, change
 * tracking, text limits and initial values. Two templated helpers run the same checks for both
 * record classes; each takes the list type as its template argument and the class information as a
 * parameter. Change tracking starts from a settled record, because only from the persistent state
 * can a write that changes nothing be told from one that modifies. The limits and initial values
 * are read from records straight after Add().
 */
#include "client/foundation/uClientClasses.h"
#include "client/reporting/uReportTableColumn.h"
#include "client/reporting/uReportTableData.h"

#include "KroShare/uItem.h"
#include "KroShare/uKroVariant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// A record of a list as the builders hold it: created, then settled.
template <class TList>
auto &SettledRecord(TList &list)
{
    auto *record = list.Add();
    record->EndUpdate();
    // The starting point for the change checks: from isPersistent a real change shows as
    // isPersistentModified. The callers keep the list beside the returned reference for as long as
    // they use the record.
    record->ForceState(isPersistent);
    return *record;
}

template <class TList>
void ExpectRegisteredUnder(const char *tag, const char *primary, const TItemClassInfo &itemClass)
{
    // Runs once for each record class, so twice in one process; registering again must not raise a
    // problem for the tag.
    RegisterClientClasses();
    // Only problems that mention this tag count, so trouble with another class does not fail the
    // check.
    for (const std::string &problem : ItemRegistrationProblems())
        EXPECT_EQ(problem.find(tag), std::string::npos) << problem;
    // Compares addresses: the lookup must give the very object StaticClass() returns, not an equal
    // one.
    EXPECT_EQ(ItemClassByTagName(tag), &itemClass);
    EXPECT_EQ(itemClass.PrimaryField(), primary);
    EXPECT_EQ(itemClass.ObjectVersion(), 1);
    TList list;
    EXPECT_EQ(SettledRecord(list).GetDisplayName(), tag);
}

// Other has to differ from what a new record holds, or no change would be seen, and has to fit the
// field's limit, since it is compared after being stored. For "Enabled", which starts as false, it
// is true.
struct TFieldCase {
    const char *Field;
    TVariant Other;
};

// The fields in their declared order; the same value again raises no
// change, another one is reported under the field's name.
template <class TList>
void ExpectChangesOnlyOnNewValues(const TItemClassInfo &itemClass, const std::vector<TFieldCase> &cases)
{
    const auto &fields = itemClass.Fields();
    // Stops the helper before fields[i] could run past the end. A field added to a record class
    // needs a row at the same position in its table.
    ASSERT_EQ(fields.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TFieldCase &c = cases[i];
        EXPECT_EQ(fields[i].Name, c.Field);
        // A new record for each field, so the state and the last modified name cannot stem from
        // the field before.
        TList list;
        TItem &record = SettledRecord(list);
        record.SetFieldByName(c.Field, record.GetFieldByName(c.Field));
        EXPECT_FALSE(record.IsModified(c.Field)) << c.Field;
        EXPECT_EQ(record.State(), isPersistent) << c.Field;
        record.SetFieldByName(c.Field, c.Other);
        EXPECT_TRUE(record.IsModified(c.Field)) << c.Field;
        EXPECT_EQ(record.LastModifiedFieldName(), c.Field);
        EXPECT_EQ(record.State(), isPersistentModified) << c.Field;
        // Comparing as text lets one line serve numbers, flags and strings.
        EXPECT_EQ(record.GetFieldByName(c.Field).AsString(), c.Other.AsString()) << c.Field;
        // Back to the starting point with the new value in place: writing that value once more
        // must leave no modified mark, just as writing the initial value did.
        record.ForceState(isPersistent);
        record.SetFieldByName(c.Field, c.Other);
        EXPECT_FALSE(record.IsModified(c.Field)) << c.Field;
    }
}

} // namespace

TEST(ReportTableRecords, AreRegisteredUnderTheirTagsAndNamedByThem)
{
    ExpectRegisteredUnder<TReportTableColumns>("ReportTableColumn", "ReportTableColumnID",
                                               TReportTableColumn::StaticClass());
    ExpectRegisteredUnder<TReportTableDatas>("ReportTableData", "ReportTableDataID", TReportTableData::StaticClass());
}

TEST(ReportTableRecords, OnlyAChangedValueIsReported)
{
    ExpectChangesOnlyOnNewValues<TReportTableColumns>(
        TReportTableColumn::StaticClass(),
        {{"ReportTableColumnID", TVariant(std::int64_t{4})},
         {"ColumnIndex", TVariant(std::int64_t{2})},
         {"Header1", TVariant(std::string("Block"))},
         {"Header2", TVariant(std::string("Value"))},
         {"Header3", TVariant(std::string("Critical Limit"))},
         {"Width", TVariant(std::int64_t{130})},
         {"Enabled", TVariant(true)},
         {"Field", TVariant(std::string("7"))},
         {"ColumnType", TVariant(std::int64_t{3})},
         {"Alignment", TVariant(std::int64_t{2})}});
    // Value and SubValue are texts, not numbers, so "13.52" and the double space in "12.00 -
    // 14.40" must come back character for character.
    ExpectChangesOnlyOnNewValues<TReportTableDatas>(TReportTableData::StaticClass(),
                                                    {{"ReportTableDataID", TVariant(std::int64_t{9})},
                                                     {"ColumnName", TVariant(std::string("Block"))},
                                                     {"RowNumber", TVariant(std::int64_t{3})},
                                                     {"Value", TVariant(std::string("13.52"))},
                                                     {"Highlight", TVariant(true)},
                                                     {"HighlightColor", TVariant(std::int64_t{3886057})},
                                                     {"SubValue", TVariant(std::string("12.00 -  14.40"))}});
}

TEST(ReportTableRecords, LongTextsAreCutToTheirLimits)
{
    // Each length lies above the limit it tests: 40 is cut to 32 and 80 to 64. Forty characters
    // would fit a 64-character field whole and show nothing.
    const std::string forty(40, 'h');
    const std::string eighty(80, 'v');
    TReportTableColumns columns;
    TReportTableColumn &column = *columns.Add();
    column.SetHeader1(forty);
    column.SetHeader2(forty);
    column.SetHeader3(forty);
    column.SetField(forty);
    for (const std::string &text : {column.GetHeader1(), column.GetHeader2(), column.GetHeader3(), column.GetField()})
        EXPECT_EQ(text, forty.substr(0, 32));

    TReportTableDatas cells;
    TReportTableData &cell = *cells.Add();
    cell.SetColumnName(forty);
    cell.SetValue(eighty);
    cell.SetSubValue(eighty);
    EXPECT_EQ(cell.GetColumnName(), forty.substr(0, 32));
    EXPECT_EQ(cell.GetValue(), eighty.substr(0, 64));
    EXPECT_EQ(cell.GetSubValue(), eighty.substr(0, 64));
}

TEST(ReportTableRecords, NewRecordsHoldZerosEmptyTextsAndFalse)
{
    TReportTableDatas cells;
    const TReportTableData &cell = *cells.Add();
    EXPECT_EQ(cell.GetReportTableDataID(), 0);
    EXPECT_EQ(cell.GetRowNumber(), 0);
    EXPECT_FALSE(cell.GetHighlight());
    EXPECT_EQ(cell.GetHighlightColor(), 0);
    EXPECT_EQ(cell.GetColumnName(), "");
    EXPECT_EQ(cell.GetValue(), "");
    EXPECT_EQ(cell.GetSubValue(), "");

    TReportTableColumns columns;
    const TReportTableColumn &column = *columns.Add();
    EXPECT_EQ(column.GetColumnIndex(), 0);
    EXPECT_EQ(column.GetWidth(), 0);
    EXPECT_FALSE(column.GetEnabled());
    EXPECT_EQ(column.GetColumnType(), 0);
    EXPECT_EQ(column.GetAlignment(), 0);
    // The joined text is empty only if all four parts are, so one check covers them.
    EXPECT_EQ(column.GetHeader1() + column.GetHeader2() + column.GetHeader3() + column.GetField(), "");
}
