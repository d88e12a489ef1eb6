/*
 * Checks the files that TItemXmlWriter produces and what a reader gets back from them.
 * FillGoldenRecords gives a writer fixed logs and statistics, whose output is compared byte for
 * byte with stored files; other tests count elements, pick out single ones or send records through
 * a file and compare them. Saving empties the writer, so whatever a test wants to compare must be
 * copied or checked before SaveToFile. Constructing a writer already touches the number file, so
 * each test keeps that file in its own temporary folder. The last tests cover that number file and
 * the smallest file the reader accepts.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/exports/uItemXmlReader.h"
#include "model/exports/uItemXmlWriter.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uSiteInfo.h"
#include "model/tests/ExportFixture.h"
#include "model/uModelClasses.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <string>

using namespace kroshare;
using namespace model;

using namespace ExportFixture;

namespace {

class ItemXmlWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    }

    // gtest builds a new fixture for each test, so neither output nor number file passes from one
    // test to another.
    TTempFolder Folder;
    std::string NumberFile() const { return Folder.File("ExportID.txt"); }
};

// Sets TZ for the test's life; the machine's offset is what the time-zone
// form writes.
class TZoneOverride {
public:
    explicit TZoneOverride(const char *zone)
    {
        // The value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char *old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ; the destructor calls it again for the restored
        // one.
        tzset();
    }
    ~TZoneOverride()
    {
        // An empty optional means that TZ was not set at all, which differs from being set to an
        // empty text, so the variable is removed.
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly while another override is still in force.
    TZoneOverride(const TZoneOverride &) = delete;
    TZoneOverride &operator=(const TZoneOverride &) = delete;

private:
    std::optional<std::string> FOld;
};

int Occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    // The search resumes one character further on, so overlapping matches would count too; whole
    // tags cannot overlap.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The stored files hold exactly these values: a change here needs the same change there. The lists
// are local and end with this function, so the writer has to keep records of its own until it
// saves.
void FillGoldenRecords(TItemXmlWriter &writer)
{
    TSiteLogs logs;
    TSiteLog &log = *logs.Add();
    log.SetSiteLogID(7);
    log.SetR3300ID(3);
    log.SetTimestamp(At(14, 5, 9, 250));
    log.SetLogType(2);
    // Contains the five characters that XML writes as entities, and a CR LF inside the text.
    log.SetComment("Block 4 <cracked> & \"replaced\", it's done\r\nsecond line");
    log.SetFailureTypeId(-1);
    log.SetBatteryTypeId(12);
    // The two escapes are one letter in UTF-8. The second escape ends before "nit" because n is no
    // hexadecimal digit; a letter from a to f would be taken into it.
    log.SetUpsModel("\xc3\x9cnit 9");
    log.SetMonoblockNumber(4);
    log.SetWarranty(true);
    log.EndUpdate();
    writer.AddSiteLogs(logs);

    TSiteCommStatses stats;
    TSiteCommStats &stat = *stats.Add();
    stat.SetSiteCommStatsID(5);
    stat.SetR3300ID(3);
    // Midnight exactly, which is written as the date alone. The next value is one millisecond
    // later and so needs its time of day.
    stat.SetLastReset(EncodeDate(2024, 6, 10));
    stat.SetLastTimeout(At(0, 0, 0, 1));
    stat.SetBaudRate(19200);
    // The largest 32-bit signed integer; the negative count after it covers the sign.
    stat.SetCountConnTimeout(2147483647);
    stat.SetCountModBusReads(-5);
    stat.EndUpdate();
    writer.AddSiteCommStatses(stats);
}

// Files written by hand from the layout: declaration, two-space indent,
// CR LF, empty-element tags, the five entities, a midnight as the date
// alone and the time of day with its zone suffix.
TEST_F(ItemXmlWriter, FilesMatchTheHandWrittenLayoutByteForByte)
{
    // In a POSIX TZ value the sign is reversed: "XYZ-01:30" is an hour and a half ahead of UTC.
    // The first row expects the same file as UTC does, so without the time-zone form the local
    // clock time is written unconverted.
    const struct {
        const char *Name;
        const char *Zone;
        bool TimeZoneForm;
        bool Records;
        const char *Expected;
    } cases[] = {
        {"local times marked Z", "XYZ-01:30", false, true, "item-xml-records.xml"},
        {"local times with the machine's offset", "XYZ-01:30", true, true, "item-xml-records-zone.xml"},
        // At UTC the time-zone form writes Z as well.
        {"time-zone form at UTC", "UTC0", true, true, "item-xml-records.xml"},
        {"nothing added, no data check", "UTC0", false, false, "item-xml-empty.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Lives until the end of the round, so the zone is in force while the file is saved and is
        // restored before the next row.
        const TZoneOverride zone(c.Zone);
        TItemXmlWriter writer(false, NumberFile());
        if (c.Records)
            FillGoldenRecords(writer);
        writer.SaveToFile(Folder.File("out.xml"), c.TimeZoneForm);
        EXPECT_EQ(ReadWholeFile(Folder / "out.xml"), ExpectedFile(c.Expected));
    }
}

TEST_F(ItemXmlWriter, ZoneOffsetsBehindUtcAreSignedAndPadded)
{
    // With the reversed sign of POSIX this zone lies behind UTC, so the suffix becomes -03:30,
    // with the hour padded to two digits.
    const TZoneOverride zone("XYZ+03:30");
    TItemXmlWriter writer(false, NumberFile());
    FillGoldenRecords(writer);
    writer.SaveToFile(Folder.File("out.xml"), true);
    EXPECT_EQ(Occurrences(ReadWholeFile(Folder / "out.xml"), "<Timestamp>2024-06-10T14:05:09.250-03:30</Timestamp>"),
              1);
}

TEST_F(ItemXmlWriter, EachKeyIsWrittenOncePerKindAndOtherKindsAreLeftOut)
{
    // Key 9 appears twice in one kind and once in another. The reading limits 1.0 to 4.0 tell the
    // records apart, so the test can see which of the two was kept.
    TCvEvents events;
    for (const auto &[kind, key, reading] :
         {std::tuple{&TCvEvMBVoltage::StaticClass(), 9, 1.0}, std::tuple{&TCvEvMBVoltage::StaticClass(), 9, 2.0},
          std::tuple{&TCvEvCurrent::StaticClass(), 9, 3.0}, std::tuple{&TCvEvMBVoltage::StaticClass(), 10, 4.0}}) {
        auto &event = static_cast<TCvEvent &>(*events.Add(kind));
        event.SetEventID(key);
        event.SetReadingLimitLow(reading);
        event.EndUpdate();
    }
    TDeviceInputs inputs;
    for (const auto &[kind, key] :
         {std::pair{&TDeviceInputCurrent::StaticClass(), 4}, std::pair{&TDeviceInputCurrent::StaticClass(), 4},
          std::pair{&TDeviceInputStringVoltage::StaticClass(), 4},
          // Humidity inputs are no exported kind.
          std::pair{&TDeviceInputHumidity::StaticClass(), 5}}) {
        auto &input = static_cast<TDeviceInput &>(*inputs.Add(kind));
        input.SetDeviceInputID(key);
        input.EndUpdate();
    }

    TItemXmlWriter writer(false, NumberFile());
    writer.AddAlarms(events);
    // Duplicates must be found among the records the writer already holds, not just within one
    // call.
    writer.AddAlarms(events); // a second call adds nothing either
    writer.AddDeviceInputs(inputs);
    const TExportItem &item = writer.ExportItem();
    // Keys 9 and 10 remain of the three voltage events.
    ASSERT_EQ(item.GetCvEvMBVoltages().Count(), 2);
    EXPECT_EQ(static_cast<const TCvEvent &>(*item.GetCvEvMBVoltages().GetItem(0)).GetReadingLimitLow(), 1.0)
        << "the first of two with one key is kept";
    // The current event also has key 9 but is kept, since keys are compared within a kind.
    EXPECT_EQ(item.GetCvEvCurrents().Count(), 1);
    // The events went to the lists of their own kinds; the general event list gets none.
    EXPECT_EQ(item.GetCvEvents().Count(), 0);
    EXPECT_EQ(item.GetDeviceInputCurrents().Count(), 1);
    EXPECT_EQ(item.GetDeviceInputStringVoltages().Count(), 1);
    EXPECT_EQ(item.GetDeviceInputHumidities().Count(), 0);

    writer.SaveToFile(Folder.File("out.xml"), false);
    const std::string text = ReadWholeFile(Folder / "out.xml");
    // The pattern includes both brackets, so it matches neither closing tags nor the list names,
    // and the count is the number of records.
    EXPECT_EQ(Occurrences(text, "<TCvEvMBVoltage>"), 2);
    EXPECT_EQ(Occurrences(text, "<TCvEvCurrent>"), 1);
    EXPECT_EQ(Occurrences(text, "<TDeviceInputCurrent>"), 1);
    EXPECT_EQ(Occurrences(text, "<TDeviceInputHumidity>"), 0);
}

// The element text of one field of the file's only record of the class, or
// nullopt when the record has no such element.
std::optional<std::string> FieldElement(const std::string &text, const std::string &className,
                                        const std::string &field)
{
    const auto start = text.find("<" + className + ">");
    const auto end = text.find("</" + className + ">");
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    // Cuts out the record first, so that a field of the same name in another record cannot be
    // found.
    const std::string record = text.substr(start, end - start);
    // The bracket after the name is left open so that an empty-element tag is found as well. A
    // field whose name begins with the one sought would match too if it came earlier.
    const auto at = record.find("<" + field);
    if (at == std::string::npos)
        return std::nullopt;
    // Lines end in CR LF, so the element reaches up to the next CR.
    return record.substr(at, record.find('\r', at) - at);
}

TEST_F(ItemXmlWriter, InputsOfTheFiveKindsWithoutControllerFieldsLeaveThemOut)
{
    TDeviceInputs inputs;
    for (TItemClass kind : {&TDeviceInputCurrent::StaticClass(), &TDeviceInputStringVoltage::StaticClass()}) {
        auto &input = static_cast<TDeviceInput &>(*inputs.Add(kind));
        // The new record is already counted here, so the two inputs get the keys 1 and 2.
        input.SetDeviceInputID(inputs.Count());
        input.SetR3300ID(8);
        input.SetConnectionString("Index=1");
        input.SetDeviceType("3");
        input.EndUpdate();
    }
    TItemXmlWriter writer(false, NumberFile());
    writer.AddDeviceInputs(inputs);
    writer.SaveToFile(Folder.File("out.xml"), false);
    const std::string text = ReadWholeFile(Folder / "out.xml");

    // Both inputs were given the same values, so the differences between the rows come from their
    // kinds. DischargeThreshold was not set and still appears, as 0: a missing element means a
    // hidden field, not an unset one.
    const struct {
        const char *ClassName;
        const char *Field;
        std::optional<std::string> Element;
    } cases[] = {
        {"TDeviceInputCurrent", "R3300ID", std::nullopt},
        {"TDeviceInputCurrent", "ConnectionString", std::nullopt},
        {"TDeviceInputCurrent", "DeviceType", std::nullopt},
        {"TDeviceInputCurrent", "State", std::nullopt},
        {"TDeviceInputCurrent", "DeviceInputID", "<DeviceInputID>1</DeviceInputID>"},
        {"TDeviceInputCurrent", "DischargeThreshold", "<DischargeThreshold>0</DischargeThreshold>"},
        {"TDeviceInputStringVoltage", "R3300ID", "<R3300ID>8</R3300ID>"},
        {"TDeviceInputStringVoltage", "ConnectionString", "<ConnectionString>Index=1</ConnectionString>"},
        {"TDeviceInputStringVoltage", "DeviceType", "<DeviceType>3</DeviceType>"},
        {"TDeviceInputStringVoltage", "State", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldElement(text, c.ClassName, c.Field), c.Element) << c.ClassName << "." << c.Field;
}

TEST_F(ItemXmlWriter, TheDataCheckDecidesWhetherAFileIsWritten)
{
    const struct {
        const char *Name;
        bool Check;
        bool AddHeader;
        bool Written;
    } cases[] = {
        {"check on, no data", true, false, false},
        {"check on, a data header", true, true, true},
        {"check off, no data", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TItemXmlWriter writer(c.Check, NumberFile());
        FillGoldenRecords(writer); // logs and statistics are no data
        // The header is added without any values; its presence alone counts as data.
        if (c.AddHeader)
            writer.ExportItem().GetDeviceInputDataHeaders().Add()->EndUpdate();
        const std::string file = Folder.File(std::string(c.Name) + ".xml");
        // With the check off, HasData answers true even without data: it tells whether a save will
        // write a file.
        EXPECT_EQ(writer.HasData(), c.Written);
        // A save held back by the check raises no error and simply leaves no file.
        writer.SaveToFile(file, false);
        EXPECT_EQ(std::filesystem::exists(file), c.Written);
    }
}

TEST_F(ItemXmlWriter, ASaveEmptiesTheWriterSoTheNextWritesEmptyLists)
{
    TItemXmlWriter writer(false, NumberFile());
    FillGoldenRecords(writer);
    writer.SaveToFile(Folder.File("first.xml"), false);
    EXPECT_EQ(ReadWholeFile(Folder / "first.xml"), ExpectedFile("item-xml-records.xml"));
    // The same writer is used again; logs and statistics from the first save must not show up in
    // the second file.
    writer.SaveToFile(Folder.File("second.xml"), false);
    EXPECT_EQ(ReadWholeFile(Folder / "second.xml"), ExpectedFile("item-xml-empty.xml"));
}

TEST_F(ItemXmlWriter, AFileThatCannotBeCreatedFailsAndClearsTheWriter)
{
    TItemXmlWriter writer(false, NumberFile());
    FillGoldenRecords(writer);
    // The folder "missing" does not exist, and the writer does not create it.
    EXPECT_EQ(ErrorOf([&] { writer.SaveToFile(Folder.File("missing/out.xml"), false); }),
              "EInOutError: Cannot create file \"" + Folder.File("missing/out.xml") +
                  "\". No such file or directory");
    // The failed save drops the records as well, so a second attempt would need them added again.
    EXPECT_EQ(writer.ExportItem().GetSiteLogs().Count(), 0);
}

// Every field of each record equals the written one but the hidden ones,
// which keep a new record's value.
void ExpectEqualButHidden(const TItems &written, const TItems &read)
{
    ASSERT_EQ(read.Count(), written.Count());
    // Records are paired by position, so this also demands that the file keeps their order.
    for (int i = 0; i < written.Count(); ++i) {
        const TItem &source = *written.GetItem(i);
        const TItem &copy = *read.GetItem(i);
        ASSERT_EQ(copy.ItemClass(), source.ItemClass());
        const std::unique_ptr<TItem> fresh = source.ItemClass()->Create();
        for (const TItemField &field : source.ItemClass()->Fields()) {
            if (field.Kind == TFieldKind::Class)
                continue;
            // Asks the shared rule itself which fields are hidden. A wrong rule would go unnoticed
            // here; the table of single elements above checks it against fixed expectations.
            const bool hidden = TItemXmlBase::HideField(field.Name, source.ClassName());
            EXPECT_EQ(copy.GetFieldByName(field.Name), (hidden ? *fresh : source).GetFieldByName(field.Name))
                << source.ClassName() << "." << field.Name;
        }
    }
}

TEST_F(ItemXmlWriter, AWrittenFileReadsBackIntoEqualRecordsButForHiddenFields)
{
    TExport fixture;
    TCvEvents events;
    auto &event = static_cast<TCvEvMBVoltage &>(*events.Add(&TCvEvMBVoltage::StaticClass()));
    event.SetEventID(9);
    event.SetEventTime(At(12, 30, 15, 250));
    event.SetLocalTime(EncodeDate(2024, 6, 10));
    // 0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    event.SetReadingLimitLow(0.1);
    event.SetIsLatching(true);
    event.EndUpdate();
    for (const auto &input : fixture.Inputs) {
        auto &held = static_cast<TDeviceInput &>(*input);
        // Fills fields that are hidden for some kinds, so the comparison covers both their loss
        // and their survival.
        held.SetConnectionString("Index=1,MBIndex=1");
        held.SetR3300ID(1);
    }

    TItemXmlWriter writer(false, NumberFile());
    writer.AddDeviceInputs(fixture.Inputs);
    writer.AddAlarms(events);
    FillGoldenRecords(writer);
    writer.ExportItem().SetDeviceInputDataHeaders(fixture.Headers);
    writer.ExportItem().SetDeviceInputDataDetails(fixture.Samples);
    writer.ExportItem().SetDeviceInputSummarys(fixture.Summaries);
    // The writer empties itself when saving: compare with a copy.
    TExportItems written;
    written.Assign(*writer.ExportItem().Items());
    // The time-zone form adds an offset to the times; the reader ignores it, so they come back
    // equal on any machine.
    writer.SaveToFile(Folder.File("out.xml"), true);

    TExportItems list;
    TItemXmlReader reader;
    reader.LoadItemsFromXmlFile(list, Folder.File("out.xml"));
    ASSERT_EQ(list.Count(), 1);
    const TExportItem &read = *list.GetItem(0);
    const TExportItem &source = *written.GetItem(0);
    int lists = 0;
    // Goes through the fields of the class instead of naming the lists, so a list field added
    // later is compared without a change here.
    for (const TItemField &field : source.ItemClass()->Fields()) {
        if (!field.IsList())
            continue;
        SCOPED_TRACE(field.Name);
        // List takes a record that is not const; the casts only satisfy that, and nothing is
        // changed.
        ExpectEqualButHidden(*field.List(const_cast<TExportItem &>(source)),
                             *field.List(const_cast<TExportItem &>(read)));
        // Two empty lists compare as equal, so the filled ones are counted to prove that something
        // was compared.
        lists += field.List(const_cast<TExportItem &>(source))->IsEmpty() ? 0 : 1;
    }
    EXPECT_EQ(lists, 8) << "inputs of two kinds, alarms, logs, statistics, headers, details, summaries";
}

// The site record as the reader gets it back from a file of either writer:
// the item XML writer's or the export writer's.
std::unique_ptr<TSiteInfo> ThroughFile(const TSiteInfo &site, bool exportWriter, const TTempFolder &folder)
{
    TSiteInfoes sites;
    // Declared after the list and so destroyed before it, while the record it refers to still
    // exists.
    TItemUpdate bracket(*sites.Add(), false);
    sites.GetItem(0)->Assign(site);
    const std::string file = folder.File("site.xml");
    if (exportWriter) {
        TExportXMLWriter writer;
        writer.AddSiteInfoes(sites);
        writer.SaveToFile(file);
    } else {
        TItemXmlWriter writer(false, folder.File("ExportID.txt"));
        writer.ExportItem().SetSiteInfoes(sites);
        writer.SaveToFile(file, false);
    }
    TExportItems list;
    TItemXmlReader().LoadItemsFromXmlFile(list, file);
    const TSiteInfoes &read = list.GetItem(0)->GetSiteInfoes();
    // Throws because gtest's ASSERT cannot be used in a function that returns a value.
    if (read.Count() != 1)
        throw EAssertionFailed("one site expected, " + std::to_string(read.Count()) + " read");
    // The record read belongs to the local list and ends with it, so the caller gets a copy.
    auto copy = TSiteInfo::Create();
    copy->Assign(*read.GetItem(0));
    copy->EndUpdate();
    return copy;
}

// Values at the edges of each form, through both writers: everything they
// take reads back equal, and a date-time outside the four-digit years is
// refused before a file is written.
TEST_F(ItemXmlWriter, EdgeValuesReadBackEqualOrTheWritersRefuseThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const bool exportWriter : {false, true}) {
        SCOPED_TRACE(exportWriter ? "export writer" : "item XML writer");
        // Builds a record whose other fields are at their defaults, so a failure points to the one
        // value that was set.
        const auto site = [](const std::function<void(TSiteInfo &)> &set) {
            auto record = TSiteInfo::Create();
            record->SetSiteInfoID(10);
            set(*record);
            record->EndUpdate();
            return record;
        };
        const auto back = [&](const std::function<void(TSiteInfo &)> &set) {
            return ThroughFile(*site(set), exportWriter, Folder);
        };
        // Equality is exact: 1.0 / 3 and 0.1 + 0.2 need 17 significant digits. The list also holds
        // the largest and the smallest positive double and both infinities.
        for (const double vco : {DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, 1.0 / 3, 0.1 + 0.2, 1e15, infinity, -infinity})
            EXPECT_EQ(back([&](auto &r) { r.SetVco(vco); })->GetVco(), vco) << vco;
        // NaN is unequal to itself, so it cannot go through the comparison above.
        EXPECT_TRUE(std::isnan(back([](auto &r) { r.SetVco(std::nan("")); })->GetVco()));
        // BatteryAge is a float and is checked with that type's own limits.
        for (const float age : {FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, 0.1F, 1.0F / 3})
            EXPECT_EQ(back([&](auto &r) { r.SetBatteryAge(age); })->GetBatteryAge(), age) << age;
        // The first and the last moment that four-digit years allow, then an old date with and
        // without a time of day.
        for (const TDateTime when : {EncodeDateTime(1, 1, 1, 0, 0, 0, 0), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                                     EncodeDateTime(1850, 6, 1, 13, 14, 15, 16), EncodeDate(1850, 6, 1)})
            EXPECT_EQ(back([&](auto &r) { r.SetLastBatteryReplacement(when); })->GetLastBatteryReplacement(), when)
                << when.Value;
        // Whitespace is easily lost in XML: parsers may drop text made of blanks alone, and the
        // standard turns a literal CR into LF. The text must still come back character for
        // character.
        for (const char *text : {" ", "   ", "\t", " \r\n ", "  a  ", "a\rb"})
            EXPECT_EQ(back([&](auto &r) { r.SetDescription(text); })->GetDescription(), text)
                << "'" << text << "'";

        // Includes the day after the last and the day before the first that can be written, next
        // to values that are no dates at all.
        for (const double when : {std::nan(""), infinity, 1e300, EncodeDate(9999, 12, 31).Value + 1,
                                  EncodeDate(1, 1, 1).Value - 1, 23243104.0}) {
            // Removes the file of an earlier round; otherwise the check for its absence would look
            // at the wrong one.
            std::filesystem::remove(Folder.File("site.xml"));
            // The record itself accepts such a value; the refusal comes when it is written.
            const auto refused = site([&](auto &r) { r.SetLastBatteryReplacement(TDateTime(when)); });
            EXPECT_EQ(ErrorOf([&] { ThroughFile(*refused, exportWriter, Folder); }),
                      exportWriter ? "EConvertError: LastBatteryReplacement: date-time out of range to write"
                                   : "EConvertError: TSiteInfo.LastBatteryReplacement: date-time out of range to write")
                << when;
            if (!exportWriter)
                EXPECT_FALSE(std::filesystem::exists(Folder.File("site.xml")));
        }
    }
}

TEST_F(ItemXmlWriter, TheNumberFileIsCreatedHoldingOneAndLeftAloneWhenPresent)
{
    {
        // Creating the writer is enough to make the number file; nothing is saved here.
        const TItemXmlWriter writer(false, NumberFile());
        EXPECT_EQ(ReadWholeFile(NumberFile()), "1");
    }
    // Replaces the 1 with another number, so a constructor that wrote the file anew would show.
    WriteWholeFile(NumberFile(), "41");
    const TItemXmlWriter writer(false, NumberFile());
    EXPECT_EQ(ReadWholeFile(NumberFile()), "41") << "the writer draws no number";
}

TEST_F(ItemXmlWriter, ANumberFileThatCannotBeCreatedFailsTheWriter)
{
    const std::string path = Folder.File("missing/ExportID.txt");
    // The constructor itself throws, and its message encloses that of the failed file creation.
    EXPECT_EQ(ErrorOf([&] { TItemXmlWriter writer(false, path); }),
              "Exception: Unable to create file export sequence id file " + path + ". Exception Cannot create file \"" +
                  path + "\". No such file or directory.");
}

TEST_F(ItemXmlWriter, TheNumberFileLiesInTheServerFolderWhenThatExists)
{
    const std::string programFiles = Folder.File("opt");
    const std::string program = Folder.File("bin");
    // Neither folder exists yet, so the file goes beside the program.
    EXPECT_EQ(TItemXmlWriter::ExportIDFilename(programFiles, program), program + "/ExportID.txt");
    std::filesystem::create_directories(programFiles + "/Corvane");
    // The outer folder alone is not enough; the choice changes only once the server folder inside
    // it exists.
    EXPECT_EQ(TItemXmlWriter::ExportIDFilename(programFiles, program), program + "/ExportID.txt");
    std::filesystem::create_directories(programFiles + "/Corvane/Velto Server");
    EXPECT_EQ(TItemXmlWriter::ExportIDFilename(programFiles, program),
              programFiles + "/Corvane/Velto Server/ExportID.txt");
}

// Every file has room for the encrypted form's 32-byte marker, also where
// the reader knows no marker: a shorter one, even well-formed, is refused.
TEST(ItemXmlReaderFile, AFileShorterThanTheMarkerIsNotLoaded)
{
    // This test has no fixture, so it registers the classes itself and can run alone.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    TTempFolder folder;
    const std::string document = "<TExportItems><Items/></TExportItems>";
    // The small document has 15 characters: 16 blanks bring it to 31 and 17 to 32, the shortest
    // length accepted. Blanks after the root element are allowed in XML, so only the length
    // separates the two rows.
    const struct {
        const char *Name;
        std::string Content;
        std::string Error;
    } cases[] = {
        {"31 bytes", "<R><Items/></R>" + std::string(16, ' '), "EInOutError: File \"" + folder.File("31 bytes") +
                                                                   "\" is shorter than its marker"},
        {"32 bytes", "<R><Items/></R>" + std::string(17, ' '), "no error"},
        {"empty", "", "EInOutError: File \"" + folder.File("empty") + "\" is shorter than its marker"},
        {"a document", document, "no error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(folder / c.Name, c.Content);
        // Once without a marker and once with one that none of the files begins with, so both
        // readers take the content as plain text and must agree on the length rule.
        for (const TItemXmlCipherSettings &cipher :
             {TItemXmlCipherSettings{}, TItemXmlCipherSettings{std::string(32, '#'), "saltsalt", "0123456789abcdef"}}) {
            TExportItems list;
            TItemXmlReader reader(cipher);
            EXPECT_EQ(ErrorOf([&] { reader.LoadItemsFromXmlFile(list, folder.File(c.Name)); }), c.Error)
                << (cipher.Marker.empty() ? "without a marker" : "with a marker");
        }
    }
}

} // namespace
