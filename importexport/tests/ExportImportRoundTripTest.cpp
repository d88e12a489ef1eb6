#include "importexport/tests/ImporterFixture.h"
#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportedFileInfo.h"
#include "KroShare/uIntegerList.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "testing/uFakeClock.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const TDateTime Start = EncodeDateTime(2024, 3, 9, 8, 30, 15, 0);

// A site's export read back by the import service: the fixture's database
// takes the import; the site and its discharge lie in a second database
// that the export reads.
class ExportImportRoundTrip : public ImporterFixture {
protected:
    ExportImportRoundTrip()
    {
        UseDirectPath(FSource.Database().Params());
        RegisterExporterClasses();
    }
    ~ExportImportRoundTrip() override { UnRegisterExporterClasses(); }

    void UseDirectPath(const TFbConnectionParams &params)
    {
        FServices.CloseDatabase();
        FServices.Database().Init(params.Database, params.User, params.Password);
    }

    // A discharge of a string voltage and a block voltage, three samples
    // each, of a site of two strings.
    int SourceSite()
    {
        const int site = Stored<TCvR3300>([](TCvR3300 &controller) {
            controller.SetSiteName("North");
            controller.SetTimeZone("GMT Standard Time");
        });
        const int stringVoltage = AddInput(site, 1, 0, 2, mtStrVoltage, "String 1");
        // Named as the system names inputs when it stores a site.
        const int blockVoltage = AddInput(site, 1, 1, 1, mtMBVoltage, "String 1 Block 1");
        AddInput(site, 2, 0, 2, mtStrVoltage, "String 2");
        TVeltoServerEngine engine(FServices);
        TDeviceInputDataDetails samples;
        for (const int input : {stringVoltage, blockVoltage}) {
            const int header = Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &h) {
                h.SetDeviceInputID(input);
                h.SetStartDate(Start);
                h.SetMode("d");
                h.SetDeviceDescription("input " + std::to_string(input));
            });
            for (int i = 0; i < 3; ++i) {
                TDeviceInputDataDetail &sample = *samples.Add();
                sample.SetDeviceInputDataHeaderID(header);
                sample.SetValue(12.5F + static_cast<float>(input * 10 + i));
                sample.SetRecordedTime(Start + i * 60 * OneSecond);
                sample.EndUpdate();
            }
        }
        engine.Measurements().SaveDeviceInputDataDetails(samples);
        return site;
    }

    // The files of one detail, written by a worker into `folder`.
    void Export(int site, int memoryType, const fs::path &folder)
    {
        fs::create_directories(folder);
        TDirectExporterWorkerThread worker(
            FServices, {.LogFolder = FTemp / "LOG", .ExportIDFilename = (FTemp / "ExportID.txt").string()});
        worker.ExportData({.RequestKey = 1, .FileTypes = "xml", .StartDate = Start, .MemoryType = memoryType,
                           .StringNumber = 1, .MonitorId = site, .WorkingPath = folder});
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while (worker.Status() == EXPORTER_THREAD_RUNNING && std::chrono::steady_clock::now() < deadline) {
            FClock.Advance(5s);
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(worker.Status(), EXPORTER_THREAD_WAITING);
        EXPECT_TRUE(worker.TakeFailures().empty());
    }

    // What a site holds, told apart by string, block and device type rather
    // than by keys, which differ between the databases.
    struct TSiteData {
        std::set<std::tuple<int, int, std::string, std::string>> Inputs;
        std::set<std::tuple<int, int, std::string, std::string>> Headers;
        std::set<std::tuple<int, int, long long, float>> Samples;
    };
    TSiteData DataOf(int site)
    {
        TVeltoServerEngine engine(FServices);
        TIntegerList keys;
        engine.DeviceInputs().GetDeviceInputIDsForR3300(site, keys, true);
        TDeviceInputs inputs;
        if (keys.Count() > 0)
            engine.DeviceInputs().GetDeviceInputsByID(keys, &inputs, true);
        TSiteData data;
        std::map<int, std::pair<int, int>> places;
        for (const TDeviceInput *input : inputs.Records()) {
            data.Inputs.insert({input->GetMBStringNum(), input->GetMBNum(), input->GetDeviceType(),
                                input->GetDeviceName()});
            places[input->GetDeviceInputID()] = {input->GetMBStringNum(), input->GetMBNum()};
        }
        TDeviceInputDataHeaders headers;
        engine.Jobs().GetDeviceInputDataHeaders(site, 1, Start - 1, Start + 1, headers);
        TIntegerList headerKeys;
        std::map<int, std::pair<int, int>> headerPlaces;
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            const auto [string, block] = places.at(header->GetDeviceInputID());
            data.Headers.insert({string, block, FormatDateTime("dd-mm-yyyy hh:nn:ss.zzz", header->GetStartDate()),
                                 header->GetMode()});
            headerKeys.Add(header->GetDeviceInputDataHeaderID());
            headerPlaces[header->GetDeviceInputDataHeaderID()] = {string, block};
        }
        TDeviceInputDataDetails samples;
        if (headerKeys.Count() > 0)
            engine.Measurements().GetDeviceInputDataDetailsForHeaders(headerKeys, samples);
        for (const TDeviceInputDataDetail *sample : samples.Records()) {
            const auto [string, block] = headerPlaces.at(sample->GetDeviceInputDataHeaderID());
            data.Samples.insert({string, block, std::llround(sample->GetRecordedTime().Value * MSecsPerDay),
                                 sample->GetValue()});
        }
        return data;
    }

    static std::map<std::string, int> SitesByName()
    {
        std::map<std::string, int> sites;
        const auto stored = StoredRecords<TCvR3300s>();
        for (const TCvR3300 *site : stored->Records())
            sites[site->GetSiteName()] = site->GetR3300ID();
        return sites;
    }

    // Holds the export's site; the process's database access is on it
    // until the import service starts.
    TStoredClassesDatabase FSource{TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {}};
    TFakeClock FClock{EncodeDateTime(2024, 3, 10, 12, 0, 0, 0)};
};

