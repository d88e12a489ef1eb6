#include "client/views/tests/SimpleImportWorld.h"

#include "KroShare/uIniFile.h"
#include "client/shell/uClientSecrets.h"
#include "KroShare/uIntegerList.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>
#include <string>

namespace fs = std::filesystem;

namespace {

class SimpleImport : public SimpleImportWorld {};

TEST_F(SimpleImport, TheDialogStartsEmptyWithImportDisabled)
{
    EXPECT_EQ(Dialog->windowTitle().toStdString(), "Import");
    EXPECT_EQ(Dialog->Title(), "Import");
    for (const QLabel *label : {Dialog->lbFilenameValue, Dialog->lbFileCountValue, Dialog->lbSystemNameValue,
                                Dialog->lbMessageValue})
        EXPECT_EQ(Text(label), "");
    EXPECT_FALSE(Dialog->btnOk->isEnabled());
    EXPECT_EQ(Dialog->btnOk->text().toStdString(), "Import");
    EXPECT_EQ(Dialog->TargetMonitorId(), -1);
}

TEST_F(SimpleImport, TheMessageSaysWhereTheDataGoesOrWhyItCannot)
{
    const std::string password(DefaultImportZipPassword);
    const struct {
        std::string File, Name, Count, System, Message;
        bool Enabled;
        int Target;
    } cases[] = {
        {SiteStructure("Brand New", "new.xml"), "new.xml", "1", "Brand New",
         "Data will be imported into \"Brand New\" (new)", true, -1},
        {SiteStructure("North", "north.xml"), "north.xml", "1", "North",
         "Cannot import while system \"North\" is enabled (disable system first).", false, -1},
        {SiteStructure("quarry", "quarry.xml"), "quarry.xml", "1", "quarry",
         "Cannot import, system configuration is different between import file and database", false, -1},
        {SiteStructure("Twin", "twin.xml"), "twin.xml", "1", "Twin",
         "Cannot import, there are 2 or more systems with the same name in the database", false, -1},
        {Zip("harbour.zip",
             {{"SITE STRUCTURE.xml", ReadWholeFile(SiteStructure("HARBOUR", "h.xml"))},
              {"HARBOUR - [Discharge] 2026.csv", "x"}},
             password),
         "harbour.zip", "2", "HARBOUR", "Data will be imported into \"HARBOUR\" (existing)", true, Harbour()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        Choose(c.File);
        EXPECT_EQ(Text(Dialog->lbFilenameValue), c.Name);
        EXPECT_EQ(Text(Dialog->lbFileCountValue), c.Count);
        EXPECT_EQ(Text(Dialog->lbSystemNameValue), c.System);
        EXPECT_EQ(Message(), c.Message);
        EXPECT_EQ(Dialog->btnOk->isEnabled(), c.Enabled);
        EXPECT_EQ(Dialog->TargetMonitorId(), c.Target);
    }
    Dialog->grab().save("/tmp/h79-simple-import.png");
}

TEST_F(SimpleImport, AFileOfTheNameInTheServersImportFolderIsRefusedLeavingTheLabels)
{
    Choose(SiteStructure("Brand New", "new.xml"));
    ASSERT_TRUE(Dialog->btnOk->isEnabled());
    fs::create_directories(ServerImports());
    const fs::path waiting = ServerImports() / "queued.xml";
    WriteWholeFile(waiting, "another job's file");

    Choose(SiteStructure("Harbour", "queued.xml"));
    EXPECT_EQ(Message(), "Import file already in Import Queue");
    EXPECT_FALSE(Dialog->btnOk->isEnabled());
    EXPECT_EQ(Text(Dialog->lbFilenameValue), "new.xml");
    EXPECT_EQ(Text(Dialog->lbSystemNameValue), "Brand New");
    EXPECT_EQ(Dialog->TargetMonitorId(), -1);
    EXPECT_EQ(ReadWholeFile(waiting), "another job's file");
    fs::remove(waiting);
}

TEST_F(SimpleImport, AFileThatCannotBeReadGivesTheReason)
{
    const std::string broken = Files.File("broken.zip");
    WriteWholeFile(broken, "not a zip");
    const std::string other = Zip("other.zip", {{"SITE STRUCTURE.xml", "x"}}, "another password");
    const std::string notes = Files.File("notes.txt");
    WriteWholeFile(notes, "x");
    const std::string data = Zip("data.zip", {{"North - [Discharge].csv", "x"}}, std::string(DefaultImportZipPassword));
    // A client export archive: a zip named ".7z".
    const std::string clientExport = Zip("export.7z", {{"SITE STRUCTURE.xml", "x"}}, "");
    const std::pair<std::string, std::string> cases[] = {
        {broken, "Error opening file:Could not determine the Format of " + broken},
        {clientExport, "Error opening file:Could not determine the Format of " + clientExport},
        {other, "Error opening file:Incorrect passphrase"},
        {notes, "Error opening file:Unknown file format:.txt"},
        {data, "Error opening file:Site configuration file not found"},
        {Files.File("missing.xml"), "Error opening file:"},
    };
    for (const auto &[file, message] : cases) {
        SCOPED_TRACE(file);
        Choose(SiteStructure("Brand New", "new.xml"));
        ASSERT_TRUE(Dialog->btnOk->isEnabled());
        Choose(file);
        EXPECT_TRUE(Message().starts_with(message)) << Message();
        EXPECT_FALSE(Dialog->btnOk->isEnabled());
        EXPECT_EQ(Dialog->TargetMonitorId(), -1);
    }
}

// A reason with a long path takes three lines or more: the dialog grows so
// that the message and the note below it show whole, one above the other.
TEST_F(SimpleImport, ALongReasonShowsWholeAboveTheNote)
{
    const fs::path folder = Files.Path() / "Survey files of the north hall" / "waiting for the operator to import";
    fs::create_directories(folder);
    Choose((folder / "missing survey.xml").string());
    ASSERT_TRUE(Message().starts_with("Error opening file:")) << Message();
    QCoreApplication::processEvents();
    const QLabel &message = *Dialog->lbMessageValue;
    const QLabel &note = *Dialog->findChild<QLabel *>(QStringLiteral("lbNote"));
    for (const QLabel *label : {&message, &note})
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    EXPECT_LT(message.geometry().bottom(), note.geometry().top());
    Dialog->grab().save("/tmp/h79-simple-import-long-reason.png");
}

TEST_F(SimpleImport, AnArchivePastTheReadersCapsIsRefusedWithTheReasonAndNothingWritten)
{
    const std::string password(DefaultImportZipPassword);
    std::map<std::string, std::string> many = {{"SITE STRUCTURE.xml", ReadWholeFile(SiteStructure("Many", "m.xml"))}};
    for (int i = 0; i < 10000; ++i)
        many["Many - [Charge] " + std::to_string(i) + ".csv"] = "";
    const std::string tooMany = Zip("many.zip", many, password);
    const std::string large = Zip("large.zip", {{"SITE STRUCTURE.xml", std::string((64u << 20) + 1, ' ')}}, password);
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(Files.Path()))
            names.push_back(entry.path().string());
        std::ranges::sort(names);
        return names;
    };
    const std::vector<std::string> before = listing();
    const std::pair<std::string, std::string> cases[] = {
        {tooMany, "it holds more than 10000 entries"},
        {large, "exceed " + std::to_string(64u << 20) + " bytes"},
    };
    for (const auto &[file, reason] : cases) {
        SCOPED_TRACE(file);
        Choose(file);
        EXPECT_TRUE(Message().starts_with("Error opening file:")) << Message();
        EXPECT_NE(Message().find(reason), std::string::npos) << Message();
        EXPECT_FALSE(Dialog->btnOk->isEnabled());
    }
    EXPECT_EQ(listing(), before);
}

