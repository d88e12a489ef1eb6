// The exports view in the program VeltoClient as an operator uses it: a
// real window on a private X display against the round-trip world's server
// with the export service working beside it, driven by X input. "New
// Export" asks for the whole stored history of the seeded system, the
// service completes it, the grid shows it done, and "Download" fetches the
// service's archive into the documents folder, byte for byte.

#include "client/views/tests/ExportRoundTripWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientSecrets.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/RealClient.h"
#include "model/jobs/uExportRequest.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using namespace kroshare;
using namespace model;
using namespace protocol;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Where things lie in the main window, widened to the screen's 1280 pixels
// so that the grid shows all its columns, and in the New Export dialog,
// each from its window's top left corner.
constexpr int WindowWidth = 1280;
// The navigator's "Export" of "Data Transfer".
const QPoint ExportEntry(40, 490);
const QPoint NewExportButton(318, 35);
// With a complete request focused the bar holds New Export, Download
// Folder, Refresh, Delete and Download.
const QPoint DownloadButton(918, 35);
const QRect SiteBar(240, 18, 1040, 34);
// The grid below its column titles.
const QRect GridRows(240, 75, 1040, 600);
constexpr int SystemColumnX = 300;
// The Size and Downloaded columns' cells, between their grid lines.
constexpr int SizeLeft = 705;
constexpr int SizeRight = 785;
constexpr int DownloadedLeft = 1055;
constexpr int DownloadedRight = 1135;
const QPoint SystemPicker(132, 93);
const QPoint TotalHistoryBox(28, 161);
const QRect DateRangeGroup(8, 140, 440, 180);
// "Ok" sits this far above the dialog's bottom edge; the dialog shrinks
// with the date range group when "Total History" is checked.
const QPoint OkButtonFromBottom(322, 21);

// The inside of the grid's progress bars; a complete request's fills its
// cell, 260 pixels wide, from 2 pixels in to 2 short of its right edge.
const QColor BarInside(0xDD, 0xFF, 0xBB);
constexpr int FullBarInside = 255;

// The screen's row (as a y) of the grid whose progress bar is full, in the
// area of the window; nothing when no row shows one.
std::optional<int> FullBarRow(const QImage &screen, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = screen.pixelColor(x, y) == BarInside ? run + 1 : 0;
            if (run >= FullBarInside)
                return y;
        }
    }
    return std::nullopt;
}

// Whether the part of the screen shows anything but its first pixel's
// colour: text in a cell that is blank otherwise.
bool HoldsText(const QImage &screen, const QRect &cell)
{
    const QColor blank = screen.pixelColor(cell.topLeft());
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (screen.pixelColor(x, y) != blank)
                return true;
    return false;
}

std::string Sha256(const fs::path &file)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadWholeFile(file)), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

// The round-trip world with an installation of the program that logs in as
// the administrator by itself and offers exports ("ExportEnabled" in its
// program folder). The world's own client in the test's process hears the
// server's key lists of export requests as the program does, so that the
// test follows the request the program's "New Export" made, read through a
// connection of its own.
//
// The test's thread only, which is the world client's window thread.
class ExportsRealWindow : public ExportRoundTripWorld {
protected:
    void SetUp() override
    {
        ExportRoundTripWorld::SetUp();
        const auto kept = [](const std::string &text) { return EncipherProfileText(text, DefaultProfileKey); };
        TClientInstallation::TOptions options{.Profile = "t.ini"};
        options.ProfileSettings = {{"GENERAL_SETTINGS", "KEEP_LOGGED_IN", "1"},
                                   {"GENERAL_SETTINGS", "USER_NAME_ENC", kept(World().Admin().Name)},
                                   {"GENERAL_SETTINGS", "PASSWORD_ENC", kept(World().Admin().Password)}};
        // A wrong shared password leaves the login to the administrator
        // kept logged in.
        options.GlobalPassword = "not-the-shared-password";
        FInstallation = std::make_unique<TClientInstallation>(World(), options);
        std::ofstream(FInstallation->ProgramFolder() / "ExportEnabled");
        fs::remove_all(DownloadFolder());
        FCalls = LogInCallSide(World(), World().Admin());
        FServerLists.Messages().Add("MLEVENT_EXPORT_AVAILABLE");
        FServerLists.Messages().Add("MLEVENT_EXPORT_JOBS_CHANGED");
        FServerLists.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            if (name == "MLEVENT_EXPORT_AVAILABLE")
                FListedKeys = data;
            FHeard = true;
        });
    }
    void TearDown() override
    {
        FServerLists.SetEnabled(false);
        FCalls.reset();
        FInstallation.reset();
        ExportRoundTripWorld::TearDown();
    }

    // The request of the seeded system that the server's latest key list
    // names, read again after each list the server sends; nothing while the
    // lists name none.
    const TExportRequest *ListedRequest()
    {
        if (!std::exchange(FHeard, false))
            return FRequest.get();
        TIntegerList keys;
        keys.SetCommaDelimited(FListedKeys);
        TExportRequests list;
        if (keys.Count() > 0)
            TCvServerModule::GetExportRequests(keys, list, *FCalls);
        FRequest.reset();
        for (const TExportRequest *request : list.Records())
            if (request->GetR3300ID() == Seed().System) {
                FRequest = TExportRequest::Create();
                FRequest->Assign(*request);
                FRequest->EndUpdate();
            }
        return FRequest.get();
    }

    // Where the program downloads export archives: Corvane/Exports in the
    // documents folder of the HOME it shares with the test program.
    static fs::path DownloadFolder() { return fs::path(std::getenv("HOME")) / "Documents/Corvane/Exports"; }

    std::unique_ptr<TClientInstallation> FInstallation;

