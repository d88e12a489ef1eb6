/*
 * Checks the XML form of records: writing one record or a list to text, reading it back, and
 * refusing text that departs from the form. Each value stands on its own CRLF-ended line in field
 * order, with sub-records and lists nested inside. The reader creates records by the class name in
 * their tag and leaves them with the written state and no open update bracket. Tests build records
 * with Fill, Part and AddPart, finish them with Close, and compare either exact text or the record
 * read back. Classes must be registered before a read, which the fixture does.
 */
#include "KroShare/uItemPersistence.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

using namespace kroshare;

namespace {

// A record whose constructor gives it a sub-record, with two lists.
#define TXmlHolder_FIELDS(F)      \
    F(Integer, XmlHolderID)       \
    F(String<>, Title)            \
    F(Item<TTestPart>, Main)      \
    F(List<TTestParts>, Empty)    \
    F(List<TTestParts>, Parts)

// One field list macro feeds the class, its rules and its implementation, so a field is added in
// one place; its order there is also the order of the lines in the document.
class TXmlHolder : public TItem {
    KRO_ITEM(TXmlHolder, TItem, TXmlHolder_FIELDS)
};
KRO_ITEM_RULES(TXmlHolder, TXmlHolder_FIELDS)

struct TXmlHolder_Rules : TXmlHolder_RulesBase {
    // Gives a new holder its Main, so a read that brings no sub-record can be told from one that
    // does. EndUpdate closes the bracket that a created record starts in, and the move hands the
    // part to the holder.
    static void InitializeInstance(TXmlHolder &holder)
    {
        auto part = TTestPart::Create();
        part->SetName("default");
        part->EndUpdate();
        holder.SetMain(std::move(part));
    }
};

class TXmlHolders : public TItems {
    KRO_ITEMS(TXmlHolders, TXmlHolder)
};

// The holder's tag carries this 2 as its VERSION, and the reader refuses a version that does not
// match the class.
KRO_ITEM_IMPLEMENTATION(TXmlHolder, TXmlHolder_Rules, "XmlHolder", "XmlHolderID", 2, TXmlHolder_FIELDS)

template <typename TRecord>
TRecord *Close(TRecord *record, TItemState state)
{
    // The state is forced last, since the setters and the closing of the bracket may change it.
    // The pointer is returned so that calls can be chained.
    record->EndUpdate();
    record->ForceState(state);
    return record;
}

void AddPart(TTestParts &parts, int id, const std::string &name, double weight, TItemState state)
{
    TTestPart *part = parts.Add();
    part->SetTestPartID(id);
    part->SetName(name);
    part->SetWeight(weight);
    Close(part, state);
}

std::unique_ptr<TTestPart> Part(int id, const std::string &name, double weight, TItemState state)
{
    auto part = TTestPart::Create();
    part->SetTestPartID(id);
    part->SetName(name);
    part->SetWeight(weight);
    Close(part.get(), state);
    return part;
}

// Every kind of field filled.
void Fill(TTestRecord &record, int id, TDateTime stamp)
{
    // The keys of the parts come from the record's own: 42 gives 421 and 422 in the list and 423
    // for Main, so they do not clash.
    record.SetTestRecordID(id);
    record.SetActive(true);
    record.SetCount(65535);
    record.SetLevel(255);
    // 0.1 has no exact single, which makes the written digits show the widening to double.
    record.SetRatio(0.1F);
    record.SetAmount(-1234.5678);
    record.SetStamp(stamp);
    record.SetName("Name" + std::to_string(id));
    // The text contains the very mark that closes a value, a quote followed by a slash and a
    // bracket, so a reader that stopped at its first occurrence would cut the note short.
    record.SetNote("first\r\nsecond \"quoted\" <tag> \"/> & last");
    AddPart(record.GetParts(), id * 10 + 1, "p1", 1.5, isPersistent);
    AddPart(record.GetParts(), id * 10 + 2, "p2", 0, isCreated);
    record.SetMain(Part(id * 10 + 3, "main", 2.25, isKeyOnly));
}

class ItemPersistence : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reader finds classes by the name in the document, so an unregistered one would be
        // refused as not a valid item class. This runs before each test and so may repeat within
        // one process.
        RegisterTestRecordClasses();
        TXmlHolders::Register();
    }
};

