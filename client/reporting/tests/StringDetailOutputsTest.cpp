// The files of the string detail windows against the string-detail world
// (tests/StringDetailWorld.h): the save command with its dialog answered by
// the script, the view command into the documents folder, the report's
// title, user and system details read back from the PDF.

#include "client/reporting/tests/StringDetailPdfChecks.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uStatusDetailedReportTitleDialog.h"
#include "client/reporting/uStringDetailOutputs.h"
#include "client/reporting/uStringDetailState.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "reports/tests/ReportPdfText.h"
#include "server/calls/uCompanyLogoImage.h"
#include "testing/uTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;
using namespace stringdetail;

namespace {

std::string FileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Golden(const std::string &name)
{
    return FileText(fs::path(std::getenv("VELTO_SOURCE_DIR")) / "client/reporting/tests/golden" / name);
}

int ImageCount(const std::string &pdf)
{
    return std::stoi(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | wc -l"));
}

// The files a folder holds, by name.
std::vector<std::string> FilesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The "CLEVENT_REPORTMGR_UPDATE" messages sent while it lives: how many,
// each of them with empty data.
class TReportUpdates {
public:
    TReportUpdates()
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
            ++FCount;
            EXPECT_EQ(data, "");
        });
        FListener.Messages().Add("CLEVENT_REPORTMGR_UPDATE");
    }
    int Count() const { return FCount; }

private:
    int FCount = 0;
    TCVLocalMessage FListener{"TReportUpdates"};
};

// North's record with the versions the server keeps of its controller.
constexpr const char *NorthSoftware = "5.4.2";
constexpr const char *NorthHardware = "3.0.0";

class StringDetailOutputsTest : public StringDetailWorld {
protected:
    static void SetUpTestSuite() { SetUpStringDetailWorld(); }
    static void SetUpStringDetailWorld(const std::function<void(TCvR3300 &)> &north = {})
    {
        StringDetailWorld::SetUpStringDetailWorld([north](TR3300HandlerWorld &world) {
            TKroItemAccessLock access;
            std::unique_ptr<TCvR3300> site = access->Get<TCvR3300>(world.R3300());
            site->BeginUpdate();
            site->SetSoftwareVersion(NorthSoftware);
            site->SetHardwareVersion(NorthHardware);
            if (north)
                north(*site);
            site->EndUpdate();
            access->PutInstance(*site);
        });
    }

    void SetUp() override
    {
        StringDetailWorld::SetUp();
        FSettings = VeltoClientIniConsts();
        // The folder a first run of the client finds missing.
        SetFolderDocumentOverride(Documents().string());
    }
    void TearDown() override
    {
        SetFolderDocumentOverride("");
        SetVeltoClientIniConsts(FSettings);
        StringDetailWorld::TearDown();
    }

    fs::path Documents() const { return Output.Path() / "Documents"; }
    fs::path VeltoFolder() const { return Documents() / "Corvane" / "Velto"; }

    void SetTitleDialog(bool on)
    {
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.RealtimeReportTitleUser = on;
        SetVeltoClientIniConsts(settings);
    }

    // The state of a window that shows string 1 of the controller with both
    // kinds of answer merged, as the window would hold it.
    void Load(TStringDetailState &state, int r3300, const std::string &stringName)
    {
        TCvR3300GuiMgr &controllers = Client->Controllers();
        state.R3300ID = r3300;
        state.MonitorType = controllers.GetMonitorType(r3300);
        state.MonitorSubType = controllers.GetMonitorSubType(r3300);
        state.MonitorIsLithium = state.MonitorType == 2 && state.MonitorSubType == 1;
        state.ShowLimits = !state.MonitorIsLithium;
        state.StringNumber = String;
        state.StringName = stringName;
        state.StringState = FloatState;
        TStringDetailReadings readings;
        ReadString(r3300, String, FloatState, readings);
        state.PointBroker.UpdateData(readings.Strings);
        state.PointBroker.UpdateData(readings.Monoblocks);
        TIntegerList strings;
        strings.Add(String);
        ServerCalls().GetSupportedMeasurementTypes(r3300, strings, -2, state.MeasurementTypes);
    }
    void LoadNorth(TStringDetailState &state) { Load(state, Seed().LeadAcid, "String 1"); }
    void LoadSouth(TStringDetailState &state) { Load(state, Seed().Lithium, "Rack 1"); }

