// The files a memory download leaves: the per-site export folder with its
// site structure and data files, the numbered download logs, Downloads.csv
// and the timing file, against a scratch database, the controller registry
// and a temporary folder.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uStoredRecord.h"
#include "server/jobs/tests/CsvRecords.h"
#include "server/jobs/uDownloadExportFiles.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uSiteExportFolder.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr int StringInputID = 100;
constexpr int BlockInputID = 101;
constexpr int OhmicInputID = 102;

TDateTime At(int day, int hour, int minute, int second)
{
    return EncodeDateTime(2024, 6, day, hour, minute, second, 0);
}

// Every file below the folder, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path &folder)
{
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// A string-voltage, a monoblock-voltage and an ohmic-value input of the
// controller's string 1.
void AddInputs(TDeviceInputs &inputs, int r3300Id)
{
    const auto add = [&](TItemClass kind, int id, const char *deviceType, int monoblock, int scope,
                         const char *name) {
        TDeviceInput &input = *inputs.Add(kind);
        input.SetDeviceInputID(id);
        input.SetR3300ID(r3300Id);
        input.SetDeviceType(deviceType);
        input.SetMBStringNum(1);
        input.SetMBNum(monoblock);
        input.SetScopeHierarchyId(scope);
        input.SetMeasurementTypeId(1);
        input.SetDeviceName(name);
        input.EndUpdate();
    };
    add(&TDeviceInputStringVoltage::StaticClass(), StringInputID, "3", 0, 12, "String 1");
    add(&TDeviceInputMonoblockVoltage::StaticClass(), BlockInputID, "1", 1, 13, "Block 1");
    add(&TDeviceInputImpedance::StaticClass(), OhmicInputID, "5", 1, 14, "Ohmic 1");
}

void AddHeader(TDeviceInputDataHeaders &headers, int id, int inputId, TDateTime start)
{
    TDeviceInputDataHeader &header = *headers.Add();
    header.SetDeviceInputDataHeaderID(id);
    header.SetDeviceInputID(inputId);
    header.SetStartDate(start);
    header.SetMode("D");
    header.EndUpdate();
}

// A discharge summary header whose discharge lasted `seconds` from its start.
void AddDischargeHeader(TDeviceInputDataHeaders &headers, int id, int inputId, TDateTime start, int seconds)
{
    auto &header = static_cast<TDischargeSummaryHeader &>(*headers.Add(&TDischargeSummaryHeader::StaticClass()));
    header.SetDeviceInputDataHeaderID(id);
    header.SetDeviceInputID(inputId);
    header.SetStartDate(start);
    header.SetMode("D");
    if (seconds > 0) {
        header.SetStartTime(start);
        header.SetEndTime(start + seconds * OneSecond);
    }
    header.EndUpdate();
}

void AddSample(TDeviceInputDataDetails &samples, int id, int headerId, TDateTime time, float value)
{
    TDeviceInputDataDetail &sample = *samples.Add();
    sample.SetDeviceInputDataDetailID(id);
    sample.SetDeviceInputDataHeaderID(headerId);
    sample.SetRecordedTime(time);
    sample.SetValue(value);
    sample.EndUpdate();
}

void AddSummary(TDeviceInputSummarys &summaries, int id, int inputId, TDateTime time)
{
    TDeviceInputSummary &summary = *summaries.Add();
    summary.SetDeviceInputSummaryID(id);
    summary.SetDeviceInputID(inputId);
    summary.SetInputTime(time);
    summary.SetAverage(54.5F);
    summary.EndUpdate();
}

// A scratch database with an engine and the registry over it, a clock that
// reads 5 March 2024 14:07:09, and an export root and a log folder in a
// temporary folder of the test's own.
class DownloadExportFiles : public EngineDataDatabase {
protected:
    DownloadExportFiles() : FClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)) {}

    TDownloadExportOptions Options(bool xml = false, bool csv = true) const
    {
        TDownloadExportOptions options;
        options.ExportXMLData = xml;
        options.ExportCSVData = csv;
        options.ExportRoot = ExportRoot();
        options.LogFolder = LogFolder();
        return options;
    }
    fs::path ExportRoot() const { return FFolder / "Data" / "Exports"; }
    fs::path LogFolder() const { return FFolder / "LOG"; }

    // A stored controller of the name, known to the registry.
    int AddController(const std::string &siteName)
    {
        const int r3300Id = Stored<TCvR3300>([&](TCvR3300 &r3300) { r3300.SetSiteName(siteName); });
        FEngine.Services().Controllers().Load();
        return r3300Id;
    }

    TTempFolder FFolder;
    TFakeClock FClock;
};

