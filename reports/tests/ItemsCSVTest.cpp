/*
 * Writes small record lists to CSV files in a scratch folder, reads them back, and compares the
 * exact bytes, the values and the exceptions. Two record types declared here supply the data: a
 * five-field row whose note can be refused by a rule, and a one-field text. The helpers Write and
 * Read drive TItemsCSV, which takes a list and a file name before it runs. Tests that need
 * malformed or oversized input bypass the writer and put raw text in the file. The last group of
 * tests calls the line parser directly, without files or records.
 */
#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"
#include "reports/uCSVParser.h"
#include "reports/uItemsCSV.h"
#include "testing/uTestRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace kroshare;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A record with one field of each type a CSV file holds, the text last.
#define TCsvRow_FIELDS(F) \
    F(Integer, CsvRowID)  \
    F(Single, Ratio)      \
    F(Double, Amount)     \
    F(DateTime, Stamp)    \
    F(String<4000>, Note)

// Note is last so that a record can end in an empty text, the case where a line closes with a
// comma and nothing behind it.
class TCsvRow : public TItem {
    KRO_ITEM(TCsvRow, TItem, TCsvRow_FIELDS)
};
KRO_ITEM_RULES(TCsvRow, TCsvRow_FIELDS)

class TCsvRows : public TItems {
    KRO_ITEMS(TCsvRows, TCsvRow)
};

// Refuses the note "refused".
struct TCsvRow_Rules : TCsvRow_RulesBase {
    // The exception leaves Read with its text unchanged, and ARecordItsRulesRefuseDoesNotStay
    // compares that text exactly.
    static void ValidateAndConvert_Note(TCsvRow &, std::string &value)
    {
        if (value == "refused")
            throw EItemRuleException("the note is refused");
    }
};

// A record of one text field.
#define TCsvText_FIELDS(F) F(String<40>, Text)

class TCsvText : public TItem {
    KRO_ITEM(TCsvText, TItem, TCsvText_FIELDS)
};
KRO_ITEM_RULES(TCsvText, TCsvText_FIELDS)

class TCsvTexts : public TItems {
    KRO_ITEMS(TCsvTexts, TCsvText)
};

// TCsvRow is bound to the derived rules, which brings in the note check; TCsvText takes its
// generated base rules and refuses nothing of its own.
KRO_ITEM_IMPLEMENTATION(TCsvRow, TCsvRow_Rules, "CsvRow", "CsvRowID", 1, TCsvRow_FIELDS)
KRO_ITEM_IMPLEMENTATION(TCsvText, TCsvText_RulesBase, "CsvText", "Text", 1, TCsvText_FIELDS)