// The site structure, imported alone, makes the site with the exported
// inputs; the discharge, imported alone into that site, brings the same
// headers and samples and no further inputs.
TEST_F(ExportImportRoundTrip, AStructureAndADischargeImportAsTheyWereExported)
{
    const int source = SourceSite();
    const TSiteData exported = DataOf(source);
    ASSERT_EQ(exported.Inputs.size(), 3U);
    ASSERT_EQ(exported.Headers.size(), 2U);
    ASSERT_EQ(exported.Samples.size(), 6U);
    Export(source, TExportMemoryType::DeviceInputs, FTemp / "structure");
    Export(source, TExportMemoryType::Discharge, FTemp / "discharge");
    const std::string discharge = "North - [Discharge][String 1][09-Mar-24][08.30.15][120s].xml";
    ASSERT_EQ(Names(FTemp / "structure"), std::vector<std::string>{"SITE STRUCTURE.xml"});
    ASSERT_EQ(Names(FTemp / "discharge"), std::vector<std::string>{discharge});
    fs::copy_file(FTemp / "structure" / "SITE STRUCTURE.xml", FImportFolder / "SITE STRUCTURE.xml");
    fs::copy_file(FTemp / "discharge" / discharge, FImportFolder / discharge);

    StartImporter();
    const int structureJob = QueueJob("SITE STRUCTURE.xml");
    ASSERT_TRUE(PassUntilFinished({structureJob}));
    ASSERT_EQ(Job(structureJob)->GetState(), ijsComplete) << Job(structureJob)->GetReason();
    const int site = Job(structureJob)->GetR3300ID();
    ASSERT_EQ(SitesByName(), (std::map<std::string, int>{{"North", site}}));
    EXPECT_EQ(DataOf(site).Inputs, exported.Inputs);

    const int dischargeJob = QueueJob(discharge, "[Import]\r\nOverwriteDuplicates=1\r\n", site);
    ASSERT_TRUE(PassUntilFinished({dischargeJob}));
    ASSERT_EQ(Job(dischargeJob)->GetState(), ijsComplete) << Job(dischargeJob)->GetReason();
    StopImporter();
    EXPECT_EQ(SitesByName().size(), 1U);
    const TSiteData imported = DataOf(site);
    EXPECT_EQ(imported.Inputs, exported.Inputs);
    EXPECT_EQ(imported.Headers, exported.Headers);
    EXPECT_EQ(imported.Samples, exported.Samples);
}

} // namespace