// ---- download logs ----

TEST_F(DownloadExportFiles, DownloadLogsTakeTheSmallestFreeNumberFromTwo)
{
    const int north = AddController("North Hall");
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    const fs::path folder = LogFolder() / "Downloads";

    const fs::path first = files.WriteLogFile(north, 2, 1);
    EXPECT_EQ(first, folder / "Download2.log");
    const TIniFile log(first.string());
    EXPECT_EQ(log.ReadString("Download", "R3300ID", ""), std::to_string(north));
    EXPECT_EQ(log.ReadString("Download", "Sitename", ""), "North Hall");
    EXPECT_EQ(log.ReadString("Download", "Type", ""), "Discharge");
    EXPECT_EQ(log.ReadString("Download", "String", ""), "2");
    EXPECT_NEAR(KroStrToFloat(log.ReadString("Download", "LogTime", "")), Now().Value, OneMillisecond);

    EXPECT_EQ(files.WriteLogFile(north, 1, 2), folder / "Download3.log");
    fs::remove(first);
    EXPECT_EQ(files.WriteLogFile(north, 1, 3), folder / "Download2.log");
    EXPECT_EQ(TIniFile(first.string()).ReadString("Download", "Type", ""), "Impedance");
    EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{"Download2.log", "Download3.log"}));

    // A folder that cannot take the log, not even from root (tests may run
    // as root): the failure comes in the system's own terms.
    const fs::path procFolder = FFolder / "Proc";
    fs::create_directories(procFolder);
    fs::create_directory_symlink("/proc/self", procFolder / "Downloads");
    TDownloadExportOptions options = Options();
    options.LogFolder = procFolder;
    const std::string error =
        ErrorOf([&] { TDownloadExportFiles(FEngine.Services(), FEngine, options).WriteLogFile(north, 1, 0); });
    EXPECT_TRUE(error.starts_with("EInOutError: ")) << error;
}

TEST_F(DownloadExportFiles, ALineBreakInTheSiteNameAddsNoKeyToTheDownloadLog)
{
    const int north = AddController("North\r\nR3300ID=99");
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());

    const TIniFile log(files.WriteLogFile(north, 1, 0).string());
    EXPECT_EQ(log.ReadString("Download", "R3300ID", ""), std::to_string(north));
    EXPECT_EQ(log.ReadString("Download", "Sitename", ""), "North  R3300ID=99");
}

TEST_F(DownloadExportFiles, TheNumberSearchGoesOnPast65536WithoutOverwriting)
{
    const int north = AddController("North Hall");
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    const fs::path folder = LogFolder() / "Downloads";
    fs::create_directories(folder);
    // Every number up to the last one the search once tried is taken.
    for (int number = 2; number <= 65535; ++number) {
        const std::string name = (folder / ("Download" + std::to_string(number) + ".log")).string();
        const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(handle, 0) << name;
        ::close(handle);
    }

    const fs::path edge = files.WriteLogFile(north, 1, 0);
    EXPECT_EQ(edge, folder / "Download65536.log");
    const std::string edgeContent = ReadWholeFile(edge);
    EXPECT_NE(edgeContent.find("Type=Charge"), std::string::npos);

    EXPECT_EQ(files.WriteLogFile(north, 2, 1), folder / "Download65537.log");
    EXPECT_EQ(ReadWholeFile(edge), edgeContent);
    EXPECT_EQ(ReadWholeFile(folder / "Download2.log"), "");
}