namespace {

// Gives each test its own folder, made before the test body and removed after it, also when an
// assertion has ended the test early.
class ItemsCSV : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes running side by side from sharing
        // files or deleting each other's folder.
        FFolder = std::filesystem::temp_directory_path() / ("items_csv_" + std::to_string(getpid()) + "_" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    std::string Path(const std::string &name) const { return (FFolder / name).string(); }

    // Binary mode keeps carriage returns as they are on disk, so a test can check the line ends
    // byte for byte.
    std::string FileText(const std::string &name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void WriteFile(const std::string &name, const std::string &text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the caller opens the file again. An existing file of that name is replaced, which
        // lets loops reuse one name.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    std::filesystem::path FFolder;
};

// Fills the record between Add and EndUpdate, the order in which this file builds its records.
TCsvRow *AddRow(TCsvRows &rows, int id, float ratio, double amount, TDateTime stamp, std::string note)
{
    TCsvRow *row = rows.Add();
    row->SetCsvRowID(id);
    row->SetRatio(ratio);
    row->SetAmount(amount);
    row->SetStamp(stamp);
    row->SetNote(std::move(note));
    row->EndUpdate();
    return row;
}

// The list is passed by address and must outlive the TItemsCSV, which ends with this function.
// Exceptions from Write pass through to the test.
void Write(TItems &items, const std::string &path)
{
    TItemsCSV csv;
    csv.SetItems(&items);
    csv.SetFilename(path);
    csv.Write();
}

// Records are added behind those already in the list, so tests that count records start from an
// empty one or allow for what it held.
void Read(TItems &items, const std::string &path)
{
    TItemsCSV csv;
    csv.SetItems(&items);
    csv.SetFilename(path);
    csv.Read();
}

// Covers quoting, number forms and dates in one file. Singles are written with 15 significant
// digits, so 0.1F appears as 0.100000001490116 and still reads back as the same float.
TEST_F(ItemsCSV, EveryFieldTypeSurvivesARoundTrip)
{
    TCsvRows rows;
    AddRow(rows, 1, 0.1F, -1234.5678901234, EncodeDateTime(2024, 2, 3, 14, 30, 0, 0), "a, \"quoted\" text");
    AddRow(rows, -7, 3.4028235e38F, 1e-7, EncodeDate(1999, 12, 31), "ab");
    // This record's line ends in a comma. The parser drops that last empty field and yields four
    // columns, yet Read must accept the line as five.
    AddRow(rows, 2147483647, 0, 0.5, EncodeDate(2049, 1, 1), ""); // empty last text field
    AddRow(rows, 0, -2.5F, 2, EncodeDate(2024, 6, 9), "ünïcode");
    // Both kinds of line break inside the quotes must come back unchanged, so the reader has to
    // join three physical lines without normalising their ends.
    AddRow(rows, 5, 1, 1, EncodeDate(2024, 6, 9), "two\r\nlines\nand \"\"");
    Write(rows, Path("rows.csv"));

    EXPECT_EQ(FileText("rows.csv"), "CsvRowID,Ratio,Amount,Stamp,Note\r\n"
                                    "1,0.100000001490116,-1234.5678901234,03/02/24,\"a, \"\"quoted\"\" text\"\r\n"
                                    "-7,3.40282346638529E38,1E-7,31/12/99,ab\r\n"
                                    "2147483647,0,0.5,01/01/49,\r\n"
                                    "0,-2.5,2,09/06/24,ünïcode\r\n"
                                    "5,1,1,09/06/24,\"two\r\nlines\nand \"\"\"\"\"\r\n");

    TCsvRows back;
    Read(back, Path("rows.csv"));
    ASSERT_EQ(back.Count(), rows.Count());
    for (int i = 0; i < rows.Count(); ++i) {
        const TCsvRow &want = *rows.GetItem(i);
        const TCsvRow &got = *back.GetItem(i);
        EXPECT_EQ(got.GetCsvRowID(), want.GetCsvRowID());
        EXPECT_EQ(got.GetRatio(), want.GetRatio());
        EXPECT_EQ(got.GetAmount(), want.GetAmount());
        // The file holds the date alone: 14:30 on 3 February 2024 is written as 03/02/24 and
        // returns as midnight.
        EXPECT_EQ(got.GetStamp(), StartOfTheDay(want.GetStamp())) << "the time of day is not kept";
        EXPECT_EQ(got.GetNote(), want.GetNote());
    }
}

// Two-digit years split between 49 and 50: 49 becomes 2049 and 50 becomes 1950. A four-digit year
// is taken as written, and day and month may have one digit.
TEST_F(ItemsCSV, TwoDigitYearsReadFrom1950To2049)
{
    const std::pair<const char *, TDateTime> cases[] = {
        {"01/01/00", EncodeDate(2000, 1, 1)}, {"31/12/49", EncodeDate(2049, 12, 31)},
        {"01/01/50", EncodeDate(1950, 1, 1)}, {"31/12/99", EncodeDate(1999, 12, 31)},
        {"3/2/2024", EncodeDate(2024, 2, 3)}, {"29/02/1900", TDateTime()}, // no such day
    };
    for (const auto &[text, date] : cases) {
        SCOPED_TRACE(text);
        WriteFile("dates.csv", std::string("header\r\n1,1,1,") + text + ",n\r\n");
        TCsvRows rows;
        // A default TDateTime in the table marks a text that must fail. 1900 was not a leap year,
        // so 29/02/1900 is refused.
        if (date == TDateTime()) {
            EXPECT_THROW(Read(rows, Path("dates.csv")), EConvertError);
            continue;
        }
        Read(rows, Path("dates.csv"));
        ASSERT_EQ(rows.Count(), 1);
        EXPECT_EQ(rows.GetItem(0)->GetStamp(), date);
    }
}

// With one field, an unquoted empty text would leave a blank line. It is written as a pair of
// quotes instead, and the middle record survives.
TEST_F(ItemsCSV, OneFieldRecordWithAnEmptyText)
{
    TCsvTexts texts;
    for (const char *text : {"first", "", "x y"}) {
        TCsvText *record = texts.Add();
        record->SetText(text);
        record->EndUpdate();
    }
    Write(texts, Path("texts.csv"));
    EXPECT_EQ(FileText("texts.csv"), "Text\r\nfirst\r\n\"\"\r\n\"x y\"\r\n");
    TCsvTexts back;
    Read(back, Path("texts.csv"));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetItem(0)->GetText(), "first");
    EXPECT_EQ(back.GetItem(1)->GetText(), "");
    EXPECT_EQ(back.GetItem(2)->GetText(), "x y");
}

TEST_F(ItemsCSV, TextSpansAtMost256Lines)
{
    for (const int lines : {256, 257}) {
        SCOPED_TRACE(lines);
        TCsvRows rows;
        // A text of n - 1 line feeds spans n lines: 255 of them fill the limit of 256, and 256 of
        // them pass it.
        AddRow(rows, 1, 1, 1, EncodeDate(2024, 1, 1), std::string(static_cast<std::size_t>(lines - 1), '\n'));
        AddRow(rows, 2, 1, 1, EncodeDate(2024, 1, 1), "after");
        Write(rows, Path("lines.csv"));
        TCsvRows back;
        if (lines == 256) {
            Read(back, Path("lines.csv"));
            ASSERT_EQ(back.Count(), 2);
            EXPECT_EQ(back.GetItem(0)->GetNote(), rows.GetItem(0)->GetNote());
        } else {
            EXPECT_THROW(Read(back, Path("lines.csv")), EQuoteEnd);
            // The over-long record is the first one, so nothing was added before the error, and
            // the record behind it is not reached.
            EXPECT_EQ(back.Count(), 0);
        }
    }
}

TEST_F(ItemsCSV, ARecordGoesOnToItsNextLineOnlyWithin256KiB)
{
    const std::string start = "1,1,1,01/01/24,\"";
    for (const std::size_t size : {std::size_t{256 * 1024}, std::size_t{256 * 1024 + 1}}) {
        // The opening text takes 16 bytes and the carriage return 1, so a first line of 262144
        // bytes needs 262127 times x. One byte more and the reader does not fetch the next line,
        // which leaves the quote open.
        SCOPED_TRACE(size);
        // The record's first line, its carriage return included, is `size` bytes.
        WriteFile("long.csv", "header\r\n" + start + std::string(size - start.size() - 1, 'x') + "\r\nend\"\r\n");
        TCsvRows back;
        if (size == 256 * 1024) {
            Read(back, Path("long.csv"));
            EXPECT_EQ(back.Count(), 1);
        } else {
            EXPECT_THROW(Read(back, Path("long.csv")), EQuoteEnd);
        }
    }
}

// A failed read is not rolled back: what the list held and the two good lines stay, while the bad
// line leaves no record and the good line after it is not read.
TEST_F(ItemsCSV, ReadAppendsAndKeepsTheRecordsBeforeABadLine)
{
    struct TCase {
        const char *Line;
        const char *Message;
    };
    // A line may lack its last value only if the comma before it is there. "3,1,1,01/01/24" has no
    // such comma and fails with 4 columns; "3,1,1," has one, but 3 columns are still two short.
    const TCase cases[] = {
        {"3,1,1,01/01/24,c,extra",
         "File {path}, Line \"3,1,1,01/01/24,c,extra\" - CSV column count 6 does not equal Item class \"TCsvRow\" "
         "property count 5."},
        {"3,1,1,01/01/24", "CSV column count 4 does not equal"}, // one short without a trailing empty field
        {"3,1,1,", "CSV column count 3 does not equal"},          // two short
        {"x,1,1,01/01/24,c", "'x' is not a valid integer value"},
        {"3,1,1,31/02/24,c", "'31/02/24' is not a valid date"},
        {"3,1,1,2024-01-01,c", "'2024-01-01' is not a valid date"},
        {"3,one,1,01/01/24,c", "one"},
        {"3,1,1,01/01/24,\"open", "Error parsing CSV string"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        WriteFile("bad.csv", std::string("header\r\n1,1,1,01/01/24,a\r\n2,2,2,02/01/24,b\r\n") + c.Line +
                                 "\r\n4,4,4,04/01/24,d\r\n");
        TCsvRows rows;
        AddRow(rows, 9, 9, 9, EncodeDate(2020, 1, 1), "held before");
        // Uses TItemsCSV directly instead of the Read helper, because its file name is checked
        // after the failure.
        TItemsCSV csv;
        csv.SetItems(&rows);
        csv.SetFilename(Path("bad.csv"));
        // Stays empty if nothing is thrown, and then the message check below fails.
        std::string message;
        try {
            csv.Read();
        } catch (const std::exception &e) {
            message = e.what();
        }
        std::string expected = c.Message;
        // The folder differs from run to run, so the real path replaces the six characters of the
        // placeholder here.
        if (const auto at = expected.find("{path}"); at != std::string::npos)
            expected.replace(at, 6, Path("bad.csv"));
        EXPECT_THAT(message, HasSubstr(expected));
        EXPECT_EQ(csv.Filename(), "") << "emptied also after a failure";
        ASSERT_EQ(rows.Count(), 3);
        EXPECT_EQ(rows.GetItem(0)->GetNote(), "held before");
        EXPECT_EQ(rows.GetItem(2)->GetCsvRowID(), 2);
    }
}

// The refused record has been started by the time its note is set, so Read has to take it out
// again before the exception leaves.
TEST_F(ItemsCSV, ARecordItsRulesRefuseDoesNotStay)
{
    WriteFile("rows.csv", "header\r\n1,1,1,01/01/24,kept\r\n2,1,1,01/01/24,refused\r\n3,1,1,01/01/24,later\r\n");
    TCsvRows rows;
    try {
        Read(rows, Path("rows.csv"));
        // FAIL returns from the test instead of throwing, so the handler below cannot hide it.
        FAIL() << "the refused note was read";
    } catch (const EItemRuleException &e) {
        EXPECT_STREQ(e.what(), "the note is refused");
    }
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.GetItem(0)->GetNote(), "kept");
}

// The header is written from the field names before a value is looked at, so it remains in the
// file when the boolean field Active stops the write.
TEST_F(ItemsCSV, UnsupportedFieldTypeFailsAfterTheHeader)
{
    TTestRecords records;
    TTestRecord *record = records.Add();
    record->EndUpdate();
    try {
        Write(records, Path("records.csv"));
        FAIL() << "a boolean field was written";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Fieldtype not supported");
    }
    EXPECT_EQ(FileText("records.csv"), "TestRecordID,Active,Count,Level,Ratio,Amount,Stamp,Name,Note,Parts,Main\r\n");

    WriteFile("records.csv", "TestRecordID,Active,Count,Level,Ratio,Amount,Stamp,Name,Note,Parts,Main\r\n"
                             "1,True,1,1,1,1,01/01/24,n,n,,\r\n");
    TTestRecords back;
    EXPECT_THROW(Read(back, Path("records.csv")), Exception);
    // The number before the boolean can be read, but the half-filled record must not remain in the
    // list.
    EXPECT_EQ(back.Count(), 0);
}

// The default name is the class name, its leading T included, plus .csv. It is relative, so the
// test moves into its own folder for the write.
TEST_F(ItemsCSV, FileNameFollowsTheRecordClassWhenUnset)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(FFolder);
    TCsvTexts texts;
    TItemsCSV csv;
    csv.SetItems(&texts);
    csv.Write();
    // Restored before the check and before TearDown, which removes the folder the process was
    // standing in.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(FFolder / "TCsvText.csv"));
}

TEST_F(ItemsCSV, MissingListOrFile)
{
    TItemsCSV csv;
    EXPECT_THROW(csv.Write(), EAssertionFailed);
    TCsvRows rows;
    csv.SetItems(&rows);
    csv.SetFilename(Path("absent.csv"));
    EXPECT_THROW(csv.Read(), EInOutError);
    EXPECT_EQ(csv.Filename(), "");
    // The failed Read emptied the file name, so it has to be set again. Write does not create
    // missing folders, hence the same exception type.
    csv.SetFilename(Path("no/such/folder.csv"));
    EXPECT_THROW(csv.Write(), EInOutError);
}

// One empty field at the end of a line is dropped, whether it comes from a comma or from a pair of
// quotes: "," holds two empty fields and yields one. Spaces are kept, and a quote inside an
// unquoted field is plain text.
TEST(CSVParser, ExtractFields)
{
    struct TCase {
        const char *Line;
        std::vector<std::string> Fields;
    };
    const TCase cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"", {}},
        {",", {""}},
        {" a , b ", {" a ", " b "}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
        {"a,\"\"", {"a"}},
        {"\"\",b", {"", "b"}},
        {"ab\"c,d", {"ab\"c", "d"}},
        {"\"a\"b\",c", {"ab", "c"}},
        {"\"first\",\"second\",", {"first", "second"}},
    };
    for (const TCase &c : cases) {
        // The old entry shows that the call replaces the contents of the vector instead of adding
        // to them.
        std::vector<std::string> fields{"left over"};
        ExtractCSVFields(c.Line, fields);
        EXPECT_EQ(fields, c.Fields) << c.Line;
    }
}

