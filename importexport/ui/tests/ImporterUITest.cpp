/*
 * Checks the importer window against a real database: clicks go in through the buttons, and
 * results are read from the dialog script, the import folder on disk and the stored import jobs.
 * The window tests share one database for the suite but have a base folder each, so jobs are told
 * apart by the folder in their file name. Reading the jobs needs database access, which a running
 * importer already holds, and the fixture's query opens its own only when there is none. The last
 * test checks the choice of free file names alone, without window or database.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "importexport/ui/tests/ServiceHomeFixture.h"
#include "importexport/ui/uImporterUI.h"

#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroVersion.h"
#include "model/jobs/uImportJob.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;

namespace {

// Copies of a job's values, so that the result of a query stays usable after its job list, engine
// and database access are gone.
struct TQueuedJob {
    std::string FileName;
    int State;
    std::string Parameters;
};

class ImporterUI : public ServiceHomeFixture {
protected:
    ImporterUI() : ServiceHomeFixture("Importer.ini") {}

    TImporterOptions Options() const { return TImporterOptions{.BaseFolder = FHome}; }

    // The uploaded jobs that name a file of this test's import folder, read
    // through the running importer's database access or, when none runs,
    // through one of the test's own for the query.
    std::vector<TQueuedJob> QueuedJobs() const
    {
        // Own is settled once, before anything is opened, so the destructor closes only what this
        // object opened. Closing unconditionally would take the access away from a running
        // importer. Being declared ahead of the engine and the job list, the object is destroyed
        // after them, and they never outlive the access.
        struct TOwnAccess {
            bool Own = !DBAccessInitialized();
            explicit TOwnAccess(const TFbConnectionParams &params)
            {
                if (Own)
                    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
            }
            ~TOwnAccess()
            {
                if (Own)
                    FinalizeDBAccess();
            }
        } access(Database->Database().Params());
        const TServerServices services(ServerParameters());
        TVeltoServerEngine engine(services);
        TImportJobs jobs;
        engine.Jobs().GetImportJobsInStates(&jobs, {ijsUploaded});
        std::vector<TQueuedJob> found;
        // The database keeps the jobs of the suite's earlier tests. Their files lie under other
        // base folders, so the prefix leaves just the jobs of this test.
        for (TImportJob *job : jobs.Records())
            if (job->GetFileName().starts_with((FHome / "Imports").string()))
                found.push_back({job->GetFileName(), job->GetState(), job->GetParameters()});
        return found;
    }

    // Built from FHome, which the base class has already initialised when this member is set.
    fs::path FImportFolder = FHome / "Imports";
};

// The window's controls; Start and Stop enable each other, closing stops.
TEST_F(ImporterUI, StartAndStopEnableEachOtherAndClosingStops)
{
    TImporterUI window(Options(), Dialogs);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Importer Service");
    ExpectWindowReads(window, "importer");
    EXPECT_EQ(Child<QLabel>(window, "lblCaption").text(), "Velto Importer");
    EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), "Version " + ProgramVersion());
    EXPECT_EQ(Child<QPushButton>(window, "btnImportFile").text(), "Import File");
    EXPECT_EQ(Child<QPushButton>(window, "btnImportDirectory").text(), "Import Directory");
    auto &start = Child<QPushButton>(window, "btnStart");
    auto &stop = Child<QPushButton>(window, "btnStop");
    ExpectStartAndStop(
        start, stop, {{&stop, false}, {&start, true}, {&stop, false}, {&start, true}},
        [&] { return window.Importer() != nullptr && window.Importer()->Enabled(); },
        [&] { return Dialogs.Shown().empty() ? "" : Dialogs.Shown()[0].Text; });
    window.close();
    EXPECT_EQ(window.Importer(), nullptr);
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// Without a running importer nobody would take a job: both buttons refuse,
// ask for no file and queue nothing.
TEST_F(ImporterUI, ImportButtonsAreRefusedUnlessStarted)
{
    TImporterUI window(Options(), Dialogs);
    window.show();
    const fs::path outside = FTemp / "outside" / "North - Discharge 2019.csv";
    fs::create_directories(outside.parent_path());
    WriteWholeFile(outside, "data");
    for (const char *button : {"btnImportFile", "btnImportDirectory"}) {
        SCOPED_TRACE(button);
        Dialogs.Clear();
        // Answers are prepared although no file dialog is expected: a button that wrongly asked
        // for a file would get one and go on, and the count of dialogs, the job query or the check
        // for a copied file would then show it.
        Dialogs.Answer(platform::TModalResult::Ok);
        Dialogs.AnswerFile(outside.string());
        Child<QPushButton>(window, button).click();
        ASSERT_EQ(Dialogs.Shown().size(), 1U);
        EXPECT_EQ(Dialogs.Shown()[0].Kind, TScriptedDialogs::TKind::Message);
        EXPECT_EQ(Dialogs.Shown()[0].Text, "The import service is not started: press Start first.");
    }
    // Started once and stopped again: refused in the same way.
    Child<QPushButton>(window, "btnStart").click();
    Child<QPushButton>(window, "btnStop").click();
    Dialogs.Clear();
    Child<QPushButton>(window, "btnImportFile").click();
    ASSERT_EQ(Dialogs.Shown().size(), 1U);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, TScriptedDialogs::TKind::Message);
    // The importer is stopped at this point, so the query opens and closes a database access of
    // its own.
    EXPECT_TRUE(QueuedJobs().empty());
    EXPECT_FALSE(fs::exists(FImportFolder / outside.filename()));
}

// A chosen file is copied into the import folder under the first free name
// and the copy is queued, overwriting duplicates; "Import Directory" does so
// for every file beside the chosen one. The outside files stay as they are.
TEST_F(ImporterUI, ChosenFilesAreCopiedIntoTheImportFolderAndQueued)
{
    TImporterUI window(Options(), Dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Importer(), nullptr) << (Dialogs.Shown().empty() ? "" : Dialogs.Shown()[0].Text);
    // Both sides are resolved first, so that a temporary folder reached through a link does not
    // make equal folders look different.
    ASSERT_EQ(fs::weakly_canonical(window.Importer()->ImportFolder()), fs::weakly_canonical(FImportFolder));

    const fs::path outside = FTemp / "outside";
    fs::create_directories(outside / "sub");
    WriteWholeFile(outside / "site.zip", "first");
    WriteWholeFile(outside / "other.xml", "second");
    // A stored upload of the same name is not replaced.
    WriteWholeFile(FImportFolder / "site.zip", "upload");

    Dialogs.AnswerFile((outside / "site.zip").string());
    Child<QPushButton>(window, "btnImportFile").click();
    EXPECT_EQ(ReadWholeFile(FImportFolder / "site.zip"), "upload");
    EXPECT_EQ(ReadWholeFile(FImportFolder / "site1.zip"), "first");

    // The chosen file only points out its folder, so site.zip is taken along and copied a second
    // time. By now site.zip (the upload) and site1.zip (the first click) are taken, which makes
    // this copy site2.zip; other.xml is still free and keeps its name.
    Dialogs.AnswerFile((outside / "other.xml").string());
    Child<QPushButton>(window, "btnImportDirectory").click();
    EXPECT_EQ(ReadWholeFile(FImportFolder / "site2.zip"), "first");
    EXPECT_EQ(ReadWholeFile(FImportFolder / "other.xml"), "second");
    EXPECT_FALSE(fs::exists(FImportFolder / "sub")) << "folders are not queued";
    EXPECT_EQ(ReadWholeFile(outside / "site.zip"), "first");

    // A multiset ignores the order of the jobs yet still shows a file that was queued twice. The
    // upload site.zip must not appear, because it was only written to the folder and never queued.
    std::multiset<std::string> names;
    for (const TQueuedJob &job : QueuedJobs()) {
        names.insert(fs::path(job.FileName).filename().string());
        EXPECT_EQ(fs::path(job.FileName).parent_path(), FImportFolder);
        EXPECT_NE(job.Parameters.find("[Import]"), std::string::npos);
        EXPECT_NE(job.Parameters.find("OverwriteDuplicates=1"), std::string::npos);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"site1.zip", "site2.zip", "other.xml"}));
    window.close();
    EXPECT_TRUE(Dialogs.Messages().empty()) << Dialogs.Messages()[0];
}

TEST(FirstFreeName, TakesTheNameOrTheFirstFreeNumberedOne)
{
    TTempFolder folder;
    EXPECT_EQ(FirstFreeName(folder.Path(), "a.zip"), folder / "a.zip");
    WriteWholeFile(folder / "a.zip", "");
    WriteWholeFile(folder / "a1.zip", "");
    // The link's target does not exist, so a check that follows links would call a2.zip free; the
    // link itself has to count as taken.
    fs::create_symlink("nowhere", folder / "a2.zip");
    EXPECT_EQ(FirstFreeName(folder.Path(), "a.zip"), folder / "a3.zip") << "a dangling link is taken too";
    EXPECT_EQ(FirstFreeName(folder.Path(), "noext"), folder / "noext");
}

} // namespace
