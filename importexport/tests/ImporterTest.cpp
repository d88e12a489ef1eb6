#include "importexport/tests/ImporterFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "testing/uEncryptedItemXml.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace fs = std::filesystem;
using namespace SiteStructureFiles;

namespace {

constexpr int DischargeRows = 40;

// A discharge log of the R3302 configuration of the test files: the string's
// voltage and current and both blocks' voltages, one row a minute.
std::string DischargeCsv(int rows = DischargeRows, std::int64_t firstTime = 1700000000)
{
    std::string csv = "Discharge log;string 1\n,20|7,20|4,21|1,22|1\nTime,String A,String A,A1,A2\n";
    for (int row = 0; row < rows; ++row)
        csv += std::to_string(firstTime + row * 60) + "," + std::to_string(25.0 - row * 0.01) + ",-12.5," +
               std::to_string(12.5 - row * 0.005) + "," + std::to_string(12.4 - row * 0.005) + "\n";
    return csv;
}

class Importer : public ImporterFixture {
protected:
    // The sites by name, deleted or not.
    static std::map<std::string, int> Sites()
    {
        std::map<std::string, int> sites;
        const auto stored = StoredRecords<TCvR3300s>();
        for (const TCvR3300 *site : stored->Records())
            sites[site->GetSiteName()] = site->GetR3300ID();
        return sites;
    }

    static std::string Contents(const fs::path &file) { return ReadWholeFile(file); }

    // The import service's settings of encrypted files, in its store; an
    // empty text clears a slot.
    void StoreXmlCipher(const TItemXmlCipherSettings &cipher, const std::string &passPhrase)
    {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::ImportXmlMarker, cipher.Marker);
        store.WriteData(VeltoSecuritySlot::ImportXmlSalt, cipher.Salt);
        store.WriteData(VeltoSecuritySlot::ImportXmlInitialVector, cipher.InitialVector);
        store.WriteData(VeltoSecuritySlot::ImportXmlPassPhrase, passPhrase);
        store.SaveToFile();
    }

    // The record XML an export of the site writes: its structure, and for
    // string 1's first block (key 100 of the exporting system) a header of
    // three samples and two summaries, with one alarm of the site.
    std::string SealedSiteDocument(const std::string &siteName)
    {
        TExportXMLWriter writer;
        FillSiteStructure(writer, siteName);
        const TDateTime start = EncodeDateTime(2025, 6, 1, 8, 0, 0, 0);
        TDeviceInputDataHeaders headers;
        TDeviceInputDataHeader &header = *headers.Add();
        header.SetDeviceInputDataHeaderID(40);
        header.SetDeviceInputID(100);
        header.SetStartDate(start);
        header.SetMode("D");
        header.EndUpdate();
        writer.AddDataHeaders(headers);
        TDeviceInputDataDetails details;
        for (int i = 0; i < 3; ++i) {
            TDeviceInputDataDetail &detail = *details.Add();
            detail.SetDeviceInputDataDetailID(50 + i);
            detail.SetDeviceInputDataHeaderID(40);
            detail.SetValue(12.5F + static_cast<float>(i));
            detail.SetRecordedTime(start + i * OneSecond);
            detail.EndUpdate();
        }
        writer.AddDataDetails(details);
        TDeviceInputSummarys summaries;
        for (int i = 0; i < 2; ++i) {
            TDeviceInputSummary &summary = *summaries.Add();
            summary.SetDeviceInputSummaryID(60 + i);
            summary.SetDeviceInputID(100);
            summary.SetInputTime(start + i);
            summary.SetAverage(13.25F);
            summary.EndUpdate();
        }
        writer.AddDataSummaries(summaries);
        TItems &alarms = *writer.ExportItem().ItemClass()->FindField("CvEvents")->List(writer.ExportItem());
        auto &alarm = static_cast<TCvEvent &>(*alarms.Add(&TCvEvent::StaticClass()));
        alarm.SetEventID(70);
        alarm.SetR3300ID(7);
        alarm.SetEventTypeID(3);
        alarm.SetEventTime(start);
        alarm.EndUpdate();
        const fs::path file = FTemp / (siteName + ".plain.xml");
        writer.SaveToFile(file.string());
        return Contents(file);
    }
};

// The settings an installation stores for encrypted files: a salt of any
// bytes.
const TItemXmlCipherSettings SealedCipher{"VELTO-SEALED-SITE-MARKER-0123456", std::string("\x00\x9fsal\xfft\x01", 8),
                                          "sealed-iv-16byte"};