// In the third line the two quotes after the letter form one escaped quote, so the field is still
// open when the line ends.
TEST(CSVParser, MalformedLines)
{
    std::vector<std::string> fields;
    for (const char *line : {"\"open", "a,\"open, still", "\"a\"\""}) {
        try {
            ExtractCSVFields(line, fields);
            ADD_FAILURE() << line << " was accepted";
        } catch (const EQuoteEnd &e) {
            EXPECT_STREQ(e.what(), "Error parsing CSV string");
        }
    }
}

// Every field is quoted and followed by a comma, the last one too, and a carriage return with line
// feed becomes a single line feed.
TEST(CSVParser, StringArrayToCSV)
{
    EXPECT_EQ(StringArrayToCSV({"plain", "a \"quote"}), "\"plain\",\"a \"\"quote\",");
    EXPECT_EQ(StringArrayToCSV({}), "");
    EXPECT_EQ(StringArrayToCSV({"", "line\r\nbreak"}), "\"\",\"line\nbreak\",");
    std::vector<std::string> fields;
    // The comma after the last field would open a fourth, empty one; the parser drops it, and
    // three fields come back.
    ExtractCSVFields(StringArrayToCSV({"x,y", "q\"", "last"}), fields);
    EXPECT_THAT(fields, ElementsAre("x,y", "q\"", "last"));
}

} // namespace