    // The stem's time for the clock's now: the en_GB long time with ".".
    static std::string StemTime()
    {
        const TDateTimeParts parts = *TryDecodeDateTime(Now());
        char text[9];
        std::snprintf(text, sizeof text, "%02d.%02d.%02d", parts.Hour, parts.Minute, parts.Second);
        return text;
    }

    TTempFolder Output;

private:
    TVeltoClientIniConsts FSettings;
};

TEST_F(StringDetailOutputsTest, TheStemNamesSiteStringTimeAndWindow)
{
    for (const bool day : {false, true}) {
        TStringDetailState state(day ? DailyDataVariant() : DetailedWindowVariant());
        LoadNorth(state);
        const TStringDetailOutputs outputs(state, nullptr);
        EXPECT_EQ(outputs.FileStem(),
                  "String Detail Report - North - String1 - " + StemTime() + " - " + (day ? "DD" : "SD"));
        Clock.Advance(std::chrono::hours(3) + std::chrono::seconds(7));
        EXPECT_EQ(outputs.FileStem(),
                  "String Detail Report - North - String1 - " + StemTime() + " - " + (day ? "DD" : "SD"));
    }
    // No valid string number: nothing after the word.
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    state.StringNumber = -1000000;
    EXPECT_EQ(TStringDetailOutputs(state, nullptr).FileStem(),
              "String Detail Report - North - String - " + StemTime() + " - SD");
}

// The save dialog starts in Documents/Corvane/Velto, which it makes; the
// extension of the chosen name decides, in any case; each file written is
// announced once.
TEST_F(StringDetailOutputsTest, SaveWritesByTheChosenExtension)
{
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;

    Dialogs->AnswerFile(Output.File("x.csv"));
    outputs.SaveToFile(true);
    ASSERT_EQ(Dialogs->Shown().size(), 1U);
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TScriptedDialogs::TKind::SaveFile);
    EXPECT_EQ(Dialogs->Shown()[0].Text, "Save string detail report");
    EXPECT_TRUE(fs::is_directory(VeltoFolder()));
    EXPECT_EQ(FileText(Output / "x.csv"), Golden("StringDetailFloat.csv"));
    EXPECT_EQ(updates.Count(), 1);

    Dialogs->AnswerFile(Output.File("Upper.CSV"));
    outputs.SaveToFile(true);
    EXPECT_EQ(FileText(Output / "Upper.CSV"), Golden("StringDetailFloat.csv"));
    EXPECT_EQ(updates.Count(), 2);

    // A name without extension gets the default one and is a PDF.
    Dialogs->AnswerFile(Output.File("typed"));
    outputs.SaveToFile(true);
    EXPECT_FALSE(fs::exists(Output / "typed"));
    ASSERT_TRUE(fs::is_regular_file(Output / "typed.pdf"));
    EXPECT_EQ(PdfInfo(Output.File("typed.pdf"), "Title"), "Status Detail");
    EXPECT_EQ(updates.Count(), 3);

    Dialogs->Clear();
    Dialogs->AnswerFile(Output.File("report.txt"));
    outputs.SaveToFile(true);
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Unknown file extension"});
    EXPECT_EQ(Dialogs->Shown().back().Type, platform::TMsgDlgType::Error);
    EXPECT_FALSE(fs::exists(Output / "report.txt"));
    EXPECT_EQ(updates.Count(), 3);
    EXPECT_TRUE(Dialogs->Opened().empty()) << "Save opens nothing";

    // Cancelling the dialog writes nothing.
    Dialogs->AnswerFile(std::nullopt);
    outputs.SaveToFile(true);
    EXPECT_EQ(FilesIn(Output.Path()), (std::vector<std::string>{"Documents", "Upper.CSV", "typed.pdf", "x.csv"}));
    EXPECT_EQ(updates.Count(), 3);
}

