#include "importexport/tests/ImporterFixture.h"
#include "importexport/uImporterWorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace importexport;

namespace fs = std::filesystem;
using namespace SiteStructureFiles;

namespace {

// One worker at a time on the test's database, outside the service.
class ImporterWorkerThread : public ImporterFixture {
protected:
    // The folders exist, as the service makes them at its start.
    ImporterWorkerThread()
    {
        LoadStore();
        for (const fs::path &folder : {FCompleteFolder, FLoggingFolder, FWorkingFolder})
            fs::create_directories(folder);
    }

    TImporterWorkerOptions Options(const fs::path &file, TArchiveLimits limits = {})
    {
        return {.SiteId = StoreController(),
                .CompleteFolder = FCompleteFolder,
                .LoggingFolder = FLoggingFolder,
                .WorkingFolder = FWorkingFolder,
                .LogFolder = FHome / "LOG",
                .FileName = file,
                .ZipPassword = ZipPassword,
                .ArchiveLimits = limits};
    }

    // Runs a worker to its end; answers its final state.
    static TImporterWorkerThreadState RunToEnd(TImporterWorkerThread &worker)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (worker.State() == IMPORTER_RUNNING && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return worker.State();
    }
};

// The same file name imported three times: Complete keeps name.ext, name1.ext
// and name2.ext, the logs are numbered 1 to 3; a lone record XML file is read
// as configuration and data.
TEST_F(ImporterWorkerThread, RepeatedNamesAreNumberedInCompleteAndLogs)
{
    for (int i = 0; i < 3; ++i) {
        const fs::path file = UploadSiteStructure("Hall.xml", "Hall");
        TImporterWorkerThread worker(FServices, Options(file));
        EXPECT_EQ(RunToEnd(worker), IMPORTER_SUCCESS) << worker.Error();
        EXPECT_EQ(worker.TotalFileCount(), 1);
        EXPECT_EQ(worker.FileCount(), 1);
        EXPECT_EQ(worker.FileProgressWeight(), 1.0F);
    }
    EXPECT_EQ(Names(FCompleteFolder), (std::vector<std::string>{"Hall.xml", "Hall1.xml", "Hall2.xml"}));
    EXPECT_EQ(Names(FLoggingFolder), (std::vector<std::string>{"Hall-1.log", "Hall-2.log", "Hall-3.log"}));
}

// Four files weigh a quarter each.
TEST_F(ImporterWorkerThread, FourFilesWeighAQuarterEach)
{
    const fs::path file = UploadZip("Four.zip", {{"configuration.json", ConfigurationJson("Four", "10.0.0.4")},
                                                 {"limits.json", LimitsJson(1)},
                                                 {"notes.txt", "x"},
                                                 {"Four - Yearly.csv", "x"}});
    TImporterWorkerThread worker(FServices, Options(file));
    EXPECT_EQ(RunToEnd(worker), IMPORTER_SUCCESS) << worker.Error();
    EXPECT_EQ(worker.FileProgressWeight(), 0.25F);
    EXPECT_EQ(worker.TotalFileCount(), 4);
}

// An archive that expands past the cap fails the worker; nothing stays in
// the working folder and the input is not moved.
TEST_F(ImporterWorkerThread, AnArchivePastTheCapFailsAndLeavesNoTemporaryFolder)
{
    const fs::path file = UploadZip("Zeros.zip", {{"SITE STRUCTURE.xml", std::string(4096, '0')},
                                                  {"zeros.csv", std::string(1 << 20, '0')}});
    TImporterWorkerThread worker(FServices, Options(file, {.MaxEntries = 10, .MaxExpandedBytes = 64 * 1024}));
    EXPECT_EQ(RunToEnd(worker), IMPORTER_FAILED);
    EXPECT_FALSE(worker.Error().empty());
    EXPECT_EQ(Names(FWorkingFolder), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(Names(FCompleteFolder), std::vector<std::string>{});
}

} // namespace