TEST_F(ItemPersistence, WritesTheExactDocument)
{
    auto holder = TXmlHolder::Create();
    holder->SetXmlHolderID(-7);
    holder->SetTitle("Box");
    holder->SetMain(Part(1, "main", 2.5, isPersistent));
    AddPart(holder->GetParts(), 2, "a", 0.1, isCreated);
    AddPart(holder->GetParts(), 3, "b", -1E20, isPersistentModified);
    Close(holder.get(), isPersistent);

    // States are written as numbers: here 0 for isCreated, 1 for isPersistent and 2 for
    // isPersistentModified. Every level indents by two blanks, Main and the lists wrap their
    // records in a pair of lines of their own, and the blank before the closing bracket of a COUNT
    // line belongs to the form, as the reader refuses the line without it.
    const std::string document = "<MAIN>\r\n"
                                 "  <TXmlHolder VERSION=\"2\" STATE=\"1\">\r\n"
                                 "    <XmlHolderID VALUE=\"-7\"/>\r\n"
                                 "    <Title VALUE=\"Box\"/>\r\n"
                                 "    <Main>\r\n"
                                 "      <TTestPart VERSION=\"1\" STATE=\"1\">\r\n"
                                 "        <TestPartID VALUE=\"1\"/>\r\n"
                                 "        <Name VALUE=\"main\"/>\r\n"
                                 "        <Weight VALUE=\"2.5\"/>\r\n"
                                 "      </TTestPart>\r\n"
                                 "    </Main>\r\n"
                                 "    <Empty COUNT=\"0\" >\r\n"
                                 "    </Empty>\r\n"
                                 "    <Parts COUNT=\"2\" >\r\n"
                                 "      <TTestPart VERSION=\"1\" STATE=\"0\">\r\n"
                                 "        <TestPartID VALUE=\"2\"/>\r\n"
                                 "        <Name VALUE=\"a\"/>\r\n"
                                 "        <Weight VALUE=\"0.1\"/>\r\n"
                                 "      </TTestPart>\r\n"
                                 "      <TTestPart VERSION=\"1\" STATE=\"2\">\r\n"
                                 "        <TestPartID VALUE=\"3\"/>\r\n"
                                 "        <Name VALUE=\"b\"/>\r\n"
                                 "        <Weight VALUE=\"-1E20\"/>\r\n"
                                 "      </TTestPart>\r\n"
                                 "    </Parts>\r\n"
                                 "  </TXmlHolder>\r\n"
                                 "</MAIN>\r\n";
    EXPECT_EQ(TItemPersistence_XML::AsString(holder.get()), document);

    std::string list;
    // A list written alone has MAINITEMS as its root, which carries the COUNT itself, so the
    // records sit one level deep.
    TItemPersistence_XML::AsStringStream(holder->GetParts(), list);
    EXPECT_EQ(list, "<MAINITEMS COUNT=\"2\" >\r\n"
                    "  <TTestPart VERSION=\"1\" STATE=\"0\">\r\n"
                    "    <TestPartID VALUE=\"2\"/>\r\n"
                    "    <Name VALUE=\"a\"/>\r\n"
                    "    <Weight VALUE=\"0.1\"/>\r\n"
                    "  </TTestPart>\r\n"
                    "  <TTestPart VERSION=\"1\" STATE=\"2\">\r\n"
                    "    <TestPartID VALUE=\"3\"/>\r\n"
                    "    <Name VALUE=\"b\"/>\r\n"
                    "    <Weight VALUE=\"-1E20\"/>\r\n"
                    "  </TTestPart>\r\n"
                    "</MAINITEMS>\r\n");

    // A null record is written as a document of its own and reads back as null, not as an error.
    const std::string nil = "<MAIN>\r\n  <NIL />\r\n</MAIN>\r\n";
    EXPECT_EQ(TItemPersistence_XML::AsString(nullptr), nil);
    EXPECT_EQ(TItemPersistence_XML::AsItem(nil), nullptr);

    // The hand-written document reads back into the same record.
    std::unique_ptr<TItem> read = TItemPersistence_XML::AsItem(document);
    ASSERT_NE(dynamic_cast<TXmlHolder *>(read.get()), nullptr);
    const auto &copy = static_cast<const TXmlHolder &>(*read);
    EXPECT_EQ(copy.GetXmlHolderID(), -7);
    EXPECT_EQ(copy.GetMain()->GetName(), "main");
    EXPECT_EQ(copy.GetMain()->State(), isPersistent);
    EXPECT_EQ(copy.GetEmpty().Count(), 0);
    ASSERT_EQ(copy.GetParts().Count(), 2);
    EXPECT_EQ(copy.GetParts().GetItem(1)->GetWeight(), -1E20);
    EXPECT_EQ(copy.GetParts().GetItem(1)->State(), isPersistentModified);
    // Writing the read record again must give the same bytes, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(TItemPersistence_XML::AsString(read.get()), document);
}