// ---- Downloads.csv ----

TEST_F(DownloadExportFiles, DownloadsCsvKeepsEightFieldsPerLineWhateverTheTexts)
{
    const int north = AddController("North, Bay \"2\"\nUpper");
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    const std::string baseName = (ExportRoot() / "North" / "North - [Charge][String 1][05-Mar-24][14.07.09]").string();

    files.LogDownload(north, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), 1709647629, baseName, true, "", 0);
    files.LogDownload(north, EncodeDateTime(2024, 3, 6, 8, 0, 0, 0), 7, "", false,
                      "Read failed: \"time-out\", 3 tries\r\nnext line", 2);
    files.LogDownload(north, EncodeDateTime(2024, 3, 6, 9, 30, 0, 0), 0, "", false, "refused", 5);

    const std::string id = std::to_string(north);
    const std::string site = "North, Bay \"2\"\nUpper";
    EXPECT_EQ(CsvRecords(ReadWholeFile(LogFolder() / "Downloads.csv")),
              (std::vector<std::vector<std::string>>{
                  {"2024-03-05 14:07:09", id, site, "Charge", "1709647629",
                   "North - [Charge][String 1][05-Mar-24][14.07.09]", "Success", ""},
                  {"2024-03-06 08:00:00", id, site, "Summary", "7", "", "Fail",
                   "Read failed: \"time-out\", 3 tries\r\nnext line"},
                  {"2024-03-06 09:30:00", id, site, "Unknown", "0", "", "Fail", "refused"},
              }));
}

TEST_F(DownloadExportFiles, PlainTextsInDownloadsCsvStandUnquoted)
{
    const int north = AddController("North Hall");
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());

    files.LogDownload(north, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), 12, "", false, "No reply", 1);

    EXPECT_EQ(ReadWholeFile(LogFolder() / "Downloads.csv"),
              "2024-03-05 14:07:09," + std::to_string(north) + ",North Hall,Discharge,12,,Fail,No reply\r\n");
}

// ---- data exports ----

TEST_F(DownloadExportFiles, AChargeExportIsDatedByTheLastStringVoltageHeader)
{
    const int north = AddController("North Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDeviceInputDataHeaders headers;
    AddHeader(headers, 500, StringInputID, At(10, 12, 0, 0));
    AddHeader(headers, 501, BlockInputID, At(10, 13, 0, 0));
    AddHeader(headers, 502, StringInputID, At(10, 12, 30, 5));
    AddHeader(headers, 503, BlockInputID, At(10, 13, 30, 0));
    TDeviceInputDataDetails samples;
    AddSample(samples, 1, 502, At(10, 12, 30, 5), 54.5F);
    AddSample(samples, 2, 503, At(10, 12, 30, 5), 13.25F);
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());

    const std::string baseName = files.ExportEvent(north, 1, samples, headers, inputs, 0);

    const fs::path folder = ExportRoot() / "North Hall";
    EXPECT_EQ(baseName, (folder / "North Hall - [Charge][String 1][10-Jun-24][12.30.05]").string());
    EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{"North Hall - [Charge][String 1][10-Jun-24][12.30.05].csv"}));
    const std::string csv = ReadWholeFile(baseName + ".csv");
    EXPECT_NE(csv.find("54.5"), std::string::npos) << csv;
    EXPECT_NE(csv.find("13.25"), std::string::npos) << csv;
}

