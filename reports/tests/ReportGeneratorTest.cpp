// The report generator base, through the test report program run as the
// report server runs a program: a child process against the seeded server
// database, its outcome read back from the report item.

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Binary mode keeps the bytes as they are, because the tests compare "\r\n" endings. A file that
// cannot be opened raises nothing and gives an empty string, so a missing file shows up as a
// failed comparison.
std::string ReadText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// program started next sees the whole text. An existing file is emptied first. A failed write is
// not reported here.
void WriteText(const fs::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// Either argument may hold several entries joined by "\n". Parameters("Action=csv",
// "Start=01/03/2024") gives "[Report]\nStart=01/03/2024\n[Test]\nAction=csv\n": the entries for
// the test program come first in the call but last in the text.
std::string Parameters(const std::string &test, const std::string &report = "Start=01/03/2024 08:30:00\nEnd=02/03/2024 09:00:00")
{
    return "[Report]\n" + report + "\n[Test]\n" + test + "\n";
}

// The database is shared by the whole suite, while the program folder and the work folder are new
// for each test. Items of earlier tests therefore stay stored, so a test must look up its own key
// or compare a count with one taken before its run.
class ReportGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Database = new TReportDatabase(); }
    static void TearDownTestSuite()
    {
        delete Database;
        Database = nullptr;
    }

    void SetUp() override
    {
        // Built here and not in the class body, because it needs the suite's database. The program
        // finds that database through the [Main] Database setting, so a test that changes this
        // setting sends the program elsewhere.
        FFolder = std::make_unique<TReportProgramFolder>(
            Database->Database(), TOBRELLE_LIBRARY,
            std::vector<TReportSetting>{{"Main", "Database", Database->Database().Params().Database}});
    }

    // A report item in state 1 whose output is named `filename`, and its
    // parameter file.
    int AddItem(const std::string &filename = "Report")
    {
        const int key = Database->AddReportItem(rtPellinor, risRequested, "");
        Change<TReportItem>(key, [&](TReportItem &item) { item.SetFilename(filename); });
        return key;
    }

    // The file lies in the folder the program runs in, so a test can pass either the returned path
    // or the bare name. A second call with the same name replaces the first file.
    fs::path WriteParameters(const std::string &text, const std::string &name = "params.ini") const
    {
        WriteText(FWork / name, text);
        return FWork / name;
    }

    // The environment is taken by value so that the folder's own entries can be added behind the
    // caller's. The program's working directory is the test's work folder, which is why archives
    // such as "report0.raf" are looked for there.
    TReportProgramResult Run(const std::vector<std::string> &arguments,
                             std::vector<std::string> environment = {}) const
    {
        for (const std::string &entry : FFolder->Environment())
            environment.push_back(entry);
        return RunReportProgram(REPORT_TEST_PROGRAM, arguments, environment, FWork.Path());
    }

    // Runs the program on a new item and answers its outcome.
    TReportItemOutcome RunItem(const std::string &parameters, int &key, TReportProgramResult *result = nullptr,
                               const std::string &filename = "Report")
    {
        // The key goes back to the caller, who can then read more of the item with Item(key) than
        // the outcome holds. The exit code is no sign of a generated report: the program ends with
        // 0 after a failure too, so callers must check the state.
        key = AddItem(filename);
        const TReportProgramResult run = Run({WriteParameters(parameters).string(), std::to_string(key)});
        EXPECT_EQ(run.ExitCode, 0) << run.StandardError;
        if (result)
            *result = run;
        return Database->ReadReportItem(key);
    }

    static std::unique_ptr<TReportItem> Item(int key)
    {
        // The lock is released when the function returns. The caller owns the item and reads it
        // without holding the access, so a later access in the same test does not meet this one.
        TKroItemAccessLock access;
        return access->Get<TReportItem>(key);
    }

    static TReportDatabase *Database;
    std::unique_ptr<TReportProgramFolder> FFolder;
    TTempFolder FWork;
};

TReportDatabase *ReportGenerator::Database = nullptr;

// ---- printing ----

