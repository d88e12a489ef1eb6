// The export round trip through the client's windows against the running
// server with the export service beside it: "New Export" in the exports
// view, the service's archive in the grid by the server's own key lists,
// its download, and "Cancel" and "Delete" reaching the service.

#include "client/views/tests/ExportRoundTripWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/settings/uNewExport.h"
#include "client/testkit/StoredExportControls.h"
#include "client/views/tests/ExportsGrid.h"
#include "client/views/uDownloadFileJob.h"
#include "client/views/uExportsView.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

using namespace exportroundtrip;

// The names created in a folder while the object lives, read from inotify on
// a thread of its own, so that a file that comes and goes between two looks
// of the test is seen too.
class TCreatedNames {
public:
    explicit TCreatedNames(const fs::path &folder)
        : FDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          FWatch(::inotify_add_watch(FDescriptor, folder.c_str(), IN_CREATE | IN_MOVED_TO)),
          FThread([this] { Read(); })
    {
    }
    ~TCreatedNames()
    {
        FStop = true;
        FThread.join();
        ::close(FDescriptor);
    }
    bool Watching() const { return FDescriptor >= 0 && FWatch >= 0; }
    std::set<std::string> Names() const
    {
        const std::lock_guard guard(FLock);
        return FNames;
    }

private:
    void Read()
    {
        alignas(inotify_event) char buffer[4096];
        while (!FStop) {
            pollfd ready{FDescriptor, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t got = ::read(FDescriptor, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0) {
                    const std::lock_guard guard(FLock);
                    FNames.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    const int FDescriptor;
    const int FWatch;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::set<std::string> FNames; // guarded by FLock
    std::thread FThread;
};

// Holds a child process stopped (SIGSTOP) while the object lives.
class TStopped {
public:
    explicit TStopped(TServiceDaemon &service) : FService(service) { FService.Signal(SIGSTOP); }
    ~TStopped() { FService.Signal(SIGCONT); }
    TStopped(const TStopped &) = delete;
    TStopped &operator=(const TStopped &) = delete;

private:
    TServiceDaemon &FService;
};

std::string Sha256(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string ReadWhole(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs a command line of the test's own; answers its exit code and output.
int Shell(const std::string &command, std::string &output)
{
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string &text)
{
    return "'" + text + "'";
}

class ExportRoundTrip : public ExportRoundTripWorld {
protected:
    static void SetUpTestSuite()
    {
        Known.clear();
        SetUpWorld(WorkingThreads);
    }
    void TearDown() override
    {
        View.reset();
        ExportRoundTripWorld::TearDown();
    }

    void NewView()
    {
        View = std::make_unique<TExportsView>();
        View->resize(1250, 420);
        View->show();
        UpdateSecureActions(*View);
    }

    // The range the dialog's panel holds for Day.
    struct TAsked {
        double From = 0, To = 0;
    };
    // "New Export" of the view, all boxes checked, Harbour over Day; the
    // service is held while the dialog's control row is read back, so that
    // it cannot take the row first. Answers the key of the request the
    // service makes of it, once the server's key list has brought it into
    // the grid.
    int NewExportOfDay()
    {
        TAsked asked;
        bool shown = false;
        std::vector<std::string> controls;
        {
            const TStopped held(Exporter());
            const std::size_t before = ExportControls().size();
            OnNextModal([&](QWidget &modal) {
                auto *dialog = dynamic_cast<TfrmNewExport *>(&modal);
                shown = dialog != nullptr;
                if (!dialog) {
                    modal.close();
                    return;
                }
                dialog->cbSites->SetCurrentPrimaryKey(Seed().System);
                emit dialog->cbSites->activated(dialog->cbSites->currentIndex());
                dialog->CvDateSelect->SetFromDate(Day);
                dialog->CvDateSelect->SetToDate(Day);
                asked = {dialog->CvDateSelect->FromDate().Value, dialog->CvDateSelect->ToDate().Value};
                dialog->btnOk->click();
            });
            View->btnNewExport->click();
            controls = ExportControls();
            EXPECT_EQ(controls.size(), before + 1);
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
        EXPECT_EQ(controls.empty() ? "" : controls.back(),
                  "[ExportRequest]\r\nMonitorId=" + std::to_string(Seed().System) +
                      "\r\nStringNumbers=1,2\r\nTypes=5,0,10,9,3,6,4\r\nStart=" + KroFloatToStr(asked.From) +
                      "\r\nEnd=" + KroFloatToStr(asked.To) + "\r\nFormats=csv,xml\r\n");
        int key = 0;
        EXPECT_TRUE(Client->RunUntil(
            [&] {
                for (const TExportRequest *request : View->Exports().Records())
                    if (request->GetR3300ID() == Seed().System && request->GetExportMethod() == emUser &&
                        !Known.contains(request->GetExportRequestID()))
                        key = request->GetExportRequestID();
                return key != 0 && RowOf(key);
            },
            Limit))
            << Exporter().Errors();
        Known.insert(key);
        return key;
    }

    // The parameter texts of the stored export control rows, oldest first.
    static std::vector<std::string> ExportControls() { return StoredExportControls(World()); }

    // The request as the server has it; nothing once it is gone.
    static std::unique_ptr<TExportRequest> OnServer(int key)
    {
        TIntegerList keys;
        keys.Add(key);
        TExportRequests list;
        try {
            World().LogIn(World().Admin())->Call(
                "GET_EXPORT_REQUESTS", [&](auto &w) { w.AddIntegers(keys); }, [&](auto &r) { r.GetItems(list); });
        } catch (const std::exception &) {
            return nullptr;
        }
        if (list.Count() != 1)
            return nullptr;
        std::unique_ptr<TExportRequest> copy = TExportRequest::Create();
        copy->Assign(*list.GetItem(0));
        copy->EndUpdate();
        return copy;
    }

    // The stored request changed and saved through the server, as the
    // service's changes reach it.
    template <class TChange>
    static void ChangeOnServer(int key, TChange change)
    {
        const std::unique_ptr<TCvClientConnection> connection = World().LogIn(World().Admin());
        TIntegerList keys;
        keys.Add(key);
        TExportRequests list;
        connection->Call(
            "GET_EXPORT_REQUESTS", [&](auto &w) { w.AddIntegers(keys); }, [&](auto &r) { r.GetItems(list); });
        ASSERT_EQ(list.Count(), 1);
        {
            TItemUpdate bracket(*list.GetItem(0));
            change(*list.GetItem(0));
        }
        connection->Call("SAVE_EXPORT_REQUESTS", [&](auto &w) { w.AddItems(list); },
                         [](auto &r) { ASSERT_TRUE(r.GetBoolean()); });
    }

    // Runs until the grid's progress column of the request reads the text.
    void WaitForProgress(int key, const std::string &text)
    {
        ASSERT_TRUE(Client->RunUntil([&] { return RowOf(key) && Texts(key)[TExportsView::colProgress] == text; },
                                     Limit))
            << "reads \"" << Texts(key)[TExportsView::colProgress] << "\"" << Exporter().Errors();
    }

    // How many parts the server has handed out, by its log of calls.
    static int PartCalls()
    {
        const std::string log = World().Daemon().Log();
        int count = 0;
        for (std::size_t at = log.find("RPC: RPC_GET_FILE_PART "); at != std::string::npos;
             at = log.find("RPC: RPC_GET_FILE_PART ", at + 1))
            ++count;
        return count;
    }

    TVirtualStringTree &Grid() const { return *View->vtExportStatus; }
    TVirtualNode *RowOf(int key) const { return ExportRowOf(*View, key); }
    std::array<std::string, TExportsView::ColumnCount> Texts(int key) const { return ExportRowTexts(*View, key); }
    // The operator's click on the request's row.
    void Select(int key)
    {
        TVirtualNode *node = RowOf(key);
        ASSERT_NE(node, nullptr);
        const QRect cell = Grid().visualRect(Grid().model()->index(node->Index(), TExportsView::colSystem));
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(Grid().FocusedNode(), node);
        UpdateSecureActions(*View);
    }
    // Runs until the view's timer has ticked once more.
    void Tick()
    {
        Clock.Advance(std::chrono::seconds(1));
        Client->RunUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    std::unique_ptr<TExportsView> View;
    // The requests earlier tests of the suite made.
    static inline std::set<int> Known;
};

// "New Export" with all boxes sends the system, its strings, every kind and
// both formats; the service completes the request and the server's key
// list brings it in as a User export of its archive's size; "Download"
// fetches the archive in parts of at most 4096 bytes through a ".part" file,
// byte for byte the server's, marked downloaded at the next tick and opened
// by 7zz with the installation's export password.
TEST_F(ExportRoundTrip, ANewExportIsCompletedListedDownloadedAndOpened)
{
    NewView();
    const int key = NewExportOfDay();
    WaitForProgress(key, "Complete");
    const std::unique_ptr<TExportRequest> request = OnServer(key);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetExportState(), ersComplete);
    EXPECT_EQ(request->GetProgressTotalSteps(), 10);
    const fs::path archive = ServerExports() / request->GetArchiveName();
    ASSERT_TRUE(fs::is_regular_file(archive)) << request->GetArchiveName();
    const std::string bytes = ReadWhole(archive);
    EXPECT_EQ(request->GetArchiveSize(), static_cast<int>(bytes.size()));
    const auto texts = Texts(key);
    EXPECT_EQ(texts[TExportsView::colMethod], "User");
    EXPECT_EQ(texts[TExportsView::colSize], TExportsView::FormatFileSize(static_cast<std::int64_t>(bytes.size())));
    EXPECT_EQ(texts[TExportsView::colStartDate], "04-Mar-25");
    EXPECT_EQ(texts[TExportsView::colDownloaded], "");

    fs::create_directories(View->ExportFolder());
    const TCreatedNames created(View->ExportFolder());
    ASSERT_TRUE(created.Watching());
    const fs::path target = fs::path(View->ExportFolder()) / request->GetArchiveName();
    const int partsBefore = PartCalls();
    Select(key);
    View->btnDownload->click();
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Downloading(key) && fs::exists(target); }, Limit));
    EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
    EXPECT_EQ(created.Names(),
              (std::set<std::string>{request->GetArchiveName() + ".part", request->GetArchiveName()}));
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    EXPECT_EQ(Sha256(ReadWhole(target)), Sha256(bytes));
    const int parts = static_cast<int>((bytes.size() + TDownloadFileJob::PartSize - 1) / TDownloadFileJob::PartSize);
    EXPECT_GT(parts, 1) << "an archive of one part shows no parting";
    // The server writes its log on a thread of its own.
    EXPECT_TRUE(Client->RunUntil([&] { return PartCalls() - partsBefore >= parts; }, Limit));
    EXPECT_EQ(PartCalls() - partsBefore, parts) << bytes.size() << " bytes";

    Tick();
    EXPECT_EQ(Texts(key)[TExportsView::colDownloaded], "Yes");
    EXPECT_EQ(Texts(key)[TExportsView::colProgress], "Complete");

    std::string listing;
    EXPECT_EQ(Shell("7zz l " + Quoted("-p" + ArchivePassword()) + " " + Quoted(target.string()), listing), 0)
        << listing;
    for (const std::string name : {"Harbour - [Charge][String 1][04-Mar-25][10.00.00][1140s].csv",
                                   "Harbour - [Discharge][String 2][04-Mar-25][14.00.00][1140s].xml"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    std::string tested;
    EXPECT_EQ(Shell("7zz t " + Quoted("-p" + ArchivePassword()) + " " + Quoted(target.string()), tested), 0)
        << tested;
}

// "Delete" of a completed request: the service marks it deleted and drops
// its archive; the request then leaves the server's key list and the grid.
TEST_F(ExportRoundTrip, DeleteOfACompletedRequestReachesTheService)
{
    NewView();
    const int key = NewExportOfDay();
    WaitForProgress(key, "Complete");
    const std::string archiveName = OnServer(key)->GetArchiveName();
    ASSERT_TRUE(fs::exists(ServerExports() / archiveName));
    Select(key);
    ASSERT_TRUE(View->btnDelete->isVisibleTo(View.get()));
    View->btnDelete->click();
    // The service keeps a deleted request for 5 s, and the server tells of
    // changes every 5 s: the grid shows the state on the way out.
    bool deleted = false;
    ASSERT_TRUE(Client->RunUntil(
        [&] {
            deleted = deleted || Texts(key)[TExportsView::colProgress] == "Deleted";
            return !View->Exports().GetItemByPrimaryKey(key) && !RowOf(key);
        },
        Limit))
        << Exporter().Errors();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(fs::exists(ServerExports() / archiveName));
    EXPECT_EQ(OnServer(key), nullptr);
    EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
}

// The view while a large archive comes down: the row reads "Downloading"
// with its bar at the fraction fetched.
TEST_F(ExportRoundTrip, ScreenshotDuringADownload)
{
    NewView();
    const int key = NewExportOfDay();
    WaitForProgress(key, "Complete");
    // The archive made large, so that the download lasts, and its size
    // saved as the service saves it; the client hears of the change.
    static constexpr int Large = 8 * 1048576;
    std::ofstream(ServerExports() / OnServer(key)->GetArchiveName(), std::ios::binary | std::ios::trunc)
        << std::string(Large, 'y');
    ChangeOnServer(key, [](TExportRequest &request) { request.SetArchiveSize(Large); });
    TCVLocalMessage::SendMessage("MLEVENT_EXPORT_JOBS_CHANGED", std::to_string(key));
    ASSERT_TRUE(Client->RunUntil([&] { return Texts(key)[TExportsView::colSize] == "8 MB"; }));
    Select(key);
    View->btnDownload->click();
    float fraction = 0;
    ASSERT_TRUE(Client->RunUntil([&] { return View->Downloading(key, &fraction) && fraction > 0.2F; }, Limit));
    Client->RunUntil([&] { return Texts(key)[TExportsView::colProgress] == "Downloading"; });
    EXPECT_EQ(Texts(key)[TExportsView::colProgress], "Downloading");
    const QImage shot = View->grab().toImage();
    SaveShot(shot, "exports-view-downloading");
    // The operator's row is selected, and its bar shows over the selection.
    ASSERT_TRUE(Grid().Selected(*RowOf(key)));
    const QRect cell = Grid().visualRect(Grid().model()->index(RowOf(key)->Index(), TExportsView::colProgress));
    const QPoint onBar = Grid().viewport()->mapTo(View.get(), QPoint(cell.left() + 10, cell.top() + 1));
    EXPECT_EQ(shot.pixelColor(onBar).name().toStdString(), "#b3ff66");
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Downloading(key); }, Limit));
}

// The service held from working: a request it starts keeps state 4, and
// "Cancel" of it through the view reaches the service, which cancels it.
class ExportRoundTripHeld : public ExportRoundTrip {
protected:
    static void SetUpTestSuite()
    {
        Known.clear();
        SetUpWorld(0);
    }
};

TEST_F(ExportRoundTripHeld, CancelOfAProcessingRequestReachesTheService)
{
    NewView();
    const int key = NewExportOfDay();
    WaitForProgress(key, "Processing");
    EXPECT_EQ(OnServer(key)->GetExportState(), ersProcessing);
    Select(key);
    ASSERT_TRUE(View->btnCancel->isVisibleTo(View.get()));
    View->btnCancel->click();
    WaitForProgress(key, "Cancelled");
    EXPECT_EQ(OnServer(key)->GetExportState(), ersCancelled);
    EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
}

} // namespace
