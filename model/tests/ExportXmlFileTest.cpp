/*
 * Checks the XML export on two levels. The element writer gets small test records whose output is
 * spelled out in full, and TExportXMLWriter is checked by its rules for adding, skipping and
 * replacing records, read from its export item, and by the file it saves. Written collects a
 * list's text in memory, while SavedText goes through a real file. Owned lists are written last to
 * first, so the order in a file is the reverse of the order in the export item.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/exports/uExportItem.h"
#include "model/exports/uExportItemPersistence.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInputLithiumSumVoltage.h"
#include "model/inputs/uDeviceInputMBAmbientT.h"
#include "model/tests/ExportFixture.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

using namespace ExportFixture;

namespace {

// A single row, as there is one such class. After the key come 55 fields, each of them a list, and
// their order is the order of the elements in the file, so moving an entry changes the written
// export. The 17 comes back as the ObjectVersion of the saved item.
const TClassLayout ExportItemLayout[] = {
    {&TExportItem::StaticClass(), "TExportItem", "ExportItem", "ExportItemID", 17,
     "ExportItemID:Integer CvR3300s:TCvR3300s SiteInfoes:TSiteInfoes ConnectionInfoes:TConnectionInfoes "
     "BatteryTypes:TBatteryTypes SiteLogs:TSiteLogs CvNotes:TCvNotes CvUsers:TCvUsers CvEventStates:TCvEventStates "
     "SiteCommStatses:TSiteCommStatses ReadingStatusPermanentLogs:TReadingStatusPermanentLogs "
     "DeviceInputMonoblockVoltages:TDeviceInputMonoblockVoltages "
     "DeviceInputAmbientTemperatures:TDeviceInputAmbientTemperatures "
     "DeviceInputStringVoltages:TDeviceInputStringVoltages DeviceInputCurrents:TDeviceInputCurrents "
     "DeviceInputImpedances:TDeviceInputImpedances DeviceInputMBPostTemps:TDeviceInputMBPostTemps "
     "DeviceInputHumidities:TDeviceInputHumidities DeviceInputCurrentRipples:TDeviceInputCurrentRipples "
     "DeviceInputMonoblockVoltageVariations:TDeviceInputMonoblockVoltageVariations "
     "DeviceInputImpedanceVariations:TDeviceInputImpedanceVariations "
     "DeviceInputMBPostTempVariations:TDeviceInputMBPostTempVariations "
     "DeviceInputStringVoltageVariations:TDeviceInputStringVoltageVariations "
     "DeviceInputMedianAmbientTemps:TDeviceInputMedianAmbientTemps "
     "DeviceInputMedianBlockTemps:TDeviceInputMedianBlockTemps DeviceInputMBVoltageRipples:TDeviceInputMBVoltageRipples "
     "DeviceInputOhmicVariations:TDeviceInputOhmicVariations DeviceInputOhmicBaselines:TDeviceInputOhmicBaselines "
     "DeviceInputOhmicRises:TDeviceInputOhmicRises DeviceInputMBAmbientTemps:TDeviceInputMBAmbientTemps "
     "DeviceInputAmbientToBlockTemps:TDeviceInputAmbientToBlockTemps "
     "DeviceInputDataHeaders:TDeviceInputDataHeaders DeviceInputDataDetails:TDeviceInputDataDetails "
     "DeviceInputSummarys:TDeviceInputSummarys CvEvents:TCvEvents CvEvTestOverruns:TCvEvTestOverruns "
     "CvEvMissingR3ks:TCvEvMissingR3ks CvEvR3300Offlines:TCvEvR3300Offlines CvEvTestNotStarts:TCvEvTestNotStarts "
     "CvEvR3300Memories:TCvEvR3300Memories CvEvChains:TCvEvChains CvEvTemperatures:TCvEvTemperatures "
     "CvEvModuleFailures:TCvEvModuleFailures CvEvMBVariations:TCvEvMBVariations CvEvMBVoltages:TCvEvMBVoltages "
     "CvEvCurrents:TCvEvCurrents CvEvChainVoltages:TCvEvChainVoltages CvEvImpedanceBases:TCvEvImpedanceBases "
     "CvEvImpedanceMedians:TCvEvImpedanceMedians CvEvMBAmbientTs:TCvEvMBAmbientTs CvEvMBPostTemps:TCvEvMBPostTemps "
     "CvEvMBVariationPostTemps:TCvEvMBVariationPostTemps CvEvMBIdleVoltages:TCvEvMBIdleVoltages "
     "CvEvDownloadErrors:TCvEvDownloadErrors CvEvSiteNames:TCvEvSiteNames CvEvR3302s:TCvEvR3302s"},
};

// Raw string literals hold bare line feeds, while the export ends its lines with CR LF, so a CR is
// put before each LF. The text must not hold CR LF already, or it would end up with two CRs in a
// row.
std::string Crlf(std::string_view text)
{
    std::string lines;
    for (const char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return lines;
}

// Works for any list class that has a ListClassName, which is passed on as the name of the root
// element.
template <typename TList>
std::string Written(const TList &list)
{
    std::ostringstream out;
    // The writer is a temporary and is gone at the end of this statement, before the text is taken
    // from the stream.
    TExportItemPersistence_XML(out).WriteItems(list, TList::ListClassName);
    return out.str();
}

// Writes the export and answers the file's text.
std::string SavedText(const TExportXMLWriter &writer)
{
    // The folder object lives until the function returns, and the answer is read before that.
    TTempFolder folder;
    writer.SaveToFile(folder.File("export.xml"));
    return ReadWholeFile(folder / "export.xml");
}

// Counts matches that do not overlap, as the search goes on behind the whole match: "aa" is found
// once in "aaa". part must not be empty, because an empty text matches without moving on and the
// loop would not end.
int CountOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST(ExportItem, HoldsItsListsInFileOrderAndIsRegistered)
{
    ExpectClassLayouts(ExportItemLayout);
    ExpectRegisteredByEveryName(ExportItemLayout, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // Two lists stand for the rest: each must name the item that holds it as its owner.
    const auto item = TExportItem::Create();
    item->EndUpdate();
    EXPECT_EQ(item->GetSiteInfoes().Owner(), item.get());
    EXPECT_EQ(item->GetCvEvR3302s().Owner(), item.get());
    EXPECT_EQ(item->GetDisplayName(), "ExportItem");
}

// Records have no attributes, the object version comes first, the root list
// is written first to last and owned lists last to first; a missing
// sub-record is its field element around NIL, an empty list a self-closing
// Items element.
TEST(ExportXmlFile, WritesRecordsAsElementsNamedAfterClassesAndFields)
{
    TTestRecords records;
    TTestRecord &first = *records.Add();
    // Count and Level are set on neither record, so the 5 and the 0 in the expected text are what
    // a new record starts with.
    first.SetTestRecordID(7);
    first.SetActive(true);
    // The same number as float and as double: the float is written with its inexactness,
    // 12.3000001907349, and the double as 12.3.
    first.SetRatio(12.3F);
    first.SetAmount(12.3);
    // A stamp at midnight is written as a date alone. The second record's stamp is one second
    // later and therefore gets the full form with milliseconds.
    first.SetStamp(EncodeDate(2024, 6, 10));
    first.SetNote("a\r\nb");
    // Two parts are the fewest that show an order: they are added as 1 and 2 and expected in the
    // file as 2 and 1.
    for (const auto &[id, name] : {std::pair{1, "first"}, std::pair{2, "second"}}) {
        TTestPart &part = *first.GetParts().Add();
        part.SetTestPartID(id);
        part.SetName(name);
        part.EndUpdate();
    }
    first.EndUpdate();
    TTestRecord &second = *records.Add();
    second.SetTestRecordID(8);
    second.SetStamp(EncodeDateTime(2024, 6, 10, 0, 0, 1, 0));
    second.SetName("x");
    // Built on its own and then moved into the record, which owns it from there on; main is not to
    // be used after SetMain. The first record gets none and so shows the NIL form.
    auto main = TTestPart::Create();
    main->SetTestPartID(3);
    main->SetWeight(0.5);
    main->EndUpdate();
    second.SetMain(std::move(main));
    second.EndUpdate();

    // The whole text is compared, so indentation, line ends and the closing line break count as
    // well. So does the space in "<NIL />", which "<Items/>" does not have.
    EXPECT_EQ(Written(records), Crlf(R"(<?xml version="1.0" encoding="UTF-8"?>
<TTestRecords xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <Items>
    <TTestRecord>
      <ObjectVersion>3</ObjectVersion>
      <TestRecordID>7</TestRecordID>
      <Active>True</Active>
      <Count>5</Count>
      <Level>0</Level>
      <Ratio>12.3000001907349</Ratio>
      <Amount>12.3</Amount>
      <Stamp>2024-06-10</Stamp>
      <Name/>
      <Note>a||b</Note>
      <Parts>
        <Items>
          <TTestPart>
            <ObjectVersion>1</ObjectVersion>
            <TestPartID>2</TestPartID>
            <Name>second</Name>
            <Weight>0</Weight>
          </TTestPart>
          <TTestPart>
            <ObjectVersion>1</ObjectVersion>
            <TestPartID>1</TestPartID>
            <Name>first</Name>
            <Weight>0</Weight>
          </TTestPart>
        </Items>
      </Parts>
      <Main>
        <NIL />
      </Main>
    </TTestRecord>
    <TTestRecord>
      <ObjectVersion>3</ObjectVersion>
      <TestRecordID>8</TestRecordID>
      <Active>False</Active>
      <Count>5</Count>
      <Level>0</Level>
      <Ratio>0</Ratio>
      <Amount>0</Amount>
      <Stamp>2024-06-10T00:00:01.000Z</Stamp>
      <Name>x</Name>
      <Note/>
      <Parts>
        <Items/>
      </Parts>
      <Main>
        <TTestPart>
          <ObjectVersion>1</ObjectVersion>
          <TestPartID>3</TestPartID>
          <Name/>
          <Weight>0.5</Weight>
        </TTestPart>
      </Main>
    </TTestRecord>
  </Items>
</TTestRecords>
)"));
}

TEST(ExportXmlFile, EscapesTextsAndKeepsLocalTimesAsHeld)
{
    struct TCase {
        std::string Note;
        TDateTime Stamp;
        const char *NoteLine;
        const char *StampLine;
    };
    // The notes tell three line breaks apart: a CR LF pair becomes "||", a lone CR becomes "&#13;"
    // and a lone LF stays as it is. An "&amp;" already in the text is escaped once more, since the
    // note is plain text and not markup. Among the stamps, 5 milliseconds are padded to .005,
    // 23:59:59.999 is not rounded into the next day, and TDateTime(0) is midnight of 1899-12-30
    // and so shows as a date alone.
    const TCase cases[] = {
        {"a\rb\nc", EncodeDateTime(2024, 6, 10, 23, 59, 59, 999), "<Note>a&#13;b\nc</Note>",
         "<Stamp>2024-06-10T23:59:59.999Z</Stamp>"},
        {"&amp; <x> 'q' \"d\"", EncodeDateTime(1999, 12, 31, 12, 0, 0, 5),
         "<Note>&amp;amp; &lt;x&gt; &apos;q&apos; &quot;d&quot;</Note>", "<Stamp>1999-12-31T12:00:00.005Z</Stamp>"},
        {"\r\n\r\n", TDateTime(0), "<Note>||||</Note>", "<Stamp>1899-12-30</Stamp>"},
    };
    for (const TCase &c : cases) {
        TTestRecords records;
        TTestRecord &record = *records.Add();
        record.SetNote(c.Note);
        record.SetStamp(c.Stamp);
        record.EndUpdate();
        const std::string text = Written(records);
        // The six spaces in front and the CR LF behind tie the match to the whole element at the
        // level of a record's fields, so a longer text that merely contains the expected one does
        // not pass.
        EXPECT_NE(text.find(std::string("      ") + c.NoteLine + "\r\n"), std::string::npos) << c.NoteLine;
        EXPECT_NE(text.find(std::string("      ") + c.StampLine + "\r\n"), std::string::npos) << c.StampLine;
    }
}

TEST(ExportXmlFile, TheFixtureExportMatchesTheExpectedFile)
{
    TExport fixture;
    TExportXMLWriter writer;
    fixture.AddTo(writer);
    // The fixture hands over no alarm, so this one goes straight into the export item's list for
    // its kind.
    TCvEvMBVoltage &alarm = *writer.ExportItem().GetCvEvMBVoltages().Add();
    alarm.SetEventID(70);
    alarm.SetR3300ID(1);
    alarm.SetEventTime(At(12, 0, 10));
    alarm.SetEventTypeID(1);
    alarm.SetReading("H");
    alarm.SetMaxLimit(13.4F);
    alarm.AppendState("A  ", At(12, 0, 11));
    alarm.EndUpdate();

    EXPECT_EQ(SavedText(writer), ExpectedFile("export-item.xml"));
}

TEST(ExportXmlFile, AnEmptyExportItemHasEveryListAsAnEmptyElement)
{
    const std::string text = SavedText(TExportXMLWriter());
    // One empty element for each of the 55 lists in ExportItemLayout. The outer list holds the
    // export item itself and is not empty, so it does not count. A list added to TExportItem
    // raises this number.
    EXPECT_EQ(CountOf(text, "<Items/>"), 55);
    EXPECT_NE(text.find("    <TExportItem>\r\n      <ObjectVersion>17</ObjectVersion>\r\n"
                        "      <ExportItemID>0</ExportItemID>\r\n      <CvR3300s>\r\n        <Items/>\r\n"
                        "      </CvR3300s>\r\n"),
              std::string::npos);
}

TEST(ExportXMLWriter, AddsControllersAndSitesOnlyOnce)
{
    TExport fixture;
    TExportXMLWriter writer;
    writer.AddR3300s(fixture.R3300s);
    writer.AddSiteInfoes(fixture.Sites);

    TCvR3300s more;
    // Key 1 is already held as "North Hall", while 5 and 4 are new and come in falling order, so
    // the result shows whether a record was skipped, replaced or sorted.
    for (const auto &[id, name] : {std::pair{1, "Renamed"}, std::pair{5, "Five"}, std::pair{4, "Four"}}) {
        TCvR3300 &r3300 = *more.Add();
        r3300.SetR3300ID(id);
        r3300.SetSiteName(name);
        r3300.EndUpdate();
    }
    writer.AddR3300s(more);
    writer.AddSiteInfoes(fixture.Sites);

    const TCvR3300s &held = writer.ExportItem().GetCvR3300s();
    std::vector<std::string> names;
    for (const TCvR3300 *r3300 : held.Records())
        names.push_back(r3300->GetSiteName());
    // The controller held first stays, so "Renamed" is dropped, and the new ones follow in the
    // order they came, 5 before 4.
    EXPECT_EQ(names, (std::vector<std::string>{"North Hall", "Five", "Four"}));
    EXPECT_EQ(writer.ExportItem().GetSiteInfoes().Count(), 1);
    // The file lists them in the reverse order of adding.
    const std::string text = SavedText(writer);
    EXPECT_LT(text.find("<SiteName>Four</SiteName>"), text.find("<SiteName>Five</SiteName>"));
    EXPECT_LT(text.find("<SiteName>Five</SiteName>"), text.find("<SiteName>North Hall</SiteName>"));
}

TEST(ExportXMLWriter, SortsInputsIntoTheListsOfTheirExactKind)
{
    TDeviceInputs inputs;
    const auto add = [&](TItemClass kind, int id, const char *name) {
        TDeviceInput &input = *inputs.Add(kind);
        input.SetDeviceInputID(id);
        input.SetDeviceName(name);
        input.EndUpdate();
    };
    // Seven inputs go in and three are kept. The repeated key 1 counts once, and the plain, the
    // MBAmbientT and the lithium inputs have no list of exactly their class, so they are left out.
    add(&TDeviceInputStringVoltage::StaticClass(), 1, "string one");
    add(&TDeviceInput::StaticClass(), 2, "plain");
    add(&TDeviceInputMonoblockVoltage::StaticClass(), 3, "block");
    add(&TDeviceInputStringVoltage::StaticClass(), 1, "string one again");
    add(&TDeviceInputMBAmbientT::StaticClass(), 4, "no list of its kind");
    add(&TDeviceInputLithiumSumVoltage::StaticClass(), 5, "lithium");
    add(&TDeviceInputStringVoltage::StaticClass(), 6, "string six");

    TExportXMLWriter writer;
    writer.AddDeviceInputs(inputs);
    // The second call brings keys that are already held and must add nothing, which the counts
    // below confirm.
    writer.AddDeviceInputs(inputs);

    const TExportItem &item = writer.ExportItem();
    std::vector<std::string> strings;
    for (const TDeviceInputStringVoltage *input : item.GetDeviceInputStringVoltages().Records())
        strings.push_back(input->GetDeviceName());
    // Taken last to first: the later of two inputs with one key wins.
    EXPECT_EQ(strings, (std::vector<std::string>{"string six", "string one again"}));
    EXPECT_EQ(item.GetDeviceInputMonoblockVoltages().Count(), 1);
    // Adds up each list of the item through its field descriptions, so an input put into a wrong
    // list would also show: two string voltages and one block voltage make 3. The const_cast is
    // there because item is a const reference and List is handed a non-const record; only the
    // count is read from it.
    int held = 0;
    for (const TItemField &field : item.ItemClass()->Fields())
        if (field.IsList())
            held += field.List(const_cast<TExportItem &>(item))->Count();
    EXPECT_EQ(held, 3);
}

TEST(ExportXMLWriter, RecordingsSamplesAndSummariesReplaceTheirLists)
{
    TExport fixture;
    TExportXMLWriter writer;
    writer.AddDataHeaders(fixture.Headers);
    writer.AddDataDetails(fixture.Samples);
    writer.AddDataSummaries(fixture.Summaries);
    TDeviceInputDataHeaders otherHeaders;
    otherHeaders.Add()->EndUpdate();
    TDeviceInputDataDetails noSamples;
    // Unlike controllers, sites and inputs, which are added by key, these lists are replaced as a
    // whole: one recording takes the place of three, and an empty list removes the seven samples.
    // The summaries stay at four because their call is not repeated.
    writer.AddDataHeaders(otherHeaders);
    writer.AddDataDetails(noSamples);

    EXPECT_EQ(writer.ExportItem().GetDeviceInputDataHeaders().Count(), 1);
    EXPECT_EQ(writer.ExportItem().GetDeviceInputDataDetails().Count(), 0);
    EXPECT_EQ(writer.ExportItem().GetDeviceInputSummarys().Count(), 4);
    // The caller's list still has its three recordings: they were neither moved out nor cleared
    // when the writer took them or later replaced its own.
    EXPECT_EQ(fixture.Headers.Count(), 3);
}

TEST(ExportXMLWriter, AFileThatCannotBeCreatedIsAnError)
{
    TTempFolder folder;
    // The parent folder does not exist, so the error has to come from creating the file and must
    // name the full path.
    EXPECT_EQ(ErrorOf([&] { TExportXMLWriter().SaveToFile(folder.File("missing/export.xml")); }),
              "EInOutError: Cannot create file \"" + folder.File("missing/export.xml") +
                  "\". No such file or directory");
}
