/*
 * Drives the import dialog against a running server, from choosing a file to the imported samples
 * read back from the database. The earlier tests only choose files and check the labels, the
 * message, the Import button and the target system's id, which together say whether an import may
 * start. The last test clicks Import and follows one job through the upload, the import service
 * and the history. There a listener records the queue's row at each progress message, and the
 * recorded rows are compared with the expected order of states once the queue is empty again. What
 * the server holds is asked through OtherClient(), apart from the dialog and view being tested.
 */
#include "client/views/tests/SimpleImportWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uUploadFileJob.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uClientSecrets.h"
#include "client/views/uImportsView.h"
#include "importexport/tests/DischargeLogFiles.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace importexport;

namespace fs = std::filesystem;

namespace {

// Adds nothing to the world; TEST_F takes the suite's name from the class, so the tests below run
// as SimpleImport.
class SimpleImport : public SimpleImportWorld {};

// The texts of the import queue's one row and the fraction its bar is
// painted with; all empty once the queue is empty.
struct TQueueRow {
    std::string Status;
    std::string Progress;
    // A fraction of the whole bar, so 0.5 goes with the text "50%".
    double Bar = 0.0;
    // Compares the bar exactly, which holds for the 0.0 and 0.5 expected below as both are exact
    // in a double.
    bool operator==(const TQueueRow &) const = default;
};

// The two texts come from the tree as the view shows them, while the bar's fraction is worked out
// from the import manager's job with the same key. An empty queue gives a default TQueueRow, which
// the import test waits for as the sign that the job is gone.
TQueueRow QueueRow(TImportsView &view)
{
    TVirtualStringTree &tree = view.QueueTree();
    // Not an ASSERT, as those can only be used in functions returning void; with more rows the
    // test fails but the first row is still returned.
    EXPECT_LE(tree.RootNodeCount(), 1);
    if (tree.RootNodeCount() == 0)
        return {};
    TVirtualNode &node = *tree.RootChild(0);
    const auto job = TImportJob::Create();
    job->EndUpdate();
    TClientImportManager::Singleton().GetImportJob(view.QueueKey(node), *job);
    return {tree.Text(node, static_cast<int>(TImportQueueColumn::Status)).toStdString(),
            tree.Text(node, static_cast<int>(TImportQueueColumn::Progress)).toStdString(),
            ImportQueueProgress(*job)};
}

// One text for each root row, in the tree's order. An empty history gives an empty vector, so
// comparing the result with a one-element vector checks the number of rows as well as the text.
std::vector<std::string> HistoryTexts(TImportsView &view, TImportHistoryColumn column)
{
    std::vector<std::string> texts;
    TVirtualStringTree &tree = view.HistoryTree();
    for (int row = 0; row < tree.RootNodeCount(); ++row)
        texts.push_back(tree.Text(*tree.RootChild(row), static_cast<int>(column)).toStdString());
    return texts;
}

TDateTime FromUnixSeconds(std::int64_t seconds)
{
    return UTCDateTimeFromSystem(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}
// The inverse of FromUnixSeconds, rounded to the nearest second because a TDateTime keeps its time
// as a floating-point number. A time that comes back as 59.9999 seconds gives 60, where cutting
// off the fraction would give 59 and miss the expected row.
std::int64_t UnixSeconds(TDateTime utc)
{
    return std::chrono::round<std::chrono::seconds>(SystemFromUTCDateTime(utc).time_since_epoch()).count();
}

TEST_F(SimpleImport, TheDialogStartsEmptyWithImportDisabled)
{
    EXPECT_EQ(Dialog->windowTitle().toStdString(), "Import");
    EXPECT_EQ(Dialog->Title(), "Import");
    for (const QLabel *label : {Dialog->lbFilenameValue, Dialog->lbFileCountValue, Dialog->lbSystemNameValue,
                                Dialog->lbMessageValue})
        EXPECT_EQ(Text(label), "");
    EXPECT_FALSE(Dialog->btnOk->isEnabled());
    EXPECT_EQ(Dialog->btnOk->text().toStdString(), "Import");
    // -1 stands for no existing system. It is also the target when a new system will be created,
    // so the id alone does not tell whether an import is possible.
    EXPECT_EQ(Dialog->TargetMonitorId(), -1);
}

// All cases go through the same dialog, one after another, so each choice has to replace what the
// one before it left. An accepted file comes first and last with the refusals between them, which
// shows the button going off and coming on again.
TEST_F(SimpleImport, TheMessageSaysWhereTheDataGoesOrWhyItCannot)
{
    const std::string password(DefaultImportZipPassword);
    const struct {
        std::string File, Name, Count, System, Message;
        bool Enabled;
        // The existing system's id, or -1 both for a new system and for a refusal. In the last
        // case the file says "HARBOUR" and still gets Harbour's id, so the name is matched without
        // regard to case, while the message keeps the file's spelling.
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
    SaveWindowShot(*Dialog, "simple-import-dialog");
}

TEST_F(SimpleImport, AFileOfTheNameInTheServersImportFolderIsRefusedLeavingTheLabels)
{
    Choose(SiteStructure("Brand New", "new.xml"));
    ASSERT_TRUE(Dialog->btnOk->isEnabled());
    fs::create_directories(ServerImports());
    // Only a file is put in the folder and no job is saved, so the refusal rests on the file's
    // name alone; the contents of the two files differ.
    const fs::path waiting = ServerImports() / "queued.xml";
    WriteWholeFile(waiting, "another job's file");

    Choose(SiteStructure("Harbour", "queued.xml"));
    EXPECT_EQ(Message(), "Import file already in Import Queue");
    EXPECT_FALSE(Dialog->btnOk->isEnabled());
    // The labels still describe new.xml although the button is off: the name is checked before the
    // refused file's details are shown.
    EXPECT_EQ(Text(Dialog->lbFilenameValue), "new.xml");
    EXPECT_EQ(Text(Dialog->lbSystemNameValue), "Brand New");
    EXPECT_EQ(Dialog->TargetMonitorId(), -1);
    EXPECT_EQ(ReadWholeFile(waiting), "another job's file");
    // Frees the name in the server's import folder again.
    fs::remove(waiting);
}

TEST_F(SimpleImport, AFileThatCannotBeReadGivesTheReason)
{
    const std::string broken = Files.File("broken.zip");
    WriteWholeFile(broken, "not a zip");
    // The archive is sound but encrypted with another password, so it fails on the passphrase;
    // data.zip below opens with the right one and fails later, for want of the site structure.
    const std::string other = Zip("other.zip", {{"SITE STRUCTURE.xml", "x"}}, "another password");
    const std::string notes = Files.File("notes.txt");
    WriteWholeFile(notes, "x");
    const std::string data = Zip("data.zip", {{"North - [Discharge].csv", "x"}}, std::string(DefaultImportZipPassword));
    // A client export archive: a zip named ".7z".
    const std::string clientExport = Zip("export.7z", {{"SITE STRUCTURE.xml", "x"}}, "");
    // Expected beginnings of the message, not whole texts. For the missing file only the common
    // prefix is given, so the rest of its reason is left open.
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
        // A good file goes first each time, so that the disabled button is the work of the failing
        // file and not left over from the previous case.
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
    // Lets the pending layout and resize events run; the heights and positions read below would
    // otherwise be those from before the long message.
    QCoreApplication::processEvents();
    const QLabel &message = *Dialog->lbMessageValue;
    const QLabel &note = *Dialog->findChild<QLabel *>(QStringLiteral("lbNote"));
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // label lower than that would cut off lines.
    for (const QLabel *label : {&message, &note})
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    // In Qt a rectangle's bottom is its last row, top + height - 1. A message at top 100 and 60
    // high ends at 159, so a note starting at 160 passes and one starting at 159 overlaps.
    EXPECT_LT(message.geometry().bottom(), note.geometry().top());
    SaveWindowShot(*Dialog, "simple-import-dialog-long-reason");
}

TEST_F(SimpleImport, AnArchivePastTheReadersCapsIsRefusedWithTheReasonAndNothingWritten)
{
    const std::string password(DefaultImportZipPassword);
    std::map<std::string, std::string> many = {{"SITE STRUCTURE.xml", ReadWholeFile(SiteStructure("Many", "m.xml"))}};
    // With the site structure this makes 10001 entries, one more than the reader takes.
    for (int i = 0; i < 10000; ++i)
        many["Many - [Charge] " + std::to_string(i) + ".csv"] = "";
    const std::string tooMany = Zip("many.zip", many, password);
    // 64u << 20 is 67108864 bytes, and the entry holds one byte more. The reason checked below
    // names the limit itself, 67108864.
    const std::string large = Zip("large.zip", {{"SITE STRUCTURE.xml", std::string((64u << 20) + 1, ' ')}}, password);
    // The names of everything under the test's folder, at any depth. They are sorted because a
    // directory iterator gives its entries in no fixed order, and two listings of the same files
    // could otherwise differ.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(Files.Path()))
            names.push_back(entry.path().string());
        std::ranges::sort(names);
        return names;
    };
    // Taken after both archives are written and before either is chosen, so a file left behind by
    // opening one would show as a difference at the end.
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
    // Must fail first: it shows that the archive does not open with the password in force before
    // the setting is written.
    Choose(file);
    EXPECT_EQ(Message(), "Error opening file:Incorrect passphrase");

    const std::string secrets = ClientSecretsFileName();
    LoadClientSecrets();
    // Kept so that the file can be put back byte for byte at the end; the password written below
    // would otherwise stay in it.
    const std::string before = ReadWholeFile(secrets);
    {
        // Lives in a block of its own, so the ini object is gone before the dialog opens the
        // archive again.
        TIniFile ini(secrets);
        ini.WriteString("CONNECTION", "IMPORT_ZIP_PASSWORD", "our own zip password");
    }
    // The same dialog and the same file: the new password counts from the next choice on, with no
    // reload called for here.
    Choose(file);
    EXPECT_EQ(Message(), "Data will be imported into \"Own\" (new)");
    WriteWholeFile(secrets, before);
}

// The job as the dialog built it reaches the server. The zip, of exactly
// one upload block, goes up while the import service is held, so that the
// imports view's queue, which the import manager's progress message
// refreshes, settles on the upload's end; then the service imports the
// discharge log into Harbour, the server drops the finished job and the
// view's next history sync shows the import's success.
TEST_F(SimpleImport, ImportSavesTheJobUploadsTheFileAndTheServiceImportsIt)
{
    const fs::path structure = Files.File("h.xml");
    DischargeLogFiles::WriteSiteStructure(structure, "Harbour");
    const std::string file = ZipOfSize("harbour.zip",
                                       {{"SITE STRUCTURE.xml", ReadWholeFile(structure)},
                                        {"Harbour - [Discharge] 2026.csv", DischargeLogFiles::DischargeCsv()}},
                                       std::string(DefaultImportZipPassword), TUploadFileJob::BlockSize);
    // The size is written out, 512 * 1024 + 1, so a change of the block size or of the padding
    // stops the test here and not in the progress checks that rely on a single block.
    ASSERT_EQ(fs::file_size(file), 524289U);

    // The queue's row at each progress message, as the view shows it: the
    // listener, made before the view, hears the message after the view.
    std::unique_ptr<TImportsView> view;
    // Stays false until the view exists and its queue has been found empty. The listener reads
    // through the view pointer, which is null until then, so following earlier could dereference
    // null.
    bool following = false;
    std::vector<TQueueRow> seen;
    // Declared after the view, the flag and the rows its handler refers to, and so destroyed
    // before them; a message can't reach the handler once they are gone.
    TCVLocalMessage progress;
    progress.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
        if (following)
            seen.push_back(QueueRow(*view));
    });
    progress.Messages().Add("CLEVENT_IMPORTMGR_PROGRESS");
    // The view also refreshes on these, which the server never sends.
    int uploadMessages = 0;
    TCVLocalMessage upload;
    upload.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) { ++uploadMessages; });
    upload.Messages().Add("MLEVENT_IMPORT_UPLOAD_PROGRESS");
    upload.Messages().Add("MLEVENT_FILEUPLOADPROGRESS");
    view = std::make_unique<TImportsView>();
    view->resize(900, 600);
    view->show();
    QCoreApplication::processEvents();
    // QueueRow reads just the first row, so a job left in the queue would be taken for the one
    // under test.
    ASSERT_EQ(view->QueueTree().RootNodeCount(), 0);

    TServiceDaemon &importer = World().Daemon().Service(0);
    ASSERT_EQ(importer.Stop(), 0) << importer.Errors();
    Choose(file);
    ASSERT_EQ(Message(), "Data will be imported into \"Harbour\" (existing)");
    // Two entries are passed to ZipOfSize and the dialog counts three, the third being the filler
    // that brings the archive to its size. The job below counts 1, the uploaded file itself.
    EXPECT_EQ(Text(Dialog->lbFileCountValue), "3");
    // Set before the click, so that the job's first messages, while it is still requested, are
    // recorded too.
    following = true;
    Dialog->btnOk->click();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);

    TImportJobs jobs;
    OtherClient().GetImportJobs("", jobs);
    ASSERT_EQ(jobs.Count(), 1);
    const TImportJob &job = **jobs.Records().begin();
    EXPECT_EQ(job.GetFileNameList(), "harbour.zip");
    EXPECT_EQ(job.GetFilesCount(), 1);
    // Sizes are floats here; whole numbers up to 16777216 are exact in a float, so 524289 can be
    // compared for equality.
    EXPECT_EQ(job.GetFilesSize(), 524289.0F);
    EXPECT_EQ(job.GetR3300ID(), Harbour());
    EXPECT_EQ(job.GetParameters(), "[Import]\r\nDatabaseBackup=0\r\nOverwriteDuplicates=0\r\n");
    EXPECT_TRUE(job.GetRequiresUpdate());
    // A month earlier, until the upload's end, which may come first, sets it.
    if (job.GetState() == ijsUploaded) {
        EXPECT_GE(job.GetEndTime(), job.GetRequestTime());
    } else {
        EXPECT_NEAR(job.GetRequestTime().Value - job.GetEndTime().Value, 30.5, 1.5);
    }

    // The upload's end: the whole file in the import folder, the job
    // uploaded at its final progress, 100 of 100 steps.
    const TQueueRow uploaded{"Uploaded", "50%", 0.5};
    // Looks at the latest row only, so the wait ends when the queue has settled on the uploaded
    // state.
    ASSERT_TRUE(Client->RunUntil([&] { return !seen.empty() && seen.back() == uploaded; }, std::chrono::seconds(30)))
        << (seen.empty() ? "no progress message" : seen.back().Status);
    EXPECT_EQ(ReadWholeFile(ServerImports() / "harbour.zip"), ReadWholeFile(file));
    jobs.Clear();
    OtherClient().GetImportJobs("", jobs);
    ASSERT_EQ(jobs.Count(), 1);
    // Taken afresh from the second reading; the earlier reference belongs to the records that were
    // cleared and is not used again.
    const TImportJob &sent = **jobs.Records().begin();
    EXPECT_EQ(sent.GetState(), ijsUploaded);
    EXPECT_EQ(sent.GetProgressTotalSteps(), 100);
    EXPECT_EQ(sent.GetProgressActualStep(), 100);
    EXPECT_EQ(view->HistoryTree().RootNodeCount(), 0) << "a history before the import";
    view->QueueTree().clearSelection();
    QCoreApplication::processEvents();
    SaveWindowShot(*view, "imports-view-uploaded");

    importer.Start();
    // True only for a history of exactly one row, so neither an empty history nor a second import
    // passes.
    const auto success = [&] {
        const std::vector<std::string> results = HistoryTexts(*view, TImportHistoryColumn::Result);
        return results == std::vector<std::string>{"Success"};
    };
    // Waits for both the history's success and the emptied queue, as the two trees are refreshed
    // separately and neither is assumed to come first. TQueueRow{} is what QueueRow gives for no
    // rows.
    ASSERT_TRUE(Client->RunUntil([&] { return success() && !seen.empty() && seen.back() == TQueueRow{}; },
                                 std::chrono::seconds(90)))
        << importer.Log();
    EXPECT_EQ(HistoryTexts(*view, TImportHistoryColumn::Filename), std::vector<std::string>{"harbour.zip"});
    EXPECT_EQ(uploadMessages, 0);
    SaveWindowShot(*view, "imports-view-imported");

    // The queue went the job's way and no step back: requested, uploading
    // (the one block is the whole file), uploaded, the service's processing
    // (its half of the bar), gone once the server dropped the finished job.
    const std::vector<std::string> order = {"Requested", "Uploading", "Uploaded", "Processing", ""};
    // States whose whole row is known. Processing is left out because its progress varies, and the
    // empty row because its status says enough.
    const std::map<std::string, TQueueRow> fixed = {
        {"Requested", {"Requested", "-", 0.0}}, {"Uploading", {"Uploading", "50%", 0.5}}, {"Uploaded", uploaded}};
    // The furthest state seen so far, as an index into the order. Repeated and skipped states
    // pass: Requested, Uploading, Uploading, Processing gives 0, 1, 1, 3. An Uploaded after that
    // is 2, below 3, and fails.
    std::size_t reached = 0;
    for (const TQueueRow &row : seen) {
        SCOPED_TRACE(row.Status + " " + row.Progress + " " + std::to_string(row.Bar));
        const auto at = std::ranges::find(order, row.Status);
        ASSERT_NE(at, order.end());
        const auto index = static_cast<std::size_t>(at - order.begin());
        EXPECT_GE(index, reached);
        // The maximum, so that a step back is reported without lowering the mark for the rows
        // after it.
        reached = std::max(reached, index);
        if (const auto known = fixed.find(row.Status); known != fixed.end()) {
            EXPECT_TRUE(row == known->second);
        }
        if (row.Status == "Processing") {
            EXPECT_GE(row.Bar, 0.5);
        }
    }

    TImportHistories histories;
    TIntegerList keys;
    OtherClient().GetImportHistoryKeys(keys);
    OtherClient().GetImportHistories(keys, histories);
    ASSERT_EQ(histories.Count(), 1);
    const TImportHistory &history = **histories.Records().begin();
    EXPECT_EQ(history.GetBaseFileName(), "harbour.zip");
    EXPECT_EQ(history.GetState(), ijsComplete) << history.GetReason();
    // Counts the archive's entries, as the dialog did, and not the one uploaded file that the job
    // counts.
    EXPECT_EQ(history.GetFilesCount(), 3);
    EXPECT_EQ(ReadWholeFile(ServerImports() / "Complete" / "harbour.zip"), ReadWholeFile(file));

    // String 1's inputs hold the log as one discharge each, string 2's none.
    TIntegerList inputKeys;
    OtherClient().GetDeviceInputIDsForR3300(Harbour(), inputKeys);
    TDeviceInputs inputs;
    OtherClient().GetDeviceInputsByID(inputKeys, inputs);
    ASSERT_EQ(inputs.Count(), 6);
    const TDateTime first = FromUnixSeconds(DischargeLogFiles::FirstTime);
    int logged = 0;
    for (const TDeviceInput *input : inputs.Records()) {
        SCOPED_TRACE("string " + std::to_string(input->GetMBStringNum()) + " monoblock " +
                     std::to_string(input->GetMBNum()));
        TIntegerList headerKeys;
        // TDateTime counts in days, so this is a window from one day before the log's first row to
        // one day after it.
        OtherClient().GetDeviceInputDataHeaderIdsByDateRange(input->GetDeviceInputID(), TDateTime(first.Value - 1),
                                                             TDateTime(first.Value + 1), headerKeys);
        // Finds the log's column for this input. An input of another string, or a monoblock
        // without a column, gives the end of the array and must then have no data at all.
        const auto column = std::ranges::find_if(DischargeLogFiles::Columns, [&](const auto &each) {
            return input->GetMBStringNum() == 1 && each.Monoblock == input->GetMBNum();
        });
        if (column == std::end(DischargeLogFiles::Columns)) {
            EXPECT_EQ(headerKeys.Count(), 0);
            continue;
        }
        ++logged;
        ASSERT_EQ(headerKeys.Count(), 1);
        TDeviceInputDataHeaders headers;
        OtherClient().GetDeviceInputDataHeaders(headerKeys, headers);
        ASSERT_EQ(headers.Count(), 1);
        EXPECT_EQ((*headers.Records().begin())->GetMode(), "D");
        TIntegerList detailKeys;
        OtherClient().GetDeviceInputDataDetailIDs(headerKeys.Get(0), detailKeys);
        TDeviceInputDataDetails details;
        OtherClient().GetDeviceInputDataDetails(detailKeys, details);
        // Keyed by time, so the order in which the details arrive does not matter.
        std::map<std::int64_t, float> samples; // by the second of the row
        for (const TDeviceInputDataDetail *detail : details.Records())
            samples[UnixSeconds(detail->GetRecordedTime())] = static_cast<float>(detail->GetValue());
        // Rows are a minute apart: row 0 is at FirstTime and row 2 at FirstTime + 120. Both maps
        // hold floats, so the values are compared at float precision and not by the digits a
        // double would add.
        std::map<std::int64_t, float> expected;
        for (int row = 0; row < DischargeLogFiles::Rows; ++row)
            expected[DischargeLogFiles::FirstTime + row * 60] =
                static_cast<float>(DischargeLogFiles::ColumnValue(*column, row));
        EXPECT_EQ(samples, expected);
    }
    // Without this count the loop would also pass if no input matched a column, since it would
    // then only check that inputs are empty. Three of the six must hold data.
    EXPECT_EQ(logged, 3);
}

} // namespace