TEST_F(StringDetailOutputsTest, SaveIsRefusedSilentlyUntilBothKindsOfAnswerArrived)
{
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;
    Dialogs->AnswerFile(Output.File("early.csv"));
    outputs.SaveToFile(false);
    EXPECT_TRUE(Dialogs->Shown().empty());
    EXPECT_FALSE(fs::exists(Output / "early.csv"));
    EXPECT_EQ(updates.Count(), 0);
}

// A target below a plain file cannot be written: the operator reads why and
// nothing is announced.
TEST_F(StringDetailOutputsTest, AFailingWriteShowsTheFileAndTheReason)
{
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;
    std::ofstream(Output / "plain") << "a file, not a folder";
    for (const char *name : {"x.csv", "x.pdf"}) {
        Dialogs->Clear();
        const std::string target = Output.File("plain") + "/" + name;
        Dialogs->AnswerFile(target);
        outputs.SaveToFile(true);
        const std::vector<std::string> messages = Dialogs->Messages();
        ASSERT_EQ(messages.size(), 1U) << name;
        const std::string head = "Unable to save file " + target + " .\r\n";
        EXPECT_EQ(messages[0].substr(0, head.size()), head) << name;
        EXPECT_GT(messages[0].size(), head.size()) << "the reason follows: " << messages[0];
        EXPECT_EQ(Dialogs->Shown().back().Type, platform::TMsgDlgType::Error) << name;
    }
    EXPECT_EQ(updates.Count(), 0);
}

// View writes "<stem>.pdf" into Documents/Corvane/Velto, made when missing,
// opens it once with the desktop and announces it.
TEST_F(StringDetailOutputsTest, ViewWritesTheStemIntoTheDocumentsFolderAndOpensItOnce)
{
    ASSERT_FALSE(fs::exists(Documents()));
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;
    const std::string stem = outputs.FileStem();
    outputs.PreviewReport();
    const fs::path pdf = VeltoFolder() / (stem + ".pdf");
    EXPECT_EQ(FilesIn(VeltoFolder()), std::vector<std::string>{stem + ".pdf"});
    EXPECT_EQ(Dialogs->Opened(), std::vector<std::string>{pdf.string()});
    EXPECT_EQ(updates.Count(), 1);
    EXPECT_TRUE(Dialogs->Messages().empty());
    const std::string text = Squeezed(PdfText(pdf));
    ExpectInOrder(text, {"String Detail Report", "North", "String 1", "Float"});
    ExpectFooterOnEveryPage(pdf.string());
}

// A documents folder below a plain file: the view command's failure reaches
// its caller, nothing is opened or announced.
TEST_F(StringDetailOutputsTest, AViewThatCannotWriteRaisesToItsCaller)
{
    std::ofstream(Output / "plain") << "a file, not a folder";
    SetFolderDocumentOverride(Output.File("plain"));
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;
    EXPECT_ANY_THROW(outputs.PreviewReport());
    EXPECT_TRUE(Dialogs->Opened().empty());
    EXPECT_EQ(updates.Count(), 0);
}

// Without the title dialog the report says "String Detail Report" and the
// user "-"; the R3300's versions and connection come from the controller list.
TEST_F(StringDetailOutputsTest, WithoutTheTitleDialogTheDefaultTitleAndNoUser)
{
    SetTitleDialog(false);
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    ASSERT_TRUE(outputs.SavePDFFile(Output.File("default.pdf"), false));
    const std::string first = Squeezed(PdfPageText(Output.File("default.pdf"), 1));
    EXPECT_TRUE(first.starts_with("String Detail Report\nNorth\n")) << first.substr(0, 200);
    const std::string text = Squeezed(PdfText(Output.File("default.pdf")));
    const std::string connection = Client->Controllers().GetConnectionDescription(Seed().LeadAcid);
    ExpectInOrder(text, {"User name -", "Connection " + connection, std::string("Software Version ") + NorthSoftware,
                         std::string("Hardware Version ") + NorthHardware, "Timezone -", "Serial Number -"});
    EXPECT_TRUE(Dialogs->Opened().empty());
}