TEST_F(SimpleImport, ZipsAreOpenedWithTheClientsPassword)
{
    const std::string file = Zip("own.zip", {{"SITE STRUCTURE.xml", ReadWholeFile(SiteStructure("Own", "own.xml"))}},
                                 "our own zip password");
    Choose(file);
    EXPECT_EQ(Message(), "Error opening file:Incorrect passphrase");

    const std::string secrets = ClientSecretsFileName();
    LoadClientSecrets();
    const std::string before = ReadWholeFile(secrets);
    {
        TIniFile ini(secrets);
        ini.WriteString("CONNECTION", "IMPORT_ZIP_PASSWORD", "our own zip password");
    }
    Choose(file);
    EXPECT_EQ(Message(), "Data will be imported into \"Own\" (new)");
    WriteWholeFile(secrets, before);
}

// The job as the dialog built it reaches the server, the upload the import
// folder, and the import service imports it into Harbour.
TEST_F(SimpleImport, ImportSavesTheJobUploadsTheFileAndTheServiceImportsIt)
{
    const std::string file = Zip("harbour.zip",
                                 {{"SITE STRUCTURE.xml", ReadWholeFile(SiteStructure("Harbour", "h.xml"))},
                                  {"Harbour - [Discharge] 2026.csv", "x"}},
                                 std::string(DefaultImportZipPassword));
    Choose(file);
    ASSERT_EQ(Message(), "Data will be imported into \"Harbour\" (existing)");
    Dialog->btnOk->click();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);

    TImportJobs jobs;
    OtherClient().GetImportJobs("", jobs);
    ASSERT_EQ(jobs.Count(), 1);
    const TImportJob &job = **jobs.Records().begin();
    EXPECT_EQ(job.GetFileNameList(), "harbour.zip");
    EXPECT_EQ(job.GetFilesCount(), 1);
    EXPECT_EQ(job.GetFilesSize(), static_cast<float>(fs::file_size(file)));
    EXPECT_EQ(job.GetR3300ID(), Harbour());
    EXPECT_EQ(job.GetParameters(), "[Import]\r\nDatabaseBackup=0\r\nOverwriteDuplicates=0\r\n");
    EXPECT_TRUE(job.GetRequiresUpdate());
    EXPECT_NEAR(job.GetRequestTime().Value - job.GetEndTime().Value, 30.5, 1.5); // a month earlier

    TImportHistories histories;
    ASSERT_TRUE(Client->RunUntil(
        [&] {
            TIntegerList keys;
            OtherClient().GetImportHistoryKeys(keys);
            histories.Clear();
            OtherClient().GetImportHistories(keys, histories);
            return histories.Count() > 0;
        },
        std::chrono::seconds(60)))
        << World().Daemon().Service(0).Log();
    const TImportHistory &history = **histories.Records().begin();
    EXPECT_EQ(history.GetBaseFileName(), "harbour.zip");
    EXPECT_EQ(history.GetState(), ijsComplete) << history.GetReason();
    EXPECT_EQ(history.GetFilesCount(), 2);
    EXPECT_EQ(ReadWholeFile(ServerImports() / "Complete" / "harbour.zip"), ReadWholeFile(file));
}

} // namespace