const std::string SealedPassPhrase = "sealed site phrase";

// The 7z an R3302 system exports: its configuration and limits documents
// and a discharge log give a new site on port 80 at the document's address,
// with the string-state table's limits, and the log's samples; the job ends
// complete at 100 of 100 steps, the archive in Complete, a history in 9.
TEST_F(Importer, SevenZipOfAnR3302SiteImportsItsDischarge)
{
    const fs::path archive = Upload7z("North.7z", {{"configuration.json", ConfigurationJson("North", "10.20.30.40")},
                                                    {"limits.json", LimitsJson(3)},
                                                    {"North - Discharge 2019.csv", DischargeCsv()}});
    StartImporter();
    const int key = QueueJob("North.7z");
    ASSERT_TRUE(PassUntilFinished({key}));

    const std::unique_ptr<TImportJob> job = Job(key);
    EXPECT_EQ(job->GetState(), ijsComplete) << job->GetReason();
    EXPECT_EQ(job->GetProgressActualStep(), 100);
    EXPECT_EQ(job->GetProgressTotalSteps(), 100);
    ASSERT_TRUE(Sites().contains("North"));
    const int site = Sites().at("North");
    EXPECT_EQ(job->GetR3300ID(), site);
    const std::unique_ptr<TCvR3300> controller = Loaded<TCvR3300>(site);
    EXPECT_EQ(controller->GetMonitorType(), 2);
    const auto connection = Loaded<TConnectionInfoSocket>(controller->GetConnectionInfoID());
    EXPECT_EQ(connection->GetHost(), "10.20.30.40");
    EXPECT_EQ(connection->GetPort(), 80);
    EXPECT_FALSE(connection->GetEnabled());

    // Block A2's limits of every string state, from the limits document.
    TIntegerList inputKeys;
    TVeltoServerEngine(FServices).DeviceInputs().GetDeviceInputIDsForR3300(site, inputKeys, true);
    bool limitFound = false;
    for (int i = 0; i < inputKeys.Count(); ++i) {
        const auto input = Loaded<TDeviceInput>(inputKeys.Get(i));
        if (input->GetScopeHierarchyId() == 22 && input->GetMeasurementTypeId() == 1) {
            EXPECT_EQ(input->GetVersion(), 3);
            EXPECT_EQ(input->GetIdleLimitHigh(), 14.6F);
            limitFound = true;
        }
    }
    EXPECT_TRUE(limitFound);

    EXPECT_GT(Count(&TDeviceInputDataHeader::StaticClass()), 0);
    EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), DischargeRows * 4);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{"North.7z"});
    EXPECT_EQ(Names(FLoggingFolder), std::vector<std::string>{"North-1.log"});
    EXPECT_EQ(Names(FWorkingFolder), std::vector<std::string>{});

    const auto histories = Histories();
    ASSERT_EQ(histories->Count(), 1);
    const TImportHistory &history = *histories->GetItem(0);
    EXPECT_EQ(history.GetState(), ijsComplete);
    EXPECT_EQ(history.GetBaseFileName(), "North.7z");
    EXPECT_EQ(history.GetFilesCount(), 3);
    EXPECT_EQ(history.GetTotalFileSize(), 3);
    EXPECT_EQ(history.GetReason(), "");
}