TEST_F(ReportGenerator, BothPrintingPathsGiveTheSameWordsEachInItsOwnFont)
{
    // Two different fonts let pdffonts tell which of the two paths printed the PDF.
    FFolder->WriteSettings({{"Main", "Font", "DejaVu Sans"}, {"Main", "UnicodeFont", "DejaVu Serif"}});
    std::string words[2];
    int index = 0;
    // Each tuple holds the UseUnicode value, the font that must be embedded and the start of the
    // trace file. The order counts: the check for the other font's absence takes index 0 to be the
    // FALSE run.
    for (const auto &[unicode, font, trace] :
         {std::tuple{"FALSE", "DejaVuSans", "Not using report translation\r\nReport filename:"},
          std::tuple{"TRUE", "DejaVuSerif", "UseUnicode\r\nOutputFilename:"}}) {
        SCOPED_TRACE(unicode);
        // Only UseUnicode changes here. The two font settings written before the loop must still
        // hold, since both passes check for their font.
        FFolder->WriteSettings({{"Main", "UseUnicode", unicode}});
        int key = 0;
        const fs::path parameters = FWork / "params.ini";
        const TReportItemOutcome outcome = RunItem(Parameters("Action=pdf"), key);
        const std::string pdf = (FWork / "Report.pdf").string();
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason;
        EXPECT_EQ(outcome.Filename, pdf);
        EXPECT_FALSE(fs::exists(parameters)) << "the parameter file goes after success";
        EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
        EXPECT_EQ(PdfInfo(pdf, "Title"), "Generator Test Report");
        const std::string fonts = CommandOutput("pdffonts '" + pdf + "'");
        EXPECT_THAT(fonts, HasSubstr(font));
        EXPECT_THAT(fonts, Not(HasSubstr(index == 0 ? "DejaVuSerif" : "DejaVuSans-")));
        // tr turns each run of spaces and line breaks into one space, so "Alpha \n\nBeta" becomes
        // "Alpha Beta". The two PDFs may then break lines differently, as different fonts can make
        // them do, and still count as the same words.
        words[index++] = CommandOutput("pdftotext '" + pdf + "' - | tr -s ' \\n' ' '");
        // StartsWith also shows that each run begins the trace anew: had the second run appended
        // to it, the file would still start with the first run's text.
        EXPECT_THAT(ReadText(FFolder->Path() / "ReportGenerator.log"), StartsWith(trace));
        // Both passes write the same name. Without this, the second could pass on the PDF left by
        // the first.
        fs::remove(pdf);
    }
    EXPECT_THAT(words[0], HasSubstr("Generator Test Report"));
    EXPECT_THAT(words[0], HasSubstr("Quartz"));
    EXPECT_EQ(words[0], words[1]);
    // The archive stays where it was printed.
    EXPECT_TRUE(fs::exists(FWork / "report0.raf"));
    // The converted PDF has been moved to the output's name, so nothing is left under the
    // archive's name.
    EXPECT_FALSE(fs::exists(FWork / "report0.PDF"));
}

TEST_F(ReportGenerator, ATraceFileThatCannotBeWrittenDoesNotFailTheReport)
{
    // A directory under the trace file's name makes opening it for writing fail whatever rights
    // the user has, which removing write permission would not do for root.
    fs::create_directory(FFolder->Path() / "ReportGenerator.log");
    int key = 0;
    TReportProgramResult result;
    const TReportItemOutcome outcome = RunItem(Parameters("Action=pdf"), key, &result);
    EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason;
    EXPECT_THAT(result.StandardError, HasSubstr("Cannot write " + (FFolder->Path() / "ReportGenerator.log").string()));
}

