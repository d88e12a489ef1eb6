#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uExportArchivePassword.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportedFileInfo.h"
#include "importexport/uExporterXMLFileFormat.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/exports/uExporterCSVFileFormat.h"
#include "model/exports/uItemXmlReader.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace {

namespace fs = std::filesystem;

const TDateTime Start = EncodeDateTime(2024, 5, 5, 8, 7, 9, 0);

std::vector<std::string> FolderNames(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ExportFileNames, EachMemoryTypeNamesItsFiles)
{
    const std::string folder = "/srv/Exports/InProgress/Job 4/Exports/";
    const struct {
        int MemoryType;
        std::string BaseName;
    } cases[] = {
        {0, "Site A - [Summary][String 2][05-May-24]"},
        {1, "Site A - [Charge][String 2][05-May-24][08.07.09]"},
        {2, "Site A - [Discharge][String 2][05-May-24][08.07.09]"},
        {3, "Site A - [Alarms][05-May-24]"},
        {4, "Site A - [CommStats][05-May-24]"},
        {5, "SITE STRUCTURE"},
        {6, "Site A - [SiteLogs][05-May-24][08.07.09]"},
        {9, "Site A - [Discharge][String 2][05-May-24][08.07.09]"},
        {10, "Site A - [Charge][String 2][05-May-24][08.07.09]"},
        {11, "Site A - [Summary][String 2][05-May-24][08.07.09]"},
        {12, "Site A - [Alarms]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.MemoryType);
        EXPECT_EQ(ExportBaseName(c.MemoryType, folder, "Site A", 2, Start), folder + c.BaseName);
    }
    for (const int nothing : {-1, 7, 8, 13})
        EXPECT_EQ(ExportBaseName(nothing, folder, "Site A", 2, Start), "") << nothing;

    const std::string discharge = ExportBaseName(2, folder, "Site A", 2, Start);
    EXPECT_EQ(ExportEventFileName(discharge, 0, "xml"), discharge + "[0s].xml");
    EXPECT_EQ(ExportEventFileName(discharge, 3725, "CSV"), discharge + "[3725s].csv");
    EXPECT_EQ(ExportFileName(folder + "SITE STRUCTURE", "Sim"), folder + "SITE STRUCTURE.sim");
    EXPECT_EQ(ExportFileName(folder + "SITE STRUCTURE", "pdf"), folder + "SITE STRUCTURE");
}

// A site name goes into file names as it stands but for "/" and NUL, so
// every file lies in the job's folder and the importer reads the name back.
TEST(ExportFileNames, ASiteNameNeverLeavesTheFolder)
{
    const std::string folder = "/srv/Exports/InProgress/Job 4/Exports/";
    const struct {
        std::string SiteName;
        std::string InName;
    } cases[] = {
        {"../../etc/cron.d/x", ".._.._etc_cron.d_x"},
        {"..", ".."},
        {std::string("Hall\0B", 6), "Hall_B"},
        {"Site: A\\B *?\"<>| (Deleted)", "Site: A\\B *?\"<>| (Deleted)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.InName);
        EXPECT_EQ(ExportFileSiteName(c.SiteName), c.InName);
        for (const int memoryType : {0, 1, 2, 3, 4, 6, 9, 10, 11, 12}) {
            const std::string name = ExportBaseName(memoryType, folder, c.SiteName, 1, Start);
            EXPECT_EQ(fs::path(name).parent_path().string() + "/", folder) << name;
            EXPECT_TRUE(fs::path(name).filename().string().starts_with(c.InName + " - [")) << name;
            EXPECT_EQ(name.find('\0'), std::string::npos);
        }
    }
}

TEST(ExportFileTypes, TypesNameTheirWriters)
{
    EXPECT_EQ(SplitExportFileTypes(" xml, CSV,,sim ,"), (std::vector<std::string>{"xml", "CSV", "sim"}));
    EXPECT_EQ(SplitExportFileTypes(""), std::vector<std::string>{});

    TTempFolder temp;
    const TDeviceInputs inputs;
    const struct {
        const char *Type;
        const char *Extension;
        bool Xml, Csv;
    } cases[] = {
        {"xml", ".xml", true, false}, {"XML", ".xml", true, false}, {"Sim", ".sim", true, false},
        {"csv", ".csv", false, true}, {"CsV", ".csv", false, true}, {"pdf", "", false, false},
        {"", "", false, false},       {"xmlx", "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        const std::unique_ptr<TExporterFileFormat> format =
            CreateExporterFileFormat(c.Type, inputs, temp.File("ExportID.txt"));
        EXPECT_EQ(dynamic_cast<TExporterXMLFileFormat *>(format.get()) != nullptr, c.Xml);
        EXPECT_EQ(dynamic_cast<TExporterCSVFileFormat *>(format.get()) != nullptr, c.Csv);
        EXPECT_EQ(ExportFileExtension(c.Type), c.Extension);
    }
}

// The writers over records of one site: a string of two monoblock voltages
// and a string voltage, one discharge of two samples per input.
class ExportFormats : public testing::Test {
protected:
    ExportFormats()
    {
        SiteStructureFiles::RegisterClasses();
        RegisterExporterClasses();
        int key = 100;
        for (int monoblock = 1; monoblock <= 2; ++monoblock)
            SiteStructureFiles::AddInput<TDeviceInputMonoblockVoltage>(FInputs, key++, 1, monoblock);
        SiteStructureFiles::AddInput<TDeviceInputStringVoltage>(FInputs, key++, 1, 0);
        int header = 10;
        for (const TDeviceInput *input : FInputs.Records()) {
            TDeviceInputDataHeader &h = *FHeaders.Add();
            {
                TItemUpdate bracket(h, false);
                h.SetDeviceInputDataHeaderID(++header);
                h.SetDeviceInputID(input->GetDeviceInputID());
                h.SetStartDate(Start);
                h.SetMode("D");
            }
            for (int i = 0; i < 2; ++i) {
                TDeviceInputDataDetail &d = *FDetails.Add();
                TItemUpdate bracket(d, false);
                d.SetDeviceInputDataDetailID(FDetails.Count());
                d.SetDeviceInputDataHeaderID(header);
                d.SetValue(12.25F + static_cast<float>(i));
                d.SetRecordedTime(Start + i * OneSecond);
            }
        }
        TDeviceInputSummary &s = *FSummaries.Add();
        {
            TItemUpdate bracket(s, false);
            s.SetDeviceInputSummaryID(70);
            s.SetDeviceInputID(100);
            s.SetInputTime(Start);
            s.SetAverage(13.25F);
        }
        auto &event = *static_cast<TCvEvMBVoltage *>(FAlarms.Add(&TCvEvMBVoltage::StaticClass()));
        {
            TItemUpdate bracket(event, false);
            event.SetEventID(7);
            event.SetR3300ID(4);
            event.SetEventTime(Start);
            event.SetReading("14.9");
        }
        TSiteLog &log = *FSiteLogs.Add();
        {
            TItemUpdate bracket(log, false);
            log.SetSiteLogID(3);
            log.SetR3300ID(4);
            log.SetTimestamp(Start);
            log.SetComment("Block 2 replaced");
        }
        TSiteCommStats &stats = *FCommStats.Add();
        {
            TItemUpdate bracket(stats, false);
            stats.SetSiteCommStatsID(4);
            stats.SetR3300ID(4);
        }
        TCvR3300 &r3300 = *FR3300s.Add();
        {
            TItemUpdate bracket(r3300, false);
            r3300.SetR3300ID(4);
            r3300.SetSiteName("Site A");
        }
        TSiteInfo &info = *FSiteInfoes.Add();
        {
            TItemUpdate bracket(info, false);
            info.SetSiteInfoID(8);
            info.SetR3300ID(4);
        }
    }
    ~ExportFormats() override { UnRegisterExporterClasses(); }

    std::unique_ptr<TExporterFileFormat> Format(const std::string &type) const
    {
        return CreateExporterFileFormat(type, FInputs, FTemp.File("ExportID.txt"));
    }
    // What each Save writes, by the writer of `type`, to `path`.
    using TSave = std::function<void(const TExporterFileFormat &, const std::string &)>;
    std::vector<std::pair<std::string, TSave>> Saves() const
    {
        return {
            {"summaries", [this](const auto &f, const auto &p) { f.SaveSummaries(FSummaries, p); }},
            {"charges", [this](const auto &f, const auto &p) { f.SaveCharges(FHeaders, FDetails, p); }},
            {"discharges", [this](const auto &f, const auto &p) { f.SaveDischarges(FHeaders, FDetails, p); }},
            {"alarms", [this](const auto &f, const auto &p) { f.SaveAlarms(FAlarms, p); }},
            {"site logs", [this](const auto &f, const auto &p) { f.SaveSiteLogs(FSiteLogs, p); }},
            {"statistics", [this](const auto &f, const auto &p) { f.SaveCommStats(FCommStats, p); }},
            {"structure", [this](const auto &f, const auto &p) { f.SaveDeviceInputs(FR3300s, FSiteInfoes, p); }},
        };
    }
    static std::unique_ptr<TExportItems> Read(const std::string &path)
    {
        auto items = std::make_unique<TExportItems>();
        TItemXmlReader().LoadItemsFromXmlFile(*items, path);
        return items;
    }

    TTempFolder FTemp;
    TDeviceInputs FInputs;
    TDeviceInputDataHeaders FHeaders;
    TDeviceInputDataDetails FDetails;
    TDeviceInputSummarys FSummaries;
    TCvEvents FAlarms;
    TSiteLogs FSiteLogs;
    TSiteCommStatses FCommStats;
    TCvR3300s FR3300s;
    TSiteInfoes FSiteInfoes;
};

// "xml" and "csv" of one discharge: two files of one base name, one of each
// form.
TEST_F(ExportFormats, XmlAndCsvGiveTwoFilesOfOneBaseName)
{
    const std::string base = ExportBaseName(2, FTemp.File("Exports") + "/", "Site A", 1, Start);
    fs::create_directories(FTemp / "Exports");
    for (const std::string &type : SplitExportFileTypes("xml,csv"))
        Format(type)->SaveDischarges(FHeaders, FDetails, ExportEventFileName(base, 1, type));
    EXPECT_EQ(FolderNames(FTemp / "Exports"),
              (std::vector<std::string>{"Site A - [Discharge][String 1][05-May-24][08.07.09][1s].csv",
                                        "Site A - [Discharge][String 1][05-May-24][08.07.09][1s].xml"}));
    EXPECT_TRUE(ReadWholeFile(base + "[1s].xml").starts_with("<?xml"));
    EXPECT_FALSE(ReadWholeFile(base + "[1s].csv").starts_with("<"));
    EXPECT_NE(ReadWholeFile(base + "[1s].csv").find("12.25"), std::string::npos);
}

// Every Save of "sim" writes what "xml" writes, byte for byte.
TEST_F(ExportFormats, SimHoldsTheXmlContent)
{
    for (const auto &[what, save] : Saves()) {
        SCOPED_TRACE(what);
        save(*Format("xml"), FTemp.File("x.xml"));
        save(*Format("sim"), FTemp.File("x.sim"));
        ASSERT_TRUE(fs::is_regular_file(FTemp / "x.sim"));
        EXPECT_EQ(ReadWholeFile(FTemp / "x.sim"), ReadWholeFile(FTemp / "x.xml"));
        EXPECT_TRUE(ReadWholeFile(FTemp / "x.sim").starts_with("<?xml"));
    }
}

// What the record XML files carry reads back as the same records.
TEST_F(ExportFormats, XmlFilesReadBackAsTheirRecords)
{
    const auto format = Format("xml");
    format->SaveDischarges(FHeaders, FDetails, FTemp.File("d.xml"));
    const auto discharge = Read(FTemp.File("d.xml"));
    ASSERT_EQ(discharge->Count(), 1);
    const TExportItem &item = *discharge->GetItem(0);
    EXPECT_EQ(item.GetDeviceInputMonoblockVoltages().Count(), 2);
    EXPECT_EQ(item.GetDeviceInputStringVoltages().Count(), 1);
    ASSERT_EQ(item.GetDeviceInputDataHeaders().Count(), 3);
    ASSERT_EQ(item.GetDeviceInputDataDetails().Count(), 6);
    const TDeviceInputDataDetail *last = item.GetDeviceInputDataDetails().GetItemByPrimaryKey(6);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetValue(), 13.25F);
    EXPECT_EQ(last->GetDeviceInputDataHeaderID(), 13);
    EXPECT_EQ(last->GetRecordedTime(), Start + OneSecond);

    format->SaveAlarms(FAlarms, FTemp.File("a.xml"));
    const auto alarms = Read(FTemp.File("a.xml"));
    ASSERT_EQ(alarms->Count(), 1);
    ASSERT_EQ(alarms->GetItem(0)->GetCvEvMBVoltages().Count(), 1);
    EXPECT_EQ(alarms->GetItem(0)->GetCvEvMBVoltages().GetItem(0)->GetReading(), "14.9");
    EXPECT_EQ(alarms->GetItem(0)->GetDeviceInputMonoblockVoltages().Count(), 2);

    format->SaveDeviceInputs(FR3300s, FSiteInfoes, FTemp.File("SITE STRUCTURE.xml"));
    const auto structure = Read(FTemp.File("SITE STRUCTURE.xml"));
    ASSERT_EQ(structure->Count(), 1);
    ASSERT_EQ(structure->GetItem(0)->GetCvR3300s().Count(), 1);
    EXPECT_EQ(structure->GetItem(0)->GetCvR3300s().GetItem(0)->GetSiteName(), "Site A");
    EXPECT_EQ(structure->GetItem(0)->GetSiteInfoes().Count(), 1);
    EXPECT_EQ(structure->GetItem(0)->GetDeviceInputMonoblockVoltages().Count(), 2);
}

// Empty alarms and site logs write no file in any form; statistics write one
// in record XML also when there are none (the CSV form has none).
TEST_F(ExportFormats, EmptyListsWriteAFileOnlyForStatistics)
{
    const TCvEvents noAlarms;
    const TSiteLogs noLogs;
    const TSiteCommStatses noStats;
    for (const char *type : {"xml", "sim", "csv"}) {
        SCOPED_TRACE(type);
        const auto format = Format(type);
        format->SaveAlarms(noAlarms, FTemp.File("alarms"));
        format->SaveSiteLogs(noLogs, FTemp.File("logs"));
        format->SaveCommStats(noStats, FTemp.File("stats"));
        EXPECT_FALSE(fs::exists(FTemp / "alarms"));
        EXPECT_FALSE(fs::exists(FTemp / "logs"));
        EXPECT_EQ(fs::exists(FTemp / "stats"), std::string(type) != "csv");
        if (fs::exists(FTemp / "stats")) {
            EXPECT_EQ(Read(FTemp.File("stats"))->GetItem(0)->GetSiteCommStatses().Count(), 0);
            fs::remove(FTemp / "stats");
        }
    }
}

// The record is registered while the service runs, and the file name is
// cut to its field's length.
TEST_F(ExportFormats, TheExportedFileRecord)
{
    TItemClass registered = ItemClassByTagName("ExportedFileInfo");
    ASSERT_EQ(registered, &TExportedFileInfo::StaticClass());
    EXPECT_EQ(registered->PrimaryField(), "ExportedFileInfoID");
    EXPECT_EQ(registered->ObjectVersion(), 1);
    std::vector<std::string> fields;
    for (const TItemField &field : registered->Fields())
        fields.push_back(field.Name);
    EXPECT_EQ(fields, (std::vector<std::string>{"ExportedFileInfoID", "R3300ID", "Filename", "Filesize",
                                                "ExportType", "Timestamp", "ProcessingDuration"}));

    TExportedFileInfoes files;
    TExportedFileInfo &file = *files.Add();
    {
        TItemUpdate bracket(file, false);
        file.SetFilename(std::string(600, 'f'));
        file.SetFilesize(-1);
        file.SetExportType(3);
    }
    EXPECT_EQ(file.GetFilename().size(), 512u);
    EXPECT_EQ(file.GetFilesize(), -1);
    EXPECT_EQ(file.GetDisplayName(), "ExportedFileInfo");

    UnRegisterExporterClasses();
    EXPECT_EQ(ItemClassByTagName("ExportedFileInfo"), nullptr);
    RegisterExporterClasses();
}

TEST(ExportArchivePasswordTest, IsTheStoresSettingOrTheDefault)
{
    TTempFolder temp;
    ::setenv("VELTO_MACHINE_KEY", temp.File("machine.key").c_str(), 1);
    const std::string storeFile = temp.File("security.dat");
    EXPECT_EQ(ExportArchivePassword(storeFile), "QuenvalTorsmeBlo") << "no store";
    {
        TVeltoSecurity store(storeFile);
        store.SaveToFile();
    }
    EXPECT_EQ(ExportArchivePassword(storeFile), "QuenvalTorsmeBlo") << "an empty slot";
    {
        TVeltoSecurity store(storeFile);
        store.WriteData(VeltoSecuritySlot::ExportArchivePassword, "Site-Own-Secret1");
        store.SaveToFile();
    }
    EXPECT_EQ(ExportArchivePassword(storeFile), "Site-Own-Secret1");
    ::unsetenv("VELTO_MACHINE_KEY");
}
