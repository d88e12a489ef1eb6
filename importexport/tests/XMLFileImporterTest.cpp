#include "importexport/tests/FileImporterFixture.h"
#include "importexport/uXMLFileImporter.h"

#include "KroShare/uKroDateTime.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace {

const TDateTime Start = EncodeDateTime(2025, 6, 1, 8, 0, 0, 125);
constexpr int ImportStringVoltage = 501;
constexpr int ImportBlock = 502;

class XMLFileImporter : public FileImporterFixture {
protected:
    XMLFileImporter()
    {
        AddInput(FSite, 1, 0, 0, mtStrVoltage);
        AddInput(FSite, 1, 1, 0, mtMBVoltage);
    }

    // The import's configuration: the stored inputs' positions under keys
    // of the exporting system; `block` gives the monoblock input's number.
    static void ImportInputs(TDeviceInputs &inputs, int block = 1)
    {
        const auto add = [&](int key, int monoblock, int deviceType) {
            TDeviceInput &input = *inputs.Add();
            input.SetDeviceInputID(key);
            input.SetMBStringNum(1);
            input.SetMBNum(monoblock);
            input.SetDeviceType(std::to_string(deviceType));
            input.EndUpdate();
        };
        add(ImportStringVoltage, 0, mtStrVoltage);
        add(ImportBlock, block, mtMBVoltage);
    }

    // Two headers with three samples each, one sample of a header the file
    // lacks, two summaries and one alarm, under the exporting system's keys.
    std::string WriteFile()
    {
        TExportXMLWriter writer;
        TDeviceInputDataHeaders headers;
        TDeviceInputDataDetails details;
        int header = 10;
        for (const int input : {ImportStringVoltage, ImportBlock}) {
            TDeviceInputDataHeader &h = *headers.Add();
            h.SetDeviceInputDataHeaderID(++header);
            h.SetDeviceInputID(input);
            h.SetStartDate(Start);
            h.SetMode("D");
            h.SetDeviceDescription("input " + std::to_string(input));
            h.EndUpdate();
            for (int i = 0; i < 3; ++i)
                AddDetail(details, header, 12.5F + static_cast<float>(header * 10 + i), Start + i * OneSecond);
        }
        AddDetail(details, 99, 1.0F, Start);
        writer.AddDataHeaders(headers);
        writer.AddDataDetails(details);
        TDeviceInputSummarys summaries;
        for (int i = 0; i < 2; ++i) {
            TDeviceInputSummary &s = *summaries.Add();
            s.SetDeviceInputSummaryID(70 + i);
            s.SetDeviceInputID(ImportBlock);
            s.SetInputTime(Start + i);
            s.SetAverage(13.25F);
            s.EndUpdate();
        }
        writer.AddDataSummaries(summaries);
        TItems &alarms = *writer.ExportItem().ItemClass()->FindField("CvEvents")->List(writer.ExportItem());
        auto &alarm = static_cast<TCvEvent &>(*alarms.Add(&TCvEvent::StaticClass()));
        alarm.SetEventID(7);
        alarm.SetR3300ID(4444);
        alarm.SetEventTypeID(3);
        alarm.SetEventTime(Start);
        alarm.EndUpdate();
        const std::string file = FTemp.File("Site.xml");
        writer.SaveToFile(file);
        return file;
    }

    static void AddDetail(TDeviceInputDataDetails &details, int header, float value, TDateTime time)
    {
        TDeviceInputDataDetail &d = *details.Add();
        d.SetDeviceInputDataDetailID(details.Count());
        d.SetDeviceInputDataHeaderID(header);
        d.SetValue(value);
        d.SetRecordedTime(time);
        d.EndUpdate();
    }

    void Import(const std::string &file, bool checkDuplicates, bool overwrite, int block = 1)
    {
        TDeviceInputs inputs;
        ImportInputs(inputs, block);
        // An engine of its own, as each import worker has.
        TVeltoServerEngine engine(FServices);
        TXMLFileImporter importer(engine, LogName);
        importer.ImportFile(FSite, inputs, checkDuplicates, overwrite, file, "Site");
    }

    struct TCounts {
        int Headers, Samples, Summaries, Alarms;
        bool operator==(const TCounts &) const = default;
    };
    TCounts Counts()
    {
        return {Count(&TDeviceInputDataHeader::StaticClass()), Count(&TDeviceInputDataDetail::StaticClass()),
                Count(&TDeviceInputSummary::StaticClass()), Count(&TCvEvent::StaticClass())};
    }
};

} // namespace