// Each way printing or Generate fails ends as a failed item with its text.
TEST_F(ReportGenerator, FailuresBecomeTheItemsReason)
{
    // Prepare spoils the folders before the run and may be empty. Reason is a function because the
    // expected text holds paths that exist only once the case has its own folders.
    struct TCase {
        const char *Name;
        bool Unicode;
        std::string Action;
        std::function<void(const TReportProgramFolder &, const fs::path &work)> Prepare;
        std::function<std::string(const TReportProgramFolder &, const fs::path &work)> Reason;
    };
    // The work folder of each case is new, so the first free archive number is 0.
    const auto raf = [](const fs::path &work) { return (work / "report0.raf").string(); };
    const std::vector<TCase> cases = {
        {"Generate raises", false, "Action=raise\nMessage=No data for the period", {},
         [](auto &, auto &) { return std::string("No data for the period"); }},
        {"Generate writes nothing", false, "Action=nothing", {},
         [](auto &, const fs::path &work) { return "Report output file missing: " + (work / "Report.pdf").string(); }},
        {"library missing", true, "Action=pdf", [](auto &folder, auto &) { fs::remove(folder.ConversionLibrary()); },
         [](auto &folder, auto &) { return "Missing DLL file: " + folder.ConversionLibrary().string(); }},
        {"library not loadable", true, "Action=pdf",
         [](auto &folder, auto &) { WriteText(folder.ConversionLibrary(), "not a library"); },
         [&](auto &, const fs::path &work) { return "Invalid DLLHandle: " + raf(work); }},
        {"library without the export", true, "Action=pdf",
         [](auto &folder, auto &) {
             // copy_file without options fails when the target exists, so the real library has to
             // go first.
             fs::remove(folder.ConversionLibrary());
             // libz stands in as a library that loads but lacks the conversion function. gcc ends
             // the path it prints with a line break, which tr removes so that the path can be
             // opened.
             fs::copy_file(CommandOutput("gcc -print-file-name=libz.so.1 | tr -d '\\n'"), folder.ConversionLibrary());
         },
         [&](auto &, const fs::path &work) {
             return "Failed to find function \"ConvertRBArchiveToPDF:\" " + raf(work);
         }},
        {"conversion fails", true, "Action=pdf",
         [](auto &, const fs::path &work) { fs::create_directory(work / "report0.PDF"); },
         [&](auto &, const fs::path &work) {
             // The directory named "report0.PDF" stands where the conversion must write its file.
             // The 2 is the conversion's result, which the reason carries along with the archive's
             // path.
             return "Report DLL function returned no success: 2 filename:" + raf(work);
         }},
        // The converted PDF cannot take the output's name: it is not left
        // beside the archive, and there is no report to show.
        {"PDF cannot be moved to the output", true, "Action=pdf",
         [](auto &, const fs::path &work) {
             // A file cannot be renamed over a directory, and the entry inside also keeps a plain
             // remove from clearing it away. The reason still says "missing", so a directory of
             // that name does not count as the output.
             fs::create_directories(work / "Report.pdf" / "inside");
         },
         [](auto &, const fs::path &work) { return "Report output file missing: " + (work / "Report.pdf").string(); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own program folder because some of them delete or replace the
        // conversion library, which would carry over into the next case.
        TReportProgramFolder folder(Database->Database(), TOBRELLE_LIBRARY,
                                    {{"Main", "Database", Database->Database().Params().Database},
                                     {"Main", "UseUnicode", c.Unicode ? "TRUE" : "FALSE"}});
        TTempFolder work;
        if (c.Prepare)
            c.Prepare(folder, work.Path());
        const int key = AddItem();
        WriteText(work / "params.ini", Parameters(c.Action));
        std::vector<std::string> environment = folder.Environment();
        // Called directly and not through Run, which would use the fixture's folders in place of
        // this case's two.
        const TReportProgramResult result =
            RunReportProgram(REPORT_TEST_PROGRAM, {work.File("params.ini"), std::to_string(key)}, environment, work.Path());
        EXPECT_EQ(result.ExitCode, 0);
        const TReportItemOutcome outcome = Database->ReadReportItem(key);
        EXPECT_EQ(outcome.State, risFailed);
        EXPECT_EQ(outcome.Reason, c.Reason(folder, work.Path()));
        EXPECT_THAT(result.StandardError, HasSubstr(outcome.Reason)) << "logged at error level";
        EXPECT_TRUE(fs::exists(work / "params.ini")) << "kept after a failure";
        EXPECT_FALSE(fs::exists(folder.Path() / "ReportGenerator.log")) << "written only after printing";
        // Asks for a regular file and not for mere existence, because the "conversion fails" case
        // puts a directory there itself.
        EXPECT_FALSE(fs::is_regular_file(work / "report0.PDF"));
    }
}

TEST_F(ReportGenerator, AReasonIsCutTo255Bytes)
{
    // The text is 250 + 3 * 2 + 40 = 296 bytes long. The two-byte characters fill bytes 251-252,
    // 253-254 and 255-256, so a plain cut at 255 would leave half a character and the longest
    // whole text has 254 bytes.
    const std::string message = std::string(250, 'x') + "\xC3\xA9" "\xC3\xA9" "\xC3\xA9" + std::string(40, 'y');
    int key = 0;
    const TReportItemOutcome outcome = RunItem(Parameters("Action=raise\nMessage=" + message), key);
    EXPECT_EQ(outcome.State, risFailed);
    // 255 bytes end inside the third "é": it goes whole.
    EXPECT_EQ(outcome.Reason, message.substr(0, 254));
}

TEST_F(ReportGenerator, ProcessingTimeCountsTheWholeSecondsOfTheRun)
{
    int key = 0;
    const auto started = std::chrono::steady_clock::now();
    const TReportItemOutcome outcome = RunItem(Parameters("Action=csv\nDelay=1200"), key);
    // Measured around the whole child process and cut to whole seconds, so it is an upper bound
    // for the program's own count. If the run takes 1.9 s in all, the item must say exactly 1.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason;
    EXPECT_GE(outcome.ProcessingTime, 1);
    EXPECT_LE(outcome.ProcessingTime, elapsed.count());
    const std::unique_ptr<TReportItem> item = Item(key);
    // AddItem stored the item as rtPellinor, so this type can only have been set during the run.
    EXPECT_EQ(item->GetReportType(), rtBrenlow) << "the program's own type";
}

// The archive's number stops at 2048: with every name up to it taken, the
// last is printed over.
TEST_F(ReportGenerator, ArchiveNamesStopAt2048)
{
    FFolder->WriteSettings({{"Main", "UseUnicode", "TRUE"}});
    // With 2047 taken, report0 to report2046 exist and report2047 is the first free name. With
    // 2049 taken, report0 to report2048 all exist, so no number is free and report2048 is the one
    // replaced.
    for (const auto &[taken, expected] : {std::pair{2047, 2047}, std::pair{2049, 2048}}) {
        SCOPED_TRACE(taken);
        TTempFolder work;
        for (int n = 0; n < taken; ++n)
            WriteText(work / ("report" + std::to_string(n) + ".raf"), "taken");
        const int key = AddItem();
        WriteText(work / "params.ini", Parameters("Action=pdf"));
        const TReportProgramResult result = RunReportProgram(
            REPORT_TEST_PROGRAM, {work.File("params.ini"), std::to_string(key)}, FFolder->Environment(), work.Path());
        EXPECT_EQ(Database->ReadReportItem(key).State, risGenerated) << result.StandardError;
        const std::string archive = work.File("report" + std::to_string(expected) + ".raf");
        EXPECT_NE(ReadText(archive), "taken");
        EXPECT_THAT(ReadText(FFolder->Path() / "ReportGenerator.log"), HasSubstr("OutputFilename:" + archive + "\r\n"));
        // This name is taken in both cases, so it shows that a lower archive is left alone even
        // when the last one is printed over.
        EXPECT_EQ(ReadText(work / "report2046.raf"), "taken");
    }
}

// ---- names and parameters ----

TEST_F(ReportGenerator, TheOutputAlwaysLiesBesideTheParameterFile)
{
    struct TCase {
        std::string Filename;
        std::string Format;
        std::string Output;
    };
    // Colons, slashes and backslashes in the name and in the format each become a space. The
    // format "/../../x" turns into " .. .. x" and, set behind "Format" and a dot, gives the plain
    // file name "Format. .. .. x".
    for (const TCase &c : {TCase{"12:00 A/B", "csv", "12 00 A B.csv"}, TCase{"Data", "pdf", "Data.pdf"},
                           TCase{"..\\..\\Escape", "csv", ".. .. Escape.csv"},
                           TCase{"Format", "/../../x", "Format. .. .. x"}}) {
        SCOPED_TRACE(c.Output);
        int key = 0;
        // Every case writes the same CSV text, even the one named "Data.pdf": the extension comes
        // from Format and not from the action.
        const TReportItemOutcome outcome =
            RunItem(Parameters("Action=csv", "Start=01/03/2024\nFormat=" + c.Format), key, nullptr, c.Filename);
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason;
        EXPECT_EQ(outcome.Filename, (FWork / c.Output).string());
        EXPECT_EQ(ReadText(FWork / c.Output), "Name,Value\r\nAlpha,1.5\r\n");
    }
    EXPECT_FALSE(fs::exists(FWork.Path().parent_path().parent_path() / "x"));
}

TEST_F(ReportGenerator, ParametersReachTheItem)
{
    // A date alone is midnight, as the report server writes it; an empty End
    // is the moment the file is read.
    const TDateTime before = Now();
    int key = 0;
    // Day and month are read in that order and need no leading zero, so 5/3/2024 is 5 March. The
    // new item has no note yet, which is why TestNote can fill it.
    TReportItemOutcome outcome =
        RunItem(Parameters("Action=csv", "Start=5/3/2024\nEnd=\nR3300=42\nTestNote=From the file"), key);
    const TDateTime after = Now();
    ASSERT_EQ(outcome.State, risGenerated) << outcome.Reason;
    std::unique_ptr<TReportItem> item = Item(key);
    EXPECT_EQ(item->GetStartTime(), EncodeDateTime(2024, 3, 5, 0, 0, 0, 0));
    EXPECT_GE(item->GetEndTime(), before);
    EXPECT_LE(item->GetEndTime(), after);
    EXPECT_EQ(item->GetR3300ID(), 42);
    EXPECT_EQ(item->GetUserNote(), "From the file");

    // The item's own note stays.
    key = AddItem();
    // The note has to be stored before the program starts. RunItem creates its item and runs at
    // once, leaving no room for this, hence the separate AddItem and Run.
    Change<TReportItem>(key, [](TReportItem &i) { i.SetUserNote("The user's note"); });
    Run({WriteParameters(Parameters("Action=csv", "Start=05/03/2024 23:59:58\nEnd=06/03/2024 1:02:03\nTestNote=x")).string(),
         std::to_string(key)});
    item = Item(key);
    EXPECT_EQ(item->GetState(), risGenerated) << item->GetReason();
    EXPECT_EQ(item->GetUserNote(), "The user's note");
    EXPECT_EQ(item->GetStartTime(), EncodeDateTime(2024, 3, 5, 23, 59, 58, 0));
    EXPECT_EQ(item->GetEndTime(), EncodeDateTime(2024, 3, 6, 1, 2, 3, 0));
}

// ---- start-up failures: the item stays as it was ----

TEST_F(ReportGenerator, AFailedStartLeavesTheItemAndReachesTheSystemLog)
{
    struct TCase {
        const char *Name;
        std::string Parameters;     // empty: no file
        std::string Key;            // empty: the item's key
        std::vector<TReportSetting> Settings;
        std::string Error;          // %P: the parameter file, %K: the key
    };
    // A missing section and a missing Start both read as an empty text, so they end in the same
    // date error. Only Start is required: other tests succeed with no End at all. The values
    // 31/02/2024 and 25:00 have the right form but name no real day or hour.
    const std::vector<TCase> cases = {
        {"unknown item", Parameters("Action=csv"), "999999", {},
         "Key data not located 999999 for Class:TReportItem at level:TReportItem"},
        {"item number no number", Parameters("Action=csv"), "12a", {}, "'12a' is not a valid integer value"},
        {"parameter file missing", "", "", {}, "Report parameter file missing: %P"},
        {"no section Report", "[Other]\nStart=01/01/2024\n", "", {}, "'' is not a valid date and time"},
        {"no Start", "[Report]\nEnd=01/01/2024\n", "", {}, "'' is not a valid date and time"},
        {"Start no date", "[Report]\nStart=31/02/2024\n", "", {}, "'31/02/2024' is not a valid date and time"},
        {"End no date", "[Report]\nStart=01/02/2024\nEnd=01/02/2024 25:00\n", "", {},
         "'01/02/2024 25:00' is not a valid date and time"},
        {"UseUnicode no boolean", Parameters("Action=csv"), "", {{"Main", "UseUnicode", "maybe"}},
         "'maybe' is not a valid boolean value"},
        {"no database", Parameters("Action=csv"), "", {{"Main", "Database", ""}}, "No database given"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one folder, so the database and UseUnicode are first put back to good
        // values and only then overridden by the case. In the other order, the "maybe" of one case
        // would be lost or would spoil the next.
        FFolder->WriteSettings({{"Main", "Database", Database->Database().Params().Database}, {"Main", "UseUnicode", "FALSE"}});
        FFolder->WriteSettings(c.Settings);
        const int key = AddItem();
        const fs::path parameters = FWork / "start.ini";
        // The file of the case before must go, or "parameter file missing" would find it.
        fs::remove(parameters);
        if (!c.Parameters.empty())
            WriteText(parameters, c.Parameters);
        const TReportProgramResult result = Run({parameters.string(), c.Key.empty() ? std::to_string(key) : c.Key});
        EXPECT_EQ(result.ExitCode, 0);
        std::string error = c.Error;
        if (const auto at = error.find("%P"); at != std::string::npos)
            error.replace(at, 2, parameters.string());
        EXPECT_THAT(result.StandardError, ::testing::ContainsRegex("ReportTestProgram\\[[0-9]+\\]: Error: "))
            << result.StandardError;
        EXPECT_THAT(result.StandardError, HasSubstr("Error: " + error));
        const TReportItemOutcome outcome = Database->ReadReportItem(key);
        // Unlike a failure while generating, a failed start does not touch the item: it is still
        // requested, has no reason, and its filename is the bare "Report" without folder or
        // extension. The error can be read only from the log output.
        EXPECT_EQ(outcome.State, risRequested);
        EXPECT_EQ(outcome.Reason, "");
        EXPECT_EQ(outcome.Filename, "Report");
    }
}

// On a database without its tables the program builds none: it waits
// "SchemaWait" seconds for the monitoring server to build them, then its
// start fails saying so.
TEST_F(ReportGenerator, OnADatabaseWithoutTablesTheStartWaitsAndBuildsNone)
{
    const TScratchDatabase empty(TScratchDatabase::TKind::Server);
    const std::string database = empty.Params().Database;
    // A wait of one second keeps the test short and still gives a lower bound for the run time to
    // check.
    FFolder->WriteSettings({{"Main", "Database", database}, {"Main", "SchemaWait", "1"}});
    WriteParameters(Parameters("Action=csv", "Start=01/03/2024"), "paramfile.txt");
    const TReportProgramResult result = Run({"paramfile.txt"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_GE(result.Seconds, 1.0);
    EXPECT_THAT(result.StandardError, HasSubstr("Waiting up to 1 s for the monitoring server to build the tables of " +
                                                database + " (missing: table META_)"));
    EXPECT_THAT(result.StandardError,
                HasSubstr("Error: The tables of " + database + " are not built (missing: table META_) after a wait of "
                          "1 s: the monitoring server CvMonitorServer builds them at its first start on a new database"));
    TFbAttachment attachment = TFbAttachment::Attach(empty.Params());
    TFbTransaction transaction(attachment);
    // RDB$RELATIONS lists Firebird's own tables too. System flag 0 leaves those that users made,
    // so a count of 0 proves that the program created none.
    TFbStatement tables(transaction, "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0");
    tables.Open(transaction);
    EXPECT_EQ(tables.Column(0).AsInteger(), 0);
}

TEST_F(ReportGenerator, NoArgumentFailsTheStart)
{
    const TReportProgramResult result = Run({});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_THAT(result.StandardError, HasSubstr("No parameter file given on command line"));
    EXPECT_THAT(result.StandardError, HasSubstr("Error: No parameter file provided"));
}

// ---- one-argument mode ----

TEST_F(ReportGenerator, OneArgumentStoresANewItem)
{
    // After success "paramfile.txt" stays, while a file of any other name, here "other.txt", is
    // removed as in the runs with an item key.
    for (const auto &[name, kept] : {std::pair{"paramfile.txt", true}, std::pair{"other.txt", false}}) {
        SCOPED_TRACE(name);
        WriteParameters(Parameters("Action=csv", "Start=01/03/2024"), name);
        const int before = Count(&TReportItem::StaticClass());
        const TReportProgramResult result = Run({name});
        EXPECT_EQ(result.ExitCode, 0);
        // Stops the test if no item was added, since the highest key below would then belong to an
        // item of an earlier run.
        ASSERT_EQ(Count(&TReportItem::StaticClass()), before + 1) << result.StandardError;
        int newest = 0;
        {
            TKroItemAccessLock access;
            // In this mode the test is not told the new key, so it takes the highest one. The
            // enclosing block gives the access back before Item takes its own.
            newest = static_cast<int>(
                access->ExecSQLAggregate("SELECT MAX(PKEY) FROM " + access->ClassNameToTable(&TReportItem::StaticClass()))
                    .AsInteger());
        }
        const std::unique_ptr<TReportItem> item = Item(newest);
        // With no item to name the output, the parameter file's name does: "other.txt" gives
        // "other.pdf".
        const std::string output = (FWork / (fs::path(name).stem().string() + ".pdf")).string();
        EXPECT_EQ(item->GetState(), risGenerated) << item->GetReason();
        EXPECT_EQ(item->GetUsername(), "Unknown");
        EXPECT_EQ(item->GetFilename(), output);
        EXPECT_TRUE(fs::exists(output));
        EXPECT_EQ(fs::exists(FWork / name), kept);
    }
}

// ---- logos and Auto Show ----

TEST_F(ReportGenerator, AnUnreadableLogoIsLoggedAndTheReportGoesOn)
{
    // The logo lies in the program folder while the program runs in the work folder. The path in
    // the expected message shows that an ImagesPath of "." is taken from the former.
    WriteText(FFolder->Path() / "logo.jpg", "not a picture");
    FFolder->WriteSettings({{"Main", "ImagesPath", "."}, {"Images", "Logo", "logo.jpg"}});
    int key = 0;
    TReportProgramResult result;
    const TReportItemOutcome outcome = RunItem(Parameters("Action=csv"), key, &result);
    EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason;
    EXPECT_THAT(result.StandardError, HasSubstr("Cannot read the logo " + (FFolder->Path() / "logo.jpg").string()));
}

// Auto Show opens the output itself, and only within a desktop session; an
// opener that fails changes nothing.
TEST_F(ReportGenerator, AutoShowOpensTheOutputWithinADesktopSession)
{
    TTempFolder bin;
    const fs::path opened = bin / "opened";
    // The second case has an opener that exits with 1, and the report must still count as
    // generated. The third names no display, so the opener must not run at all.
    for (const auto &[display, exitCode, expectOpened] :
         {std::tuple{"DISPLAY=:99", 0, true}, std::tuple{"WAYLAND_DISPLAY=wayland-1", 1, true},
          std::tuple{"", 0, false}}) {
        SCOPED_TRACE(display);
        // Otherwise the file written by an earlier case would make the last one look as if the
        // opener had run.
        fs::remove(opened);
        WriteText(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\nexit " +
                                        std::to_string(exitCode) + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The test's folder comes first, so its xdg-open is found before an installed one.
        std::vector<std::string> environment{"PATH=" + bin.Path().string() + ":/usr/bin:/bin"};
        if (*display)
            environment.emplace_back(display);
        const int key = AddItem("Shown");
        const TReportProgramResult result =
            Run({WriteParameters(Parameters("Action=csv", "Start=01/03/2024\nAuto Show=1")).string(), std::to_string(key)},
                environment);
        EXPECT_EQ(Database->ReadReportItem(key).State, risGenerated) << result.StandardError;
        // The parameters give no Format, so the output ends in ".pdf" even though the action
        // writes CSV text.
        if (expectOpened)
            EXPECT_EQ(ReadText(opened), (FWork / "Shown.pdf").string());
        else
            EXPECT_FALSE(fs::exists(opened));
    }
}

} // namespace