// With the title dialog on, its title and user name go on the report;
// Cancel writes nothing and sends nothing.
TEST_F(StringDetailOutputsTest, TheTitleDialogGivesTitleAndUserOrCancelsTheReport)
{
    SetTitleDialog(true);
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    TReportUpdates updates;

    std::string offered;
    OnNextModal([&offered](QWidget &modal) {
        auto &dialog = dynamic_cast<TStatusDetailedReportTitleDialog &>(modal);
        offered = dialog.GetReportTitle();
        EXPECT_EQ(dialog.EditReportDetailTitle->selectedText().toStdString(), offered);
        QTest::keyClicks(dialog.EditReportDetailTitle, "Site A");
        dialog.EditReportDetailUser->setText(QStringLiteral("Operator 7"));
        QTest::mouseClick(dialog.bnOk, Qt::LeftButton);
    });
    Dialogs->AnswerFile(Output.File("titled.pdf"));
    outputs.SaveToFile(true);
    EXPECT_EQ(offered, "String Detail Report");
    ASSERT_TRUE(fs::is_regular_file(Output / "titled.pdf"));
    const std::string first = Squeezed(PdfPageText(Output.File("titled.pdf"), 1));
    EXPECT_EQ(first.substr(0, 6), "Site A") << first.substr(0, 200);
    ExpectInOrder(Squeezed(PdfText(Output.File("titled.pdf"))), {"User name Operator 7", "Connection"});
    EXPECT_EQ(updates.Count(), 1);

    OnNextModal([](QWidget &modal) {
        QTest::mouseClick(dynamic_cast<TStatusDetailedReportTitleDialog &>(modal).bnCancel, Qt::LeftButton);
    });
    Dialogs->AnswerFile(Output.File("cancelled.pdf"));
    outputs.SaveToFile(true);
    OnNextModal([](QWidget &modal) { modal.close(); });
    outputs.PreviewReport();
    EXPECT_FALSE(fs::exists(Output / "cancelled.pdf"));
    EXPECT_TRUE(FilesIn(VeltoFolder()).empty());
    EXPECT_TRUE(Dialogs->Opened().empty());
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_EQ(updates.Count(), 1);
}

// The logos uploaded to the server go on the report: one more picture each.
TEST_F(StringDetailOutputsTest, TheServersLogosGoOnTheReport)
{
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    TStringDetailOutputs outputs(state, nullptr);
    ASSERT_TRUE(outputs.SavePDFFile(Output.File("plain.pdf"), false));
    const TRgbImage logo{40, 24, std::vector<std::uint8_t>(40 * 24 * 3, 120)};
    ASSERT_TRUE(ServerCalls().UploadCompanyLogo("CompanyLogo", EncodeBitmap(logo)));
    ASSERT_TRUE(outputs.SavePDFFile(Output.File("company.pdf"), false));
    ASSERT_TRUE(ServerCalls().UploadCompanyLogo("CorvaneLogo", EncodeBitmap(logo)));
    ASSERT_TRUE(outputs.SavePDFFile(Output.File("both.pdf"), false));
    const int pages = std::stoi(PdfInfo(Output.File("both.pdf"), "Pages"));
    EXPECT_EQ(ImageCount(Output.File("company.pdf")), ImageCount(Output.File("plain.pdf")) + 1);
    // The maker's logo sits in the footer of every page.
    EXPECT_EQ(ImageCount(Output.File("both.pdf")), ImageCount(Output.File("company.pdf")) + pages);
}