TEST_F(DownloadExportFiles, TheKindTagAndTheDischargeDurationNameTheExport)
{
    struct TCase {
        int Type;
        int Header; // 0 none, 1 plain, 2 discharge summary header
        int Seconds;
        std::string Name;
    };
    const std::vector<TCase> cases = {
        {1, 2, 3600, "North Hall - [Discharge][String 1][10-Jun-24][12.00.00][3600s]"},
        {1, 2, 0, "North Hall - [Discharge][String 1][10-Jun-24][12.00.00]"},
        {1, 1, 0, "North Hall - [Discharge][String 1][10-Jun-24][12.00.00]"},
        {0, 2, 59, "North Hall - [Charge][String 1][10-Jun-24][12.00.00][59s]"},
        {4, 1, 0, "North Hall - [Unknown][String 1][10-Jun-24][12.00.00]"},
        // Without a string-voltage header the export is dated now.
        {1, 0, 0, "North Hall - [Discharge][String 1][05-Mar-24][14.07.09]"},
    };
    const int north = AddController("North Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    for (const TCase &c : cases) {
        TDeviceInputDataHeaders headers;
        AddHeader(headers, 600, BlockInputID, At(11, 9, 0, 0));
        if (c.Header == 1)
            AddHeader(headers, 601, StringInputID, At(10, 12, 0, 0));
        if (c.Header == 2)
            AddDischargeHeader(headers, 601, StringInputID, At(10, 12, 0, 0), c.Seconds);
        const std::string baseName = files.ExportEvent(north, 1, TDeviceInputDataDetails(), headers, inputs, c.Type);
        EXPECT_EQ(baseName, (ExportRoot() / "North Hall" / c.Name).string()) << c.Type << " " << c.Header;
        EXPECT_TRUE(fs::exists(baseName + ".csv")) << c.Name;
    }
}

TEST_F(DownloadExportFiles, ADischargeExportWritesRecordXmlAndCsvAndReplacesAnEarlierOne)
{
    const int north = AddController("North Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDeviceInputDataHeaders headers;
    AddDischargeHeader(headers, 700, StringInputID, At(10, 12, 0, 0), 3600);
    TDeviceInputDataDetails samples;
    AddSample(samples, 1, 700, At(10, 12, 0, 0), 54.5F);
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options(true, true));
    const std::string name = "North Hall - [Discharge][String 1][10-Jun-24][12.00.00][3600s]";
    const fs::path folder = ExportRoot() / "North Hall";
    fs::create_directories(folder);
    WriteWholeFile(folder / (name + ".xml"), "an earlier export");

    const std::string baseName = files.ExportEvent(north, 1, samples, headers, inputs, 1);

    EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{name + ".csv", name + ".xml"}));
    const std::string xml = ReadWholeFile(baseName + ".xml");
    EXPECT_EQ(xml.find("an earlier export"), std::string::npos);
    for (const char *text : {"North Hall", "String 1", "DischargeSummaryHeader", "54.5"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
}

TEST_F(DownloadExportFiles, WithBothDataFormatsOffNoDataFileIsWritten)
{
    const int north = AddController("North Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDeviceInputDataHeaders headers;
    AddHeader(headers, 500, StringInputID, At(10, 12, 0, 0));
    TDeviceInputSummarys summaries;
    AddSummary(summaries, 1, StringInputID, At(10, 0, 0, 0));
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options(false, false));

    EXPECT_EQ(files.ExportEvent(north, 1, TDeviceInputDataDetails(), headers, inputs, 0),
              (ExportRoot() / "North Hall" / "North Hall - [Charge][String 1][10-Jun-24][12.00.00]").string());
    files.ExportSummaries(north, 1, summaries, inputs, 2);
    files.WriteLogFile(north, 1, 0);

    EXPECT_EQ(FilesBelow(ExportRoot()), std::set<std::string>{});
    EXPECT_EQ(FilesBelow(LogFolder()), std::set<std::string>{"Downloads/Download2.log"});
}

TEST_F(DownloadExportFiles, ASummaryExportIsDatedByItsEarliestStringVoltageSummaryAndCountsItsDays)
{
    struct TCase {
        int Type;
        std::vector<std::pair<int, TDateTime>> Summaries; // input, time
        std::string Name;
    };
    const TDateTime now = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    const auto february = [](int day) { return EncodeDate(2024, 2, day); };
    const std::vector<TCase> cases = {
        // An impedance download has no string-voltage summaries.
        {3, {{OhmicInputID, february(10)}}, "North Hall - [Impedance][String 2][05-Mar-24][14.07.09][0 Days]"},
        {2,
         {{StringInputID, february(11)},
          {BlockInputID, february(9)},
          {StringInputID, february(10)},
          {BlockInputID, february(10)},
          {StringInputID, february(11)}},
         "North Hall - [Summary][String 2][10-Feb-24][00.00.00][2 Days]"},
        // Summaries later than now leave the export dated now.
        {2, {{StringInputID, now + 1.0}}, "North Hall - [Summary][String 2][05-Mar-24][14.07.09][1 Days]"},
        {5, {}, "North Hall - [Unknown][String 2][05-Mar-24][14.07.09][0 Days]"},
    };
    const int north = AddController("North Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    for (const TCase &c : cases) {
        TDeviceInputSummarys summaries;
        int id = 0;
        for (const auto &[input, time] : c.Summaries)
            AddSummary(summaries, ++id, input, time);
        const std::string baseName = files.ExportSummaries(north, 2, summaries, inputs, c.Type);
        EXPECT_EQ(baseName, (ExportRoot() / "North Hall" / c.Name).string());
        EXPECT_TRUE(fs::exists(baseName + ".csv")) << c.Name;
    }
}

TEST_F(DownloadExportFiles, AnExportForAControllerNotStoredFails)
{
    TDeviceInputs inputs;
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());

    const TDeviceInputDataHeaders headers;
    EXPECT_EQ(ErrorOf([&] { files.ExportEvent(999, 1, TDeviceInputDataDetails(), headers, inputs, 0); }),
              "EDownloadExport: No controller is stored with the id 999");
    EXPECT_EQ(ErrorOf([&] { files.ExportSummaries(999, 1, TDeviceInputSummarys(), inputs, 2); }),
              "EDownloadExport: No controller is stored with the id 999");
    EXPECT_EQ(ErrorOf([&] { files.ExportStructure(999); }),
              "EDownloadExport: No controller is stored with the id 999");
    EXPECT_EQ(FilesBelow(FFolder.Path()), std::set<std::string>{});
}