// An encrypted record XML file, alone or as the site structure of a zip
// beside an encrypted data file, opened with the import service's stored
// settings: the site is made with its inputs, and the file's header,
// samples, summaries and alarm are stored under it. While no pass phrase is
// stored a data file opens with its site's name.
TEST_F(Importer, AnEncryptedSiteStructureImportsItsSiteAndRecords)
{
    TExportXMLWriter structure;
    FillSiteStructure(structure, "Sealed");
    structure.SaveToFile(FTemp.File("structure.xml"));
    const std::string plainStructure = Contents(FTemp / "structure.xml");
    const std::string plainSite = SealedSiteDocument("Sealed");
    const struct {
        const char *Name;
        std::string StoredPassPhrase;
        std::string File;
        std::map<std::string, std::string> Entries; // of a zip; else the file's contents
        std::string Contents;
    } cases[] = {
        {"one file", SealedPassPhrase, "Sealed.xml", {},
         EncryptedItemXml(plainSite, SealedCipher, SealedPassPhrase)},
        {"a zip of the structure and a data file", SealedPassPhrase, "Sealed.zip",
         {{"SITE STRUCTURE.xml", EncryptedItemXml(plainStructure, SealedCipher, SealedPassPhrase)},
          {"Sealed - [Summary].xml", EncryptedItemXml(plainSite, SealedCipher, SealedPassPhrase)}},
         ""},
        {"a plain structure, a data file under the site's name", "", "Sealed.zip",
         {{"SITE STRUCTURE.xml", plainStructure},
          {"Sealed - [Summary].xml", EncryptedItemXml(plainSite, SealedCipher, "Sealed")}},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        StoreXmlCipher(SealedCipher, c.StoredPassPhrase);
        StartImporter();
        const std::string &file = c.File;
        if (c.Entries.empty())
            Upload(file, c.Contents);
        else
            UploadZip(file, c.Entries);
        const int key = QueueJob(file);
        ASSERT_TRUE(PassUntilFinished({key}));

        const std::unique_ptr<TImportJob> job = Job(key);
        EXPECT_EQ(job->GetState(), ijsComplete) << job->GetReason();
        ASSERT_TRUE(Sites().contains("Sealed"));
        const int site = Sites().at("Sealed");
        EXPECT_EQ(job->GetR3300ID(), site);
        TIntegerList inputKeys;
        TVeltoServerEngine(FServices).DeviceInputs().GetDeviceInputIDsForR3300(site, inputKeys, true);
        EXPECT_EQ(inputKeys.Count(), 6);
        EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 1);
        EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), 3);
        const auto summaries = StoredRecords<TDeviceInputSummarys>();
        ASSERT_EQ(summaries->Count(), 2);
        const auto input = Loaded<TDeviceInput>(summaries->GetItem(0)->GetDeviceInputID());
        EXPECT_EQ(input->GetR3300ID(), site);
        EXPECT_EQ(input->GetMBStringNum(), 1);
        EXPECT_EQ(input->GetMBNum(), 1);
        EXPECT_EQ(Count(&TCvEvent::StaticClass()), 1);
        EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{file});

        StopImporter();
        ClearData();
        for (TItemClass itemClass : {&TDeviceInputSummary::StaticClass(), &TCvEvent::StaticClass(),
                                     &TCvR3300::StaticClass(), &TDeviceInput::StaticClass()}) {
            TKroItemAccessLock access;
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(itemClass));
        }
    }
}

// An encrypted file the stored settings cannot open fails its job at once
// with a reason naming the set-up command to run, and stores nothing: a
// wrong pass phrase, settings missing, no marker stored.
TEST_F(Importer, AnEncryptedFileTheSettingsCannotOpenFailsWithTheCommandToRun)
{
    const std::string decompression =
        "The document cannot be decompressed: wrong pass phrase or damaged file; check the pass phrase, salt and "
        "initial vector (\"VeltoSetup store-import-xml-passphrase\", -salt, -iv)";
    const struct {
        const char *Name;
        TItemXmlCipherSettings Stored;
        std::string PassPhrase;
        std::string Reason;
        bool ReasonIsSuffix = false;
    } cases[] = {
        {"a wrong pass phrase", SealedCipher, "not the phrase", decompression},
        {"a wrong salt", {SealedCipher.Marker, "saltsalt", SealedCipher.InitialVector}, SealedPassPhrase,
         decompression},
        {"no initial vector nor pass phrase", {SealedCipher.Marker, SealedCipher.Salt, ""}, "",
         "The file is encrypted; store the import service's initial vector with \"VeltoSetup store-import-xml-iv\" "
         "and pass phrase with \"VeltoSetup store-import-xml-passphrase\""},
        {"no marker", {"", SealedCipher.Salt, SealedCipher.InitialVector}, SealedPassPhrase,
         "; an encrypted file begins with the import service's marker, which is not stored: store it with "
         "\"VeltoSetup store-import-xml-marker\"",
         true},
    };
    const std::string sealed = EncryptedItemXml(SealedSiteDocument("Sealed"), SealedCipher, SealedPassPhrase);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        StoreXmlCipher(c.Stored, c.PassPhrase);
        StartImporter();
        Upload("Sealed.xml", sealed);
        const int key = QueueJob("Sealed.xml");
        FImporter->TimerCallback();

        const std::unique_ptr<TImportJob> job = Job(key);
        EXPECT_EQ(job->GetState(), ijsFailed);
        const std::string reason = job->GetReason();
        if (c.ReasonIsSuffix)
            EXPECT_TRUE(reason.starts_with("The document is not well-formed XML") && reason.ends_with(c.Reason))
                << reason;
        else
            EXPECT_EQ(reason, c.Reason);
        const auto histories = Histories();
        ASSERT_EQ(histories->Count(), 1);
        EXPECT_EQ(histories->GetItem(0)->GetReason(), reason);
        EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
        EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);
        EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 0);
        EXPECT_EQ(Count(&TCvEvent::StaticClass()), 0);
        EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{});
        EXPECT_EQ(reason.find(SealedPassPhrase), std::string::npos);

        StopImporter();
        ClearData();
    }
}