// Values at the edges of the number and date forms read back equal; a
// date-time outside the four-digit years is refused before anything is
// written.
TEST_F(ItemPersistence, EdgeValuesReadBackEqualOrTheWriterRefusesThem)
{
    const auto written = [](const std::function<void(TTestRecord &)> &set) {
        auto record = TTestRecord::Create();
        set(*record);
        Close(record.get(), isPersistent);
        return TItemPersistence_XML::AsString(record.get());
    };
    // The cast needs no check because the texts given to it come from the lambda above, which
    // writes only TTestRecord documents. release passes ownership to the new pointer.
    const auto read = [](const std::string &text) {
        std::unique_ptr<TItem> item = TItemPersistence_XML::AsItem(text);
        return std::unique_ptr<TTestRecord>(static_cast<TTestRecord *>(item.release()));
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The comparison is exact, so the text needs enough digits: 0.1 + 0.2 differs from 0.3 only in
    // the seventeenth.
    for (const double amount : {DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, 1.0 / 3, 0.1 + 0.2, 1e15, infinity, -infinity})
        EXPECT_EQ(read(written([&](auto &r) { r.SetAmount(amount); }))->GetAmount(), amount) << amount;
    // NaN is unequal to itself and needs a check of its own.
    EXPECT_TRUE(std::isnan(read(written([](auto &r) { r.SetAmount(std::nan("")); }))->GetAmount()));
    // Singles keep their 15 digits: the largest one rounds past its limit
    // there, and still reads back as itself.
    EXPECT_NE(written([](auto &r) { r.SetRatio(FLT_MAX); }).find("<Ratio VALUE=\"3.40282346638529E38\"/>"),
              std::string::npos);
    for (const float ratio : {FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, 0.1F, 1.0F / 3})
        EXPECT_EQ(read(written([&](auto &r) { r.SetRatio(ratio); }))->GetRatio(), ratio) << ratio;
    // The first and the last millisecond of the years 1 to 9999 are still accepted.
    for (const TDateTime stamp : {EncodeDateTime(1, 1, 1, 0, 0, 0, 0), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                                  EncodeDateTime(1850, 6, 1, 13, 14, 15, 16)})
        EXPECT_EQ(read(written([&](auto &r) { r.SetStamp(stamp); }))->GetStamp(), stamp) << stamp.Value;
    // Blanks and tabs must survive, even in a value made of nothing else, so the reader may not
    // trim.
    for (const char *name : {" ", "   ", "\t", "  a  "})
        EXPECT_EQ(read(written([&](auto &r) { r.SetName(name); }))->GetName(), name) << "'" << name << "'";

    // Besides NaN, infinity and a huge number, the day after the last date and the day before the
    // first are tried. The error names the field and comes from AsString itself, so the caller
    // gets no text at all.
    for (const double stamp : {std::nan(""), infinity, 1e300, EncodeDate(9999, 12, 31).Value + 1,
                               EncodeDate(1, 1, 1).Value - 1, 23243104.0}) {
        auto record = TTestRecord::Create();
        record->SetStamp(TDateTime(stamp));
        Close(record.get(), isPersistent);
        EXPECT_EQ(ErrorOf([&] { TItemPersistence_XML::AsString(record.get()); }),
                  "EConvertError: Stamp: date-time out of range to write")
            << stamp;
    }
}

TEST_F(ItemPersistence, RecordRoundTripKeepsEveryValueAndState)
{
    auto record = TTestRecord::Create();
    Fill(*record, 42, EncodeDateTime(2024, 2, 29, 23, 59, 59, 123));
    Close(record.get(), isPersistent);

    const std::string text = TItemPersistence_XML::AsString(record.get());
    // The stamp is year, month, day, hour, minute, second and milliseconds without separators:
    // 23:59:59.123 on 29 February 2024 becomes 20240229235959123. The single 0.1 is widened to
    // double and written with 15 digits. A line break becomes || to keep the value on one line,
    // while quotes and angle brackets stand unescaped.
    for (const char *line : {"<Active VALUE=\"Y\"/>", "<Ratio VALUE=\"0.100000001490116\"/>",
                             "<Amount VALUE=\"-1234.5678\"/>", "<Stamp VALUE=\"20240229235959123\"/>",
                             "<Note VALUE=\"first||second \"quoted\" <tag> \"/> & last\"/>"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    TTestRecords list;
    // This form of AsItem adds the record to the given list and returns a plain pointer to it, so
    // the caller has nothing to free.
    TItem *item = TItemPersistence_XML::AsItem(text, list);
    ASSERT_NE(item, nullptr);
    // A count of 0 means that the reader has closed the bracket the record was created in.
    EXPECT_EQ(item->UpdateCount(), 0);
    EXPECT_EQ(list.GetItemByPrimaryKey(42), item) << "entered in the list's indexes";
    const auto &read = static_cast<const TTestRecord &>(*item);
    EXPECT_EQ(read.ItemClass(), &TTestRecord::StaticClass());
    EXPECT_EQ(read.State(), isPersistent);
    EXPECT_EQ(read.ModifiedFlags(), std::string(11, 'N')) << "the state is forced back after the setters";
    EXPECT_TRUE(read.GetActive());
    EXPECT_EQ(read.GetCount(), 65535);
    EXPECT_EQ(read.GetLevel(), 255);
    EXPECT_EQ(read.GetRatio(), 0.1F);
    EXPECT_EQ(read.GetAmount(), -1234.5678);
    EXPECT_EQ(read.GetStamp(), record->GetStamp());
    EXPECT_EQ(read.GetName(), "Name42");
    EXPECT_EQ(read.GetNote(), record->GetNote());
    ASSERT_EQ(read.GetParts().Count(), 2);
    EXPECT_EQ(read.GetParts().GetItem(0)->State(), isPersistent);
    EXPECT_EQ(read.GetParts().GetItem(1)->State(), isCreated);
    EXPECT_EQ(read.GetParts().GetItemByPrimaryKey(422), read.GetParts().GetItem(1));
    ASSERT_NE(read.GetMain(), nullptr);
    EXPECT_EQ(read.GetMain()->State(), isKeyOnly);
    EXPECT_EQ(read.GetMain()->GetWeight(), 2.25);
    EXPECT_EQ(TItemPersistence_XML::AsString(item), text);
}

TEST_F(ItemPersistence, ListRoundTripKeepsClassesAndAppends)
{
    TTestRecords source;
    Fill(*source.Add(), 1, EncodeDateTime(2023, 1, 2, 3, 4, 5, 0));
    Close(source.GetItem(0), isCreated);
    // A list of TTestRecord can hold a derived record; the tag names its real class, and the
    // reader has to create that class again.
    auto *derived = static_cast<TTestDerived *>(source.Add(&TTestDerived::StaticClass()));
    derived->SetTestRecordID(-5);
    derived->SetExtra(77);
    derived->SetCode("AB");
    // A || already in the text cannot be told from a written line break, so it comes back as one.
    // Writing that again gives ||, which is why the texts still agree at the end.
    derived->SetNote("a||b");
    Close(derived, isUnknown);

    std::string text;
    TItemPersistence_XML::AsStringStream(source, text);
    EXPECT_NE(text.find("<Stamp VALUE=\"20230102030405000\"/>"), std::string::npos);
    EXPECT_NE(text.find("<TTestDerived VERSION=\"3\" STATE=\"4\">"), std::string::npos);

    TTestRecords target;
    Close(target.Add(), isPersistent)->SetTestRecordID(100);
    TItemPersistence_XML::AsItems(text, target);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.GetItem(0)->GetTestRecordID(), 100) << "appended after what the list held";
    EXPECT_EQ(target.GetItem(1)->State(), isCreated);
    EXPECT_EQ(target.GetItem(1)->GetParts().Count(), 2);
    auto *read = dynamic_cast<TTestDerived *>(target.GetItem(2));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->State(), isUnknown);
    EXPECT_EQ(read->UpdateCount(), 0);
    EXPECT_EQ(read->GetExtra(), 77);
    EXPECT_EQ(read->GetCode(), "AB");
    EXPECT_EQ(read->GetNote(), "a\r\nb") << "every || reads as a line break";
    EXPECT_EQ(target.GetItemByPrimaryKey(-5), read);

    // A second read into an empty list is needed because target also holds record 100, which the
    // source text lacks.
    TTestRecords fresh;
    TItemPersistence_XML::AsItems(text, fresh);
    std::string again;
    TItemPersistence_XML::AsStringStream(fresh, again);
    EXPECT_EQ(again, text);
}

TEST_F(ItemPersistence, MissingSubRecordKeepsTheDefaultAndAGivenOneIsCopiedIn)
{
    const auto document = [](const std::string &main) {
        return "<MAIN>\r\n"
               "  <TXmlHolder VERSION=\"2\" STATE=\"0\">\r\n"
               "    <XmlHolderID VALUE=\"1\"/>\r\n"
               "    <Title VALUE=\"\"/>\r\n"
               "    <Main>\r\n" +
               main +
               "    </Main>\r\n"
               "    <Empty COUNT=\"0\" >\r\n"
               "    </Empty>\r\n"
               "    <Parts COUNT=\"0\" >\r\n"
               "    </Parts>\r\n"
               "  </TXmlHolder>\r\n"
               "</MAIN>\r\n";
    };
    std::unique_ptr<TItem> nil = TItemPersistence_XML::AsItem(document("      <NIL />\r\n"));
    // NIL inside Main leaves the sub-record that the holder was created with, whereas NIL at the
    // root gives a null record.
    EXPECT_EQ(static_cast<TXmlHolder &>(*nil).GetMain()->GetName(), "default");

    // The setter copies the read record into the present one and frees it.
    std::unique_ptr<TItem> given = TItemPersistence_XML::AsItem(document("      <TTestPart VERSION=\"1\" STATE=\"3\">\r\n"
                                                                          "        <TestPartID VALUE=\"9\"/>\r\n"
                                                                          "        <Name VALUE=\"given\"/>\r\n"
                                                                          "        <Weight VALUE=\"0\"/>\r\n"
                                                                          "      </TTestPart>\r\n"));
    const TTestPart *main = static_cast<TXmlHolder &>(*given).GetMain();
    EXPECT_EQ(main->GetName(), "given");
    EXPECT_EQ(main->State(), isKeyOnly);
    EXPECT_EQ(main->UpdateCount(), 0);
}

TEST_F(ItemPersistence, FailedReadLeavesTheRecordsReadSoFar)
{
    TTestParts parts;
    AddPart(parts, 1, "one", 1, isPersistent);
    AddPart(parts, 2, "two", 2, isPersistent);
    std::string text;
    TItemPersistence_XML::AsStringStream(parts, text);
    const std::string second = "<TestPartID VALUE=\"2\"";
    // Only the key of the second part is spoilt; the first is read whole before the reader gets
    // there.
    text.replace(text.find(second), second.size(), "<TestPartID VALUE=\"x\"");

    TTestParts target;
    EXPECT_EQ(ErrorOf([&] { TItemPersistence_XML::AsItems(text, target); }),
              "EConvertError: 'x' is not a valid integer value");
    // The second part is already in the list when its key fails to convert, so it stays there. A
    // caller that wants all or nothing has to remove the records itself.
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetItem(0)->UpdateCount(), 0);
    EXPECT_EQ(target.GetItem(1)->UpdateCount(), 1) << "still in its first bracket";
}

