/*
 * Reads export documents with TItemXmlReader and compares the resulting records with the written
 * ones or with hand-made text. The fixture registers the item classes and supplies Document,
 * ExportItem and List, which nest into a complete document. From there the tests go through whole
 * files, alternative list names, single field forms, malformed text and the encrypted form.
 * Failing documents must give an exact error, or its beginning, and leave the caller's list empty.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/exports/uItemXmlReader.h"
#include "model/tests/ExportFixture.h"
#include "model/uModelClasses.h"
#include "testing/uEncryptedItemXml.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

using namespace ExportFixture;

namespace {

class ItemXmlReader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite, because the documents name their records
        // by class.
        RegisterFrameworkClasses();
        RegisterModelClasses();
    }

    static std::string Document(const std::string &items)
    {
        return "<?xml version=\"1.0\"?><TExportItems><Items>" + items + "</Items></TExportItems>";
    }
    // The version element is required: an export element without it fails with "Version is
    // missing", as the table of bad documents shows.
    static std::string ExportItem(const std::string &fields)
    {
        return "<TExportItem><ObjectVersion>17</ObjectVersion>" + fields + "</TExportItem>";
    }
    // A list is an element with the list's name around an Items element. The inner Items is needed
    // even for an empty list.
    static std::string List(const std::string &name, const std::string &records)
    {
        return "<" + name + "><Items>" + records + "</Items></" + name + ">";
    }

    // Uses EXPECT because gtest's ASSERT needs a function returning void. The reference points
    // into the list, so the list must outlive it.
    static const TExportItem &Read(const TExportItems &list)
    {
        EXPECT_EQ(list.Count(), 1);
        return *list.GetItem(0);
    }
};

// Every field the reader reads of each record equals the written one; the
// fields it never reads keep the new record's value; each record is found by
// its key.
void ExpectSameRecords(const TItems &written, const TItems &read)
{
    // A failing ASSERT leaves only this helper; the calling test goes on with its next list.
    ASSERT_EQ(read.Count(), written.Count());
    for (const auto &source : written) {
        const TItem *copy = nullptr;
        // Searches record by record without the index, so that the lookup by key below has an
        // independent result to be compared with.
        for (const auto &candidate : read)
            if (candidate->GetPrimaryKey() == source->GetPrimaryKey())
                copy = candidate.get();
        ASSERT_NE(copy, nullptr) << source->ClassName() << " " << source->GetPrimaryKey();
        EXPECT_EQ(read.GetItemByPrimaryKey(source->GetPrimaryKey()), copy) << "the list's index holds the record";
        // The fields are listed from the source's class, so the classes must agree before the
        // values are compared by name.
        ASSERT_EQ(copy->ItemClass(), source->ItemClass());
        // A new record of the same class supplies the expected value of the fields the reader
        // skips.
        const std::unique_ptr<TItem> fresh = source->ItemClass()->Create();
        for (const TItemField &field : source->ItemClass()->Fields()) {
            if (field.Kind == TFieldKind::Class)
                continue;
            // State is skipped for every class, the other three only for the monoblock input. Its
            // ConnectionString may be written as "Index=1,MBIndex=1" and must still read back as a
            // new record's.
            const bool hidden = field.Name == "State" || (source->ClassName() == "TDeviceInputMonoblockVoltage" &&
                                                          (field.Name == "R3300ID" || field.Name == "ConnectionString" ||
                                                           field.Name == "DeviceType"));
            EXPECT_EQ(copy->GetFieldByName(field.Name), (hidden ? *fresh : *source).GetFieldByName(field.Name))
                << source->ClassName() << "." << field.Name;
        }
    }
}

TEST_F(ItemXmlReader, AnExportFileReadsBackIntoEqualRecords)
{
    TExport fixture;
    TExportXMLWriter writer;
    fixture.AddTo(writer);
    // The monoblock input carries values the reader must leave out.
    static_cast<TDeviceInput &>(*writer.ExportItem().GetDeviceInputMonoblockVoltages().GetItem(0))
        .SetConnectionString("Index=1,MBIndex=1");
    TTempFolder folder;
    writer.SaveToFile(folder.File("export.xml"));

    TExportItems list;
    TItemXmlReader reader;
    reader.LoadItemsFromXmlFile(list, folder.File("export.xml"));

    const TExportItem &read = Read(list);
    const TExportItem &written = writer.ExportItem();
    ExpectSameRecords(written.GetCvR3300s(), read.GetCvR3300s());
    ExpectSameRecords(written.GetSiteInfoes(), read.GetSiteInfoes());
    ExpectSameRecords(written.GetDeviceInputStringVoltages(), read.GetDeviceInputStringVoltages());
    ExpectSameRecords(written.GetDeviceInputMonoblockVoltages(), read.GetDeviceInputMonoblockVoltages());
    ExpectSameRecords(written.GetDeviceInputDataHeaders(), read.GetDeviceInputDataHeaders());
    ExpectSameRecords(written.GetDeviceInputDataDetails(), read.GetDeviceInputDataDetails());
    ExpectSameRecords(written.GetDeviceInputSummarys(), read.GetDeviceInputSummarys());
    // The comparison above ties State only to that of a new record; this line pins the actual
    // value.
    EXPECT_EQ(read.GetCvR3300s().GetItem(0)->State(), isPersistent);
}

// The writer names every list after its field; two of them are also known
// by their singular names. Either way they fill the export record's lists.
TEST_F(ItemXmlReader, PermanentLogsAndR3302AlarmsReadUnderEitherListName)
{
    TExportXMLWriter writer;
    TReadingStatusPermanentLog &log = *writer.ExportItem().GetReadingStatusPermanentLogs().Add();
    // Two different keys, 5 and 6, so a record that landed in the wrong list would show.
    log.SetReadingStatusPermanentLogID(5);
    log.EndUpdate();
    TCvEvR3302 &alarm = *writer.ExportItem().GetCvEvR3302s().Add();
    alarm.SetEventID(6);
    alarm.EndUpdate();
    TTempFolder folder;
    writer.SaveToFile(folder.File("export.xml"));
    const std::string written = ReadWholeFile(folder / "export.xml");
    std::string singular = written;
    // The closing ">" keeps the match to the ends of tags, opening and closing alike.
    // "CvEvR3302s>" has 11 characters, so the "s" lies at offset 9, size minus 2. Once it is
    // erased the name no longer matches there, and the search from the same place moves on.
    for (const std::string plural : {"ReadingStatusPermanentLogs>", "CvEvR3302s>"})
        for (auto at = singular.find(plural); at != std::string::npos; at = singular.find(plural, at))
            singular.erase(at + plural.size() - 2, 1);
    // Without a change the second round would read the plural names again and prove nothing.
    ASSERT_NE(singular, written);

    for (const std::string &text : {written, singular}) {
        SCOPED_TRACE(text == written ? "as written" : "singular names");
        TExportItems list;
        TItemXmlReader reader;
        reader.LoadItemsFromXmlString(list, text);
        const TExportItem &read = Read(list);
        ASSERT_EQ(read.GetReadingStatusPermanentLogs().Count(), 1);
        EXPECT_EQ(read.GetReadingStatusPermanentLogs().GetItem(0)->GetPrimaryKey(), 5);
        ASSERT_EQ(read.GetCvEvR3302s().Count(), 1);
        EXPECT_EQ(read.GetCvEvR3302s().GetItem(0)->GetPrimaryKey(), 6);
    }
}

TEST_F(ItemXmlReader, ListsRecordsAndFieldsAreReadAsTheDocumentHoldsThem)
{
    // The reader must drop R3300ID, DeviceType and State of this kind, and the trailing NIL
    // element must not become a record.
    const std::string inputs =
        "<TDeviceInputMonoblockVoltage><ObjectVersion>1</ObjectVersion><DeviceInputID>5</DeviceInputID>"
        "<R3300ID>7</R3300ID><DeviceType>99</DeviceType><State>3</State></TDeviceInputMonoblockVoltage><NIL/>";
    // The same R3300ID and DeviceType as in the monoblock input, but in a kind whose fields are
    // read.
    const std::string strings =
        "<TDeviceInputStringVoltage><ObjectVersion>1</ObjectVersion><DeviceInputID>6</DeviceInputID>"
        "<R3300ID>7</R3300ID><DeviceType>99</DeviceType></TDeviceInputStringVoltage>";
    // One event gathers several text forms: a date-time with milliseconds and zone, a date alone,
    // a boolean in capitals and trailing blanks. It also holds a list under an unknown name, whose
    // unknown class must not make the reading fail.
    const std::string event =
        "<TCvEvent><ObjectVersion>1</ObjectVersion><EventID>9</EventID>"
        "<EventTime>2024-06-10T12:30:15.250+02:00</EventTime><LocalTime>2024-06-10</LocalTime>"
        "<ReadingLimitLow>12.5</ReadingLimitLow><IsLatching>TRUE</IsLatching>" +
        List("EventStates", "<TCvEventState><ObjectVersion>1</ObjectVersion><EventStateID>4</EventStateID>"
                            "<Mode>A  </Mode></TCvEventState>") +
        List("Unknowns", "<TNoSuchClass/>") + "</TCvEvent>";
    const std::string site = "<TSiteInfo><ObjectVersion>1</ObjectVersion><SiteInfoID>2</SiteInfoID></TSiteInfo>";
    const std::string text =
        Document(ExportItem(List("DeviceInputMonoblockVoltages", inputs) + List("CvEvents", event) +
                            List("SiteInfoes", site)) +
                 // A second export element adds to the lists of the first.
                 ExportItem(List("DeviceInputStringVoltages", strings) + List("SiteInfoes", site)));

    TExportItems list;
    TItemXmlReader reader;
    reader.LoadItemsFromXmlString(list, text);

    // Read expects one record although the document has two export elements: both fill the same
    // one.
    const TExportItem &read = Read(list);
    ASSERT_EQ(read.GetDeviceInputMonoblockVoltages().Count(), 1);
    const auto &block = static_cast<const TDeviceInput &>(*read.GetDeviceInputMonoblockVoltages().GetItem(0));
    EXPECT_EQ(block.GetDeviceInputID(), 5);
    // Compared with a new record, not with the 7 in the document.
    EXPECT_EQ(block.GetR3300ID(), TDeviceInputMonoblockVoltage::Create()->GetR3300ID());
    EXPECT_EQ(block.GetDeviceType(), TDeviceInputMonoblockVoltage::Create()->GetDeviceType());
    ASSERT_EQ(read.GetDeviceInputStringVoltages().Count(), 1);
    const auto &string = static_cast<const TDeviceInput &>(*read.GetDeviceInputStringVoltages().GetItem(0));
    EXPECT_EQ(string.GetR3300ID(), 7);
    EXPECT_EQ(string.GetDeviceType(), "99");
    // Both export elements hold a site with key 2, and both are kept: the reader does not merge
    // records with equal keys.
    EXPECT_EQ(read.GetSiteInfoes().Count(), 2);

    ASSERT_EQ(read.GetCvEvents().Count(), 1);
    const auto &ev = static_cast<const TCvEvent &>(*read.GetCvEvents().GetItem(0));
    // The clock time is taken as written and the +02:00 is not applied: 12:30, not 10:30.
    EXPECT_EQ(ev.GetEventTime(), EncodeDateTime(2024, 6, 10, 12, 30, 15, 250));
    // A date without a time of day reads as midnight.
    EXPECT_EQ(ev.GetLocalTime(), EncodeDate(2024, 6, 10));
    EXPECT_EQ(ev.GetReadingLimitLow(), 12.5);
    EXPECT_TRUE(ev.GetIsLatching());
    ASSERT_EQ(ev.GetEventStates().Count(), 1);
    EXPECT_EQ(static_cast<const TCvEventState &>(*ev.GetEventStates().GetItem(0)).GetMode(), "A  ");
    // The states inside the event belong to that event's own list; the export record's list of the
    // same class stays empty.
    EXPECT_EQ(read.GetCvEventStates().Count(), 0);
}

TEST_F(ItemXmlReader, AnEmptyDocumentGivesTheReadersEmptyExportRecord)
{
    // No export element is in the document, yet Read finds one record: the reader supplies it,
    // with empty lists.
    TExportItems list;
    TItemXmlReader reader;
    reader.LoadItemsFromXmlString(list, Document(""));
    EXPECT_EQ(Read(list).GetCvR3300s().Count(), 0);
}

// Nests lists through export elements inside event lists, each level one
// more list.
std::string Nested(int levels)
{
    // The outermost list counts as the first level, hence the loop from 1: Nested(1) is the outer
    // list alone, and Nested(32) wraps 31 more around the core. The root is called R, so these
    // documents also show that its name does not matter.
    std::string inner;
    for (int i = 1; i < levels; ++i)
        inner = "<CvEvents><Items><TExportItem><ObjectVersion>1</ObjectVersion>" + inner +
                "</TExportItem></Items></CvEvents>";
    return "<R><Items><TExportItem><ObjectVersion>1</ObjectVersion>" + inner + "</TExportItem></Items></R>";
}

TEST_F(ItemXmlReader, BadDocumentsFailAndLeaveTheCallersListUnfilled)
{
    // "no error" is what ErrorOf answers when nothing is thrown. The unclosed text has 21
    // characters, so offset 20 is its last one. The last two rows lie on both sides of the nesting
    // limit.
    const struct {
        const char *Name;
        std::string Text;
        std::string Error;
    } cases[] = {
        {"unknown class", Document("<TNoSuchClass><ObjectVersion>1</ObjectVersion></TNoSuchClass>"),
         "EItemXmlError: TNoSuchClass is not a valid item class"},
        {"no version", Document("<TExportItem></TExportItem>"), "EItemXmlError: Version is missing"},
        {"root without Items", "<TExportItems/>", "EItemXmlError: TExportItems has no Items element"},
        {"list without Items", Document(ExportItem("<CvR3300s/>")), "EItemXmlError: CvR3300s has no Items element"},
        {"not well-formed", "<TExportItems><Items>",
         "EItemXmlError: The document is not well-formed XML: Start-end tags mismatch at offset 20"},
        {"bad integer", Document(ExportItem("<ExportItemID>x1</ExportItemID>")),
         "EItemXmlError: \"x1\" is not a valid value for TExportItem.ExportItemID"},
        {"real text in a date-time",
         Document(ExportItem(List("CvEvents", "<TCvEvent><ObjectVersion>1</ObjectVersion>"
                                              "<EventTime>12.5</EventTime></TCvEvent>"))),
         "EItemXmlError: \"12.5\" is not a valid value for TCvEvent.EventTime"},
        {"date text in a real",
         Document(ExportItem(List("CvEvents", "<TCvEvent><ObjectVersion>1</ObjectVersion>"
                                              "<ReadingLimitLow>2024-06-10</ReadingLimitLow></TCvEvent>"))),
         "EItemXmlError: \"2024-06-10\" is not a valid value for TCvEvent.ReadingLimitLow"},
        {"33 list levels", Nested(33), "EItemXmlError: Lists are nested deeper than 32 levels"},
        {"32 list levels", Nested(32), "no error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new list for each case, so the count below depends on this document alone.
        TExportItems list;
        TItemXmlReader reader;
        EXPECT_EQ(ErrorOf([&] { reader.LoadItemsFromXmlString(list, c.Text); }), c.Error);
        // A document can fail after some of its records were read; none of them may reach the
        // caller.
        EXPECT_EQ(list.Count(), c.Error == "no error" ? 1 : 0);
    }
}

// The marker has 32 characters, the length every file must reach before it is read.
const TItemXmlCipherSettings TestCipher{"VELTO-TEST-MARKER-0123456789ABCD", "saltsalt", "0123456789abcdef"};

// The encrypted form with a last partial block.
std::string Encrypted(const std::string &document, const std::string &passPhrase)
{
    const std::string encrypted = EncryptedItemXml(document, TestCipher, passPhrase);
    // Only the bytes beyond the marker count. If an edited document came out as a multiple of 16,
    // this line would fail instead of the partial block silently going untested.
    EXPECT_NE((encrypted.size() - TestCipher.Marker.size()) % 16, 0u) << "the test wants a last partial block";
    return encrypted;
}

TEST_F(ItemXmlReader, EncryptedFilesReadWithTheRightPassPhraseOnly)
{
    const std::string document = Document(ExportItem(List(
        "SiteInfoes", "<TSiteInfo><ObjectVersion>1</ObjectVersion><SiteInfoID>2</SiteInfoID></TSiteInfo>")));
    TTempFolder folder;
    WriteWholeFile(folder / "secret.xml", Encrypted(document, "pass phrase"));
    WriteWholeFile(folder / "plain.xml", document);
    // 31 characters, one less than the marker.
    WriteWholeFile(folder / "short.xml", TestCipher.Marker.substr(0, 31));

    const struct {
        const char *Name;
        TItemXmlCipherSettings Cipher;
        std::string File, PassPhrase, Error;
        // Rows that leave this out compare the whole message.
        bool ErrorIsPrefix = false;
    } cases[] = {
        {"encrypted", TestCipher, "secret.xml", "pass phrase", "no error"},
        {"plain beside the marker", TestCipher, "plain.xml", "", "no error"},
        {"plain without settings", {}, "plain.xml", "", "no error"},
        {"wrong pass phrase", TestCipher, "secret.xml", "pass phrasE",
         "EItemXmlError: The document cannot be decompressed: wrong pass phrase or damaged file"},
        // Where the parser gives up in the enciphered bytes is no matter.
        {"encrypted without settings", {}, "secret.xml", "pass phrase",
         "EItemXmlError: The document is not well-formed XML: ", true},
        {"shorter than the marker", TestCipher, "short.xml", "",
         "EInOutError: File \"" + folder.File("short.xml") + "\" is shorter than its marker"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TExportItems list;
        TItemXmlReader reader(c.Cipher);
        const std::string error =
            ErrorOf([&] { reader.LoadItemsFromXmlFile(list, folder.File(c.File), c.PassPhrase); });
        // For a prefix row the message is cut to the expected length, so the offset at its end
        // does not matter.
        EXPECT_EQ(c.ErrorIsPrefix ? error.substr(0, c.Error.size()) : error, c.Error);
        // Success means more than the absence of an error: the one site of the document must be
        // there.
        if (c.Error == "no error")
            EXPECT_EQ(Read(list).GetSiteInfoes().Count(), 1);
        else
            EXPECT_EQ(list.Count(), 0);
    }
}

} // namespace