// An archive of a site structure and two record files, one of them holding
// an alarm the database refuses to store (a trigger): that file fails with
// its line in the import's log and is not counted; the other two are
// imported, and the job and its history say two of three.
TEST_F(Importer, AFileWhoseAlarmsTheDatabaseRefusesIsNotCountedAsImported)
{
    const auto recordFile = [&](const std::function<void(TExportXMLWriter &)> &fill) {
        TExportXMLWriter writer;
        fill(writer);
        const fs::path file = FTemp / "record.xml";
        writer.SaveToFile(file.string());
        return Contents(file);
    };
    const std::string structure = recordFile([](TExportXMLWriter &writer) { FillSiteStructure(writer, "Hall"); });
    const std::string alarms = recordFile([](TExportXMLWriter &writer) {
        TItems &list = *writer.ExportItem().ItemClass()->FindField("CvEvents")->List(writer.ExportItem());
        auto &alarm = static_cast<TCvEvent &>(*list.Add(&TCvEvent::StaticClass()));
        alarm.SetEventID(7);
        alarm.SetR3300ID(7);
        alarm.SetEventTypeID(3);
        alarm.SetEventTime(EncodeDateTime(2025, 6, 1, 8, 0, 0, 0));
        alarm.EndUpdate();
    });
    UploadZip("Hall.zip", {{"SITE STRUCTURE.xml", structure}, {"Alarms.xml", alarms}, {"More.xml", structure}});
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("CREATE EXCEPTION E_ALARMS_REFUSED 'alarms refused'");
    }
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("CREATE TRIGGER T_ALARMS_REFUSED FOR " + access->ClassNameToTable(&TCvEvent::StaticClass()) +
                              " BEFORE INSERT AS BEGIN EXCEPTION E_ALARMS_REFUSED; END");
    }
    StartImporter();
    const int key = QueueJob("Hall.zip");
    ASSERT_TRUE(PassUntilFinished({key}));

    EXPECT_EQ(Job(key)->GetState(), ijsComplete) << Job(key)->GetReason();
    const auto histories = Histories();
    ASSERT_EQ(histories->Count(), 1);
    EXPECT_EQ(histories->GetItem(0)->GetState(), ijsComplete);
    EXPECT_EQ(histories->GetItem(0)->GetFilesCount(), 3);
    EXPECT_EQ(histories->GetItem(0)->GetTotalFileSize(), 2) << "the files imported without error";
    EXPECT_EQ(Count(&TCvEvent::StaticClass()), 0);
    const std::string log = Contents(FLoggingFolder / "Hall-1.log");
    const std::regex refused("Exception:[A-Za-z]+-Saving 1 Alarms failed importing file:[^\\n]*/Alarms\\.xml");
    EXPECT_TRUE(std::regex_search(log, refused)) << log;
    EXPECT_EQ(log.find(" importing file:"), log.rfind(" importing file:")) << "one file failed:\n" << log;
}