// A detailed R3302 asks the server for the platform details: the name they
// give is the report's site name, and the placeholders "N/A" (serial) and
// "TODO" (hardware) print as "-". The lithium system gets the lithium
// report.
TEST_F(StringDetailOutputsTest, R3302PlatformDetailsWithPlaceholdersPrintDashes)
{
    nlohmann::json configuration = nlohmann::json::parse(
            FileText(fs::path(std::getenv("VELTO_SOURCE_DIR")) / "testing/r3302sim/fixtures/configuration.json"));
    configuration["system_info"]["serial_number"] = "N/A";
    configuration["system_info"]["hardware_version"] = "TODO";
    configuration["system_info"]["name"] = "South Yard";
    World().R3302Simulator().SetReply("GET", R3302SimPath::Configuration, configuration);

    TStringDetailState state(DetailedWindowVariant());
    LoadSouth(state);
    ASSERT_TRUE(state.MonitorIsLithium);
    TStringDetailOutputs outputs(state, nullptr);
    ASSERT_TRUE(outputs.SaveLithiumPDFFile(Output.File("south.pdf"), false));
    const std::string text = Squeezed(PdfText(Output.File("south.pdf")));
    ExpectInOrder(text, {"String Detail Report", "South Yard"});
    ExpectInOrder(text, {"Software Version 2.4.1", "Hardware Version -", "Timezone Europe/London",
                         "Serial Number -"});
    EXPECT_EQ(text.find("N/A"), std::string::npos);
    EXPECT_EQ(text.find("TODO"), std::string::npos);
}

// The day view prints its selected day and writes the lithium CSV without
// a string state; its stem ends in "DD". Temperatures in Fahrenheit, as the
// golden file was written (the switch is the process's).
TEST_F(StringDetailOutputsTest, TheDayViewsLithiumFilesCarryNoStateAndItsDay)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    TStringDetailState state(DailyDataVariant());
    LoadSouth(state);
    TStringDetailOutputs outputs(state, nullptr);
    outputs.SetSelectedDate(EncodeDateTime(2026, 10, 2, 9, 41, 0, 0));
    Dialogs->AnswerFile(Output.File("day.csv"));
    outputs.SaveToFile(true);
    EXPECT_EQ(FileText(Output / "day.csv"), Golden("StringDetailLithium.csv"));

    outputs.PreviewReport();
    const std::vector<std::string> files = FilesIn(VeltoFolder());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(files[0].ends_with(" - DD.pdf")) << files[0];
    const std::string text = Squeezed(PdfText(VeltoFolder() / files[0]));
    EXPECT_NE(text.find("02/10/2026"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("09:41"), std::string::npos) << "the day without its time";
}

// A system name is the controller's: one holding "/" or ".." still names a
// file inside the folder, and the report shows it as it is.
class StringDetailOddSiteNameTest : public StringDetailOutputsTest {
protected:
    static constexpr const char *OddName = "North/../../Plant 2";
    static void SetUpTestSuite()
    {
        SetUpStringDetailWorld([](TCvR3300 &north) { north.SetSiteName(OddName); });
    }
};

TEST_F(StringDetailOddSiteNameTest, ASiteNameWithSlashesStaysOneFileNameInTheFolder)
{
    TStringDetailState state(DetailedWindowVariant());
    LoadNorth(state);
    ASSERT_EQ(Client->Controllers().GetSiteName(Seed().LeadAcid), OddName);
    TStringDetailOutputs outputs(state, nullptr);
    const std::string stem = outputs.FileStem();
    EXPECT_EQ(stem, "String Detail Report - North_.._.._Plant 2 - String1 - " + StemTime() + " - SD");
    outputs.PreviewReport();
    EXPECT_EQ(FilesIn(VeltoFolder()), std::vector<std::string>{stem + ".pdf"});
    EXPECT_EQ(FilesIn(Output.Path()), std::vector<std::string>{"Documents"});
    ExpectInOrder(Squeezed(PdfText(VeltoFolder() / (stem + ".pdf"))), {"String Detail Report", OddName});
}

} // namespace