// Names the call that reads the broken text: AsItem returning a record of its own, AsItem into a
// list of parts, or AsItems for a whole list.
enum class TReader { Item, PartsItem, PartsList };

// One edit that spoils a valid document, with the exact error it must cause.
struct TBroken {
    TReader Reader;
    std::string From; // replaced, first occurrence, in the reader's document
    std::string To;
    std::string Error;
};

TEST_F(ItemPersistence, MalformedDocumentsAreRefusedWithTheirError)
{
    auto record = TTestRecord::Create();
    Fill(*record, 4, EncodeDate(2020, 1, 1));
    Close(record.get(), isPersistent);
    TTestParts parts;
    AddPart(parts, 1, "one", 1, isCreated);
    AddPart(parts, 2, "two", 2, isCreated);

    const std::string recordText = TItemPersistence_XML::AsString(record.get());
    const std::string partText = TItemPersistence_XML::AsString(parts.GetItem(0));
    std::string listText;
    TItemPersistence_XML::AsStringStream(parts, listText);

    const std::string part = "<TTestPart VERSION=\"1\" STATE=\"0\">";
    // Only the sub-record Main is written with state 3, so its line can be hit without touching
    // the parts in the list.
    const std::string main = "<TTestPart VERSION=\"1\" STATE=\"3\">"; // the sub-record's line
    // This text alone fills the limit, so the markup around it takes the line over.
    const std::string tooLong(TItemPersistence_XML::MaxLineLength, 'x');
    // Names are matched with regard to case, so main fails for Main. A class must be registered
    // and also suit its place: TTestRecord is known but refused among parts. The stamp 2020 yields
    // a year and then an empty month, hence the error about '', and 20201301 has a month 13. A
    // number with a decimal comma or too many digits fails in conversion, and a last line without
    // its CRLF is a read error.
    const TBroken cases[] = {
        {TReader::Item, "<MAIN>", "<MAINX>", "EItemPersistence: FieldName does not match"},
        {TReader::Item, "<Main>", "<main>", "EItemPersistence: FieldName does not match"},
        {TReader::Item, "<Name VALUE", "<Nam VALUE", "EItemPersistence: FieldName does not match"},
        {TReader::PartsList, "<MAINITEMS COUNT", "<ITEMS COUNT", "EItemPersistence: FieldName does not match"},
        {TReader::Item, "TTestRecord VERSION", "TNoSuch VERSION", "EItemPersistence: TNoSuch is not a valid item class"},
        {TReader::Item, main, "<TTestRecord VERSION=\"3\" STATE=\"3\">",
         "EItemPersistence: TTestRecord is not a valid item class"},
        {TReader::PartsList, part, "<TTestRecord VERSION=\"3\" STATE=\"0\">",
         "EItemPersistence: TTestRecord is not a valid item class"},
        {TReader::PartsItem, part, "<TTestRecord VERSION=\"3\" STATE=\"0\">",
         "EItemPersistence: TTestRecord is not a valid item class"},
        {TReader::PartsItem, "VERSION=\"1\"", "VERSON=\"1\"", "EItemPersistence: VERSION is missing"},
        {TReader::PartsItem, "VERSION=\"1\"", "VERSION=\"2\"", "EItemPersistence: VERSION does not match"},
        {TReader::PartsItem, "VERSION=\"1\"", "VERSION=\"one\"", "EItemPersistence: VERSION does not match"},
        {TReader::PartsItem, "STATE=\"0\"", "STATUS=\"0\"", "EItemPersistence: STATE is missing"},
        {TReader::PartsItem, "STATE=\"0\"", "STATE=\"6\"", "EItemPersistence: STATE does not match"},
        {TReader::PartsItem, "STATE=\"0\"", "STATE=\"\"", "EItemPersistence: STATE does not match"},
        {TReader::PartsItem, "<Name VALUE=", "<Name VAL=", "EItemPersistence: Value Match not found"},
        {TReader::PartsList, "COUNT=", "CNT=", "EItemPersistence: Value Match not found"},
        // A line without its closing: its last three bytes may cut a character.
        {TReader::PartsItem, "<Name VALUE=\"one\"/>", "<Name VALUE=\"\xC3\xA8/>", "EItemPersistence: Value Match not found"},
        {TReader::PartsItem, "<Name VALUE=\"one\"/>", "<Name VALUE=\"/>", "EItemPersistence: Value Match not found"},
        {TReader::PartsList, "COUNT=\"2\" >", "COUNT=\"2\">", "EItemPersistence: Value Match not found"},
        {TReader::PartsItem, "</TTestPart>", "</TTestParts>", "EItemPersistence: EndTag does not match Item Class"},
        {TReader::PartsList, "COUNT=\"2\"", "COUNT=\"-1\"", "EItemPersistence: COUNT does not match"},
        {TReader::PartsList, "COUNT=\"2\"", "COUNT=\"6\"", "EItemPersistence: COUNT does not match"},
        {TReader::PartsList, "COUNT=\"2\"", "COUNT=\"99999999999\"", "EConvertError: '99999999999' is not a valid integer value"},
        {TReader::PartsItem, "one", tooLong, "EItemPersistence: Line too long"},
        {TReader::PartsItem, "</MAIN>\r\n", "</MAIN>", "EReadError: Stream read error"},
        {TReader::PartsItem, "    <Weight VALUE=\"1\"/>\r\n  </TTestPart>\r\n</MAIN>\r\n", "    <Weight VAL",
         "EReadError: Stream read error"},
        {TReader::PartsItem, "<TestPartID VALUE=\"1\"", "<TestPartID VALUE=\"1.5\"",
         "EConvertError: '1.5' is not a valid integer value"},
        {TReader::PartsItem, "<Weight VALUE=\"1\"", "<Weight VALUE=\"1,5\"",
         "EConvertError: '1,5' is not a valid floating point value"},
        {TReader::Item, "VALUE=\"20200101000000000\"", "VALUE=\"20201301000000000\"",
         "EConvertError: Invalid argument to date encode"},
        {TReader::Item, "VALUE=\"20200101000000000\"", "VALUE=\"2020\"", "EConvertError: '' is not a valid integer value"},
        {TReader::Item, "<Level VALUE=\"255\"", "<Level VALUE=\"65536\"",
         "Exception: 65536is not a valid value for the field Level"},
        {TReader::Item, "<Name VALUE=\"Name4\"", "<Name VALUE=\"bad\"", "EItemRuleException: Name refused"},
    };
    for (const TBroken &broken : cases) {
        std::string text = broken.Reader == TReader::Item       ? recordText
                           : broken.Reader == TReader::PartsItem ? partText
                                                                 : listText;
        // The replacement is cut to 40 characters to keep the overlong line out of the failure
        // message.
        SCOPED_TRACE(broken.From + " -> " + broken.To.substr(0, 40));
        const auto at = text.find(broken.From);
        // A case whose text no longer occurs in the document would have nothing to replace, so it
        // fails here by itself.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, broken.From.size(), broken.To);
        // Each case gets a fresh list, since a failed read can leave records behind.
        TTestParts list;
        EXPECT_EQ(ErrorOf([&] {
                      switch (broken.Reader) {
                      case TReader::Item: TItemPersistence_XML::AsItem(text); break;
                      case TReader::PartsItem: TItemPersistence_XML::AsItem(text, list); break;
                      case TReader::PartsList: TItemPersistence_XML::AsItems(text, list); break;
                      }
                  }),
                  broken.Error);
    }
}

} // namespace