private:
    TCvRemoteProcClientPtr FCalls;
    TCVLocalMessage FServerLists;
    std::string FListedKeys;
    bool FHeard = false;
    std::unique_ptr<TExportRequest> FRequest;
};

TEST_F(ExportsRealWindow, NewExportOfTheTotalHistoryThenDownloadOfTheArchiveTheServiceMade)
{
    using namespace exportroundtrip;
    // The memory downloads' countdown banner would move the window's body
    // under the clicks: postponed, as an operator does, before the program
    // logs in and hears it.
    TCvServerModule(LogInCallSide(World(), World().Admin())).PostponeStartupMemoryDownloads();
    const TRealWindowRun run;
    const TRealClient client(run, *FInstallation);
    const TXWindow window = client.Window();
    run.XdoTool.Run({"windowsize", std::to_string(window), std::to_string(WindowWidth),
                     std::to_string(run.XdoTool.Geometry(window).height())});
    ASSERT_TRUE(WaitFor([&] { return run.XdoTool.Geometry(window).width() == WindowWidth; }, 30s));
    const QPoint origin = run.XdoTool.Geometry(window).topLeft();

    // "Export" of the navigator's "Data Transfer": the view replaces the
    // dashboard.
    ActAndWaitForChange(run, window, ViewArea, [&] { run.XdoTool.Click(window, ExportEntry); });
    run.Screenshot("ExportsRealWindowView");

    // "New Export": Harbour chosen by typing, "Total History" (the data and
    // format boxes are all checked already), "Ok".
    run.XdoTool.Click(window, NewExportButton);
    const TXWindow dialog = run.XdoTool.SearchWindow("Velto Exports");
    run.XdoTool.Activate(dialog);
    ChooseByTyping(run, dialog, SystemPicker, SystemName);
    const int fullHeight = run.XdoTool.Geometry(dialog).height();
    ActAndWaitForChange(run, dialog, DateRangeGroup, [&] { run.XdoTool.Click(dialog, TotalHistoryBox); });
    ASSERT_TRUE(WaitFor([&] { return run.XdoTool.Geometry(dialog).height() < fullHeight; }, 10s));
    run.Screenshot("ExportsRealWindowDialog");
    const int height = run.XdoTool.Geometry(dialog).height();
    run.XdoTool.Click(dialog, QPoint(OkButtonFromBottom.x(), height - OkButtonFromBottom.y()));
    run.XdoTool.WaitUntilGone("Velto Exports");

    // The service makes a request of it over the stored range, all the
    // seeded data, and completes it.
    const TExportRequest *request = nullptr;
    ASSERT_TRUE(Client->RunUntil(
        [&] {
            request = ListedRequest();
            return request && request->GetExportState() == ersComplete;
        },
        3 * Limit))
        << (request ? "state " + std::to_string(request->GetExportState()) : "no request of Harbour listed")
        << Exporter().Errors();
    EXPECT_EQ(request->GetExportMethod(), emUser);
    EXPECT_EQ(request->GetFileFormats(), "csv,xml");
    EXPECT_LE(request->GetDetailsStart().Value, Alarm.Value);
    EXPECT_GE(request->GetDetailsEnd().Value, Discharge.Value + (Samples - 1) / 1440.0);
    const fs::path archive = ServerExports() / request->GetArchiveName();
    ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
    EXPECT_EQ(fs::file_size(archive), static_cast<std::uintmax_t>(request->GetArchiveSize()));

    // Its row shows it complete, from the server's key lists and change
    // lists: the service's progress done and the archive's size, which a
    // request has only once complete (its last steps may show before its
    // state does).
    const auto cell = [&](int row, int left, int right) { return QRect(origin.x() + left, row, right - left, 9); };
    std::optional<int> row;
    ASSERT_TRUE(WaitFor(
        [&] {
            const QImage screen = run.Display.Screenshot();
            row = FullBarRow(screen, GridRows.translated(origin));
            return row && HoldsText(screen, cell(*row, SizeLeft, SizeRight));
        },
        60s))
        << "no row complete";

    // The row focused, "Download": the archive lands in the download folder
    // and "Downloaded" of its row fills.
    ActAndWaitForChange(run, window, SiteBar, [&] { run.XdoTool.Click(QPoint(origin.x() + SystemColumnX, *row)); });
    const QRect downloadedCell = cell(*row, DownloadedLeft, DownloadedRight);
    const QImage notDownloaded = run.Display.Screenshot().copy(downloadedCell);
    run.XdoTool.Click(window, DownloadButton);
    const fs::path downloaded = DownloadFolder() / request->GetArchiveName();
    fs::path part = downloaded;
    part += ".part";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(downloaded) && !fs::exists(part); }, 60s))
        << "nothing downloaded to " << downloaded;
    EXPECT_EQ(Sha256(downloaded), Sha256(archive));
    EXPECT_TRUE(WaitFor([&] { return run.Display.Screenshot().copy(downloadedCell) != notDownloaded; }, 30s))
        << "\"Downloaded\" stays empty";
    run.Screenshot("ExportsRealWindowDownloaded");
}