// A job that cannot be prepared fails at once: state 4, the reason, a history
// with -1 counts, no worker (nothing moves to Complete, no import log).
TEST_F(Importer, PreparationFailuresEndTheJobWithTheirReason)
{
    Upload("notes.txt", "x");
    UploadZip("data.zip", {{"North - Discharge 2019.csv", DischargeCsv()}});
    const fs::path emptyXml =
        Upload("empty.xml", R"(<?xml version="1.0" encoding="UTF-8"?><TExportItems><Items/></TExportItems>)");
    UploadZip("other.zip", {{"SITE STRUCTURE.xml", "x"}}, "another password");
    const fs::path clientExport = UploadZip("export.7z", {{"SITE STRUCTURE.xml", "x"}}, "");

    const struct {
        std::string File, Reason;
    } cases[] = {
        {"notes.txt", "Unknown file format:.txt"},
        {"data.zip", "Site configuration file not found"},
        {"empty.xml", "Configuration not found"},
        {"other.zip", "Incorrect passphrase"},
        {"export.7z", "Could not determine the Format of " + clientExport.string()},
        {"missing.xml", "Import file not found:missing.xml"},
    };
    StartImporter();
    std::vector<int> keys;
    for (const auto &c : cases)
        keys.push_back(QueueJob(c.File));
    FImporter->TimerCallback();

    const auto histories = Histories();
    ASSERT_EQ(histories->Count(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].File);
        const std::unique_ptr<TImportJob> job = Job(keys[i]);
        EXPECT_EQ(job->GetState(), ijsFailed);
        EXPECT_EQ(job->GetReason(), cases[i].Reason);
        const TImportHistory *history = nullptr;
        for (const TImportHistory *h : histories->Records())
            if (h->GetBaseFileName() == cases[i].File)
                history = h;
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->GetState(), ijsFailed);
        EXPECT_EQ(history->GetReason(), cases[i].Reason);
        EXPECT_EQ(history->GetFilesCount(), -1);
        EXPECT_EQ(history->GetTotalFileSize(), -1);
    }
    EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{});
    EXPECT_EQ(Names(FLoggingFolder), std::vector<std::string>{});
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
}

// A job's file name is a client's text: whatever it names outside the import
// folder is neither read (no site of its name appears) nor moved.
TEST_F(Importer, AFileNameLeadingOutOfTheImportFolderFailsUnread)
{
    const fs::path outside = FHome / "Outside.xml";
    WriteSiteStructure(outside.string(), "Outside");
    const std::string original = Contents(outside);
    fs::create_symlink(outside, FImportFolder / "link.xml");

    const std::string cases[] = {"../Outside.xml", outside.string(), "link.xml", "..", ""};
    StartImporter();
    std::vector<int> keys;
    for (const std::string &name : cases)
        keys.push_back(QueueJob(name));
    ASSERT_TRUE(PassUntilFinished(keys));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        const std::unique_ptr<TImportJob> job = Job(keys[i]);
        EXPECT_EQ(job->GetState(), ijsFailed);
        EXPECT_FALSE(job->GetReason().empty());
    }
    EXPECT_TRUE(fs::exists(outside) && Contents(outside) == original) << "the outside file was moved or changed";
    EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{});
    EXPECT_FALSE(Sites().contains("Outside"));
    EXPECT_EQ(Histories()->Count(), static_cast<int>(std::size(cases)));
}

// "Threads" 2 with five jobs: two workers in the first pass, the other jobs
// uploaded until workers are released; all end complete. The clock stands
// still, as it may for workers started within one millisecond.
TEST_F(Importer, TwoThreadsTakeFiveJobsTwoAtATime)
{
    const TFakeClock clock(EncodeDateTime(2026, 3, 1, 9, 0, 0, 0));
    SetSetting("Main", "Threads", "2");
    std::vector<int> keys;
    StartImporter();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Site " + std::to_string(i) + ".xml";
        UploadSiteStructure(name, "Site " + std::to_string(i));
        keys.push_back(QueueJob(name));
    }
    FImporter->TimerCallback();
    const std::vector<int> first = JobStates(keys);
    EXPECT_EQ(std::ranges::count(first, ijsUploaded), 3) << ::testing::PrintToString(first);

    ASSERT_TRUE(PassUntilFinished(keys));
    EXPECT_EQ(JobStates(keys), std::vector<int>(5, ijsComplete));
    EXPECT_EQ(Names(FCompleteFolder).size(), 5U);
    const auto histories = Histories();
    ASSERT_EQ(histories->Count(), 5);
    for (const TImportHistory *history : histories->Records()) {
        EXPECT_EQ(history->GetState(), ijsComplete);
        EXPECT_EQ(history->GetRequestTime(), Now());
    }
}