// One file, imported twice: duplicates found and the file's copies dropped,
// the stored ones replaced (samples above 2^32 included), or, unchecked,
// everything stored twice.
TEST_F(XMLFileImporter, TheSameFileTwice)
{
    const struct {
        const char *Name;
        bool CheckDuplicates;
        bool Overwrite;
        TCounts After;
        bool NewKeys;
    } cases[] = {
        {"checked, kept", true, false, {2, 6, 2, 1}, false},
        {"checked, overwritten", true, true, {2, 6, 2, 1}, true},
        {"unchecked", false, false, {4, 12, 4, 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (TItemClass itemClass : {&TDeviceInputDataDetail::StaticClass(), &TDeviceInputDataHeader::StaticClass(),
                                     &TDeviceInputSummary::StaticClass(), &TCvEvent::StaticClass()})
            Clear(itemClass);
        const std::string file = WriteFile();
        Import(file, true, false);
        ASSERT_EQ(Counts(), (TCounts{2, 6, 2, 1}));
        const std::vector<int> firstHeaders = HeaderKeys();
        const std::vector<std::int64_t> firstSamples = SampleKeys();
        EXPECT_GT(firstSamples.front(), std::int64_t{1} << 32);
        const std::vector<std::int64_t> values = SampleValues();

        Import(file, c.CheckDuplicates, c.Overwrite);
        EXPECT_EQ(Counts(), c.After);
        const std::vector<int> headers = HeaderKeys();
        const std::vector<std::int64_t> samples = SampleKeys();
        if (!c.NewKeys) {
            EXPECT_EQ(headers, firstHeaders);
            EXPECT_EQ(samples, firstSamples);
        } else if (c.Overwrite) {
            for (const int key : firstHeaders)
                EXPECT_EQ(std::ranges::count(headers, key), 0) << key;
            for (const std::int64_t key : firstSamples)
                EXPECT_EQ(std::ranges::count(samples, key), 0) << key;
            EXPECT_EQ(SampleValues(), values);
        }
    }
}

// Records of inputs the site does not have are dropped: nothing is stored.
TEST_F(XMLFileImporter, UnmatchedInputsStoreNothing)
{
    Import(WriteFile(), true, false, 9);
    // The string voltage input still matches: only its header and samples.
    EXPECT_EQ(Counts(), (TCounts{1, 3, 0, 1}));
    EXPECT_NE(LogText().find("Import DI:(ID:502 Str:1 Blk:9 Type:1) does not have a matching database DI"),
              std::string::npos);

    TDeviceInputs none;
    TXMLFileImporter importer(FEngine, LogName);
    for (TItemClass itemClass : {&TDeviceInputDataDetail::StaticClass(), &TDeviceInputDataHeader::StaticClass(),
                                 &TCvEvent::StaticClass()})
        Clear(itemClass);
    importer.ImportFile(FSite, none, true, false, FTemp.File("Site.xml"), "Site");
    EXPECT_EQ(Counts(), (TCounts{0, 0, 0, 1}));
    EXPECT_NE(LogText().find("No matching DeviceInput for:501"), std::string::npos);
}

// A sample whose header the file lacks is dropped with a warning; the
// others are stored under their headers' new keys.
TEST_F(XMLFileImporter, ASampleWithoutItsHeaderIsDroppedWithAWarning)
{
    Import(WriteFile(), true, false);
    EXPECT_NE(LogText().find("Warning: Removed detail:99 that did not have a header"), std::string::npos);
    const std::vector<int> headers = HeaderKeys();
    const auto stored = Integers("SELECT C_9_F3 FROM C_9");
    for (const std::int64_t header : stored)
        EXPECT_EQ(std::ranges::count(headers, static_cast<int>(header)), 1) << header;
    EXPECT_EQ(stored.size(), 6U);
}

// Overwriting saves the file's records before the stored copies go: when
// the samples cannot be saved, the stored copies stay whole and the file's
// new headers are taken back, so that a retry does not drop its data.
TEST_F(XMLFileImporter, AFailedSaveLeavesTheStoredCopies)
{
    const std::string file = WriteFile();
    Import(file, true, false);
    const std::vector<int> headers = HeaderKeys();
    const std::vector<std::int64_t> samples = SampleKeys();
    ASSERT_EQ(samples.size(), 6U);

    Execute("CREATE EXCEPTION E_REFUSED 'samples refused'");
    Execute("CREATE TRIGGER T_REFUSE FOR C_9 BEFORE INSERT AS BEGIN EXCEPTION E_REFUSED; END");
    EXPECT_NE(ErrorOf([&] { Import(file, true, true); }), "no error");
    EXPECT_EQ(HeaderKeys(), headers);
    EXPECT_EQ(SampleKeys(), samples);
    EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 2);
}