// ---- site structure ----

TEST_F(DownloadExportFiles, TheSiteStructureIsWrittenOnceAndNeverReplaced)
{
    const int north = AddController("North Hall");
    Stored<TSiteInfo>([&](TSiteInfo &site) {
        site.SetR3300ID(north);
        site.SetDescription("Bay 2 of the north hall");
    });
    AddInput(north, 1, 0, 2, 3, "String 1 voltage");
    AddInput(north, 1, 1, 1, 1, "Block 1 voltage");
    LoadStore();
    TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
    const fs::path folder = ExportRoot() / "North Hall";

    files.ExportStructure(north);

    EXPECT_EQ(FilesBelow(folder), std::set<std::string>{"SITE STRUCTURE.xml"});
    const std::string xml = ReadWholeFile(folder / "SITE STRUCTURE.xml");
    for (const char *text : {"North Hall", "Bay 2 of the north hall", "String 1 voltage", "Block 1 voltage"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;

    // A later limits download of the site, with a changed structure.
    AddInput(north, 1, 2, 1, 1, "Block 2 voltage");
    LoadStore();
    files.ExportStructure(north);
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    files.ExportStructure(*FEngine.Sites().GetR3300(north), nullptr, inputs);

    EXPECT_EQ(ReadWholeFile(folder / "SITE STRUCTURE.xml"), xml);
    EXPECT_EQ(FilesBelow(folder), std::set<std::string>{"SITE STRUCTURE.xml"});
}

// ---- site names as folder and file names ----

TEST_F(DownloadExportFiles, SiteNamesStayInsideTheirFolders)
{
    const std::vector<std::string> names = {"..", ".", "../../Outside", "North/South", "\\Bay\\2", "Bay\x01\x7F",
                                            "C1\xC2\x85name"};
    for (const std::string &name : names) {
        const int r3300Id = AddController(name);
        TDeviceInputs inputs;
        AddInputs(inputs, r3300Id);
        TDeviceInputDataHeaders headers;
        AddHeader(headers, 500, StringInputID, At(10, 12, 0, 0));
        TDownloadExportFiles files(FEngine.Services(), FEngine, Options());
        const std::string component = SiteNameToPathComponent(name);
        const fs::path folder = ExportRoot() / component;

        const std::string event = files.ExportEvent(r3300Id, 1, TDeviceInputDataDetails(), headers, inputs, 1);
        const std::string summaries = files.ExportSummaries(r3300Id, 1, TDeviceInputSummarys(), inputs, 3);
        files.ExportStructure(*FEngine.Sites().GetR3300(r3300Id), nullptr, inputs);
        TDownloadTiming timing(FEngine.Services(), LogFolder());
        timing.Add(*inputs.GetItem(0), 0, 1, At(10, 12, 0, 0), At(10, 12, 0, 1));
        const fs::path timingFile = timing.Save();

        EXPECT_EQ(event, (folder / (component + " - [Discharge][String 1][10-Jun-24][12.00.00]")).string());
        EXPECT_EQ(summaries, (folder / (component + " - [Impedance][String 1][05-Mar-24][14.07.09][0 Days]")).string());
        EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{fs::path(event + ".csv").filename().string(),
                                                               fs::path(summaries + ".csv").filename().string(),
                                                               "SITE STRUCTURE.xml"}))
            << name;
        EXPECT_EQ(timingFile, LogFolder() / ("Velto Server - Download Timing - " + component +
                                             " - 2024-03-05 14.07.09.csv"));
        fs::remove_all(folder);
        fs::remove_all(LogFolder());
        // Nothing was written anywhere else.
        EXPECT_EQ(FilesBelow(FFolder.Path()), std::set<std::string>{}) << name;
    }
}