// A job that names its site keeps it; without an [Import] section stored
// duplicates stay (overwrite off), with it they are replaced.
TEST_F(Importer, ASetSiteIsKeptAndParametersDecideOverwriting)
{
    const struct {
        const char *Name;
        std::string Parameters;
        bool Replaced;
    } cases[] = {
        {"no [Import] section", "", false},
        {"overwrite off", "[Import]\r\nOverwriteDuplicates=0\r\n", false},
        {"overwrite on", "[Import]\r\nOverwriteDuplicates=1\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int site = StoreController();
        StartImporter();
        // The first import stores the log's records; the second meets them.
        const std::map<std::string, std::string> entries = {
            {"configuration.json", ConfigurationJson("Documented", "10.0.0.9")},
            {"North - Discharge 2019.csv", DischargeCsv()}};
        UploadZip("First.zip", entries);
        const int firstJob = QueueJob("First.zip", "", site);
        ASSERT_TRUE(PassUntilFinished({firstJob}));
        const auto firstHeaders = StoredRecords<TDeviceInputDataHeaders>();
        std::set<int> firstKeys;
        for (const TDeviceInputDataHeader *header : firstHeaders->Records())
            firstKeys.insert(header->GetDeviceInputDataHeaderID());
        ASSERT_FALSE(firstKeys.empty());

        UploadZip("Second.zip", entries);
        const int secondJob = QueueJob("Second.zip", c.Parameters, site);
        ASSERT_TRUE(PassUntilFinished({secondJob}));
        // Not released before its final state was saved.
        EXPECT_EQ(Job(secondJob)->GetState(), ijsComplete) << Job(secondJob)->GetReason();
        EXPECT_EQ(Job(secondJob)->GetR3300ID(), site);
        EXPECT_FALSE(Sites().contains("Documented"));

        std::set<int> keys;
        const auto headers = StoredRecords<TDeviceInputDataHeaders>();
        for (const TDeviceInputDataHeader *header : headers->Records())
            keys.insert(header->GetDeviceInputDataHeaderID());
        EXPECT_EQ(keys.size(), firstKeys.size());
        EXPECT_EQ(keys == firstKeys, !c.Replaced);
        EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), DischargeRows * 4);

        StopImporter();
        ClearData();
    }
}

// A job left in processing by an earlier run has no worker: it fails with its
// reason as it was, and a history with -1 counts.
TEST_F(Importer, AJobLeftInProcessingFailsWithItsReasonUnchanged)
{
    const int key = QueueJob("North.zip", "", -1, ijsProcessing, "earlier reason");
    StartImporter();
    FImporter->TimerCallback();
    const std::unique_ptr<TImportJob> job = Job(key);
    EXPECT_EQ(job->GetState(), ijsFailed);
    EXPECT_EQ(job->GetReason(), "earlier reason");
    const auto histories = Histories();
    ASSERT_EQ(histories->Count(), 1);
    EXPECT_EQ(histories->GetItem(0)->GetReason(), "earlier reason");
    EXPECT_EQ(histories->GetItem(0)->GetFilesCount(), -1);
    EXPECT_EQ(histories->GetItem(0)->GetTotalFileSize(), -1);
    EXPECT_EQ(histories->GetItem(0)->GetState(), ijsFailed);
}

// The service ends while a worker imports: the worker finishes its current
// file and is joined before the database access goes; the input stays, the
// temporary folder goes, the job stays in processing and fails at the next
// start.
TEST_F(Importer, StoppingWithAWorkerRunningEndsAfterItsCurrentFile)
{
    // A first log long enough to be under way when the service ends, and a
    // second one of other times.
    constexpr int LongRows = 2000;
    const fs::path archive = UploadZip(
        "North.zip", {{"configuration.json", ConfigurationJson("North", "10.0.0.8")},
                      {"North - Discharge 2019.csv", DischargeCsv(LongRows)},
                      {"North - Discharge 2020.csv", DischargeCsv(DischargeRows, 1800000000)}});
    StartImporter();
    const int key = QueueJob("North.zip");
    // Under way with its first file.
    ASSERT_TRUE(PassUntil([&] { return Job(key)->GetProgressActualStep() > 0; }));
    ASSERT_EQ(Job(key)->GetState(), ijsProcessing);
    StopImporter();

    EXPECT_EQ(Job(key)->GetState(), ijsProcessing);
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{});
    EXPECT_EQ(Names(FWorkingFolder), std::vector<std::string>{});
    // The first log whole, the second not at all.
    EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), LongRows * 4);

    StartImporter();
    FImporter->TimerCallback();
    EXPECT_EQ(Job(key)->GetState(), ijsFailed);
}

} // namespace