// ---- download timing ----

TEST_F(DownloadExportFiles, TheTimingFileHasALinePerInputReadAndIsNamedAfterTheSite)
{
    const int north = AddController("North, Hall");
    TDeviceInputs inputs;
    AddInputs(inputs, north);
    TDownloadTiming timing(FEngine.Services(), LogFolder());
    const TDateTime start = EncodeDateTime(2024, 3, 5, 14, 0, 0, 0);

    timing.Add(*inputs.GetItem(0), 0, 2, start, EncodeDateTime(2024, 3, 5, 14, 0, 1, 500));
    timing.Add(*inputs.GetItem(1), 1, 2, EncodeDateTime(2024, 3, 5, 14, 0, 1, 500),
               EncodeDateTime(2024, 3, 5, 14, 0, 4, 250));
    const fs::path file = timing.Save();

    EXPECT_EQ(file, LogFolder() / "Velto Server - Download Timing - North, Hall - 2024-03-05 14.07.09.csv");
    EXPECT_EQ(ReadWholeFile(file), "TDeviceInputStringVoltage,100,\"North, Hall\",1/2,1,0,2024-03-05 14:00:00,"
                                   "2024-03-05 14:00:01,1500\r\n"
                                   "TDeviceInputMonoblockVoltage,101,\"North, Hall\",2/2,1,1,2024-03-05 14:00:01,"
                                   "2024-03-05 14:00:04,2750\r\n");
}

TEST_F(DownloadExportFiles, ATimingFileWithoutInputsOrFolder)
{
    const TLogCapture capture;
    const fs::path empty = TDownloadTiming(FEngine.Services(), LogFolder()).Save();
    EXPECT_EQ(empty, LogFolder() / "Velto Server - Download Timing -  - 2024-03-05 14.07.09.csv");
    EXPECT_EQ(ReadWholeFile(empty), "");

    // A file where the log folder should be.
    WriteWholeFile(FFolder / "NoFolder", "");
    EXPECT_EQ(TDownloadTiming(FEngine.Services(), FFolder / "NoFolder").Save(), fs::path());
    const fs::path unsaved = FFolder / "NoFolder" / "Velto Server - Download Timing -  - 2024-03-05 14.07.09.csv";
    EXPECT_EQ(TLogCapture::Containing("Failed to save memory download time to file:" + unsaved.string()).size(), 1U);
}

} // namespace
