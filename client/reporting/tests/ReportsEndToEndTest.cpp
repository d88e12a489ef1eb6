#include "client/reporting/uTReportsView.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/tests/ReportsPageSteps.h"
#include "client/reporting/uReportViewRegistry.h"
#include "client/testkit/LoggedInClient.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvServerModule.h"
#include "testing/uFakeClock.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uReportStandIns.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The report server's time to take up a request and run its program.
constexpr auto ReportTime = 180s;

// The monitoring server with the report server and its built programs; the
// administrator's client with the Reports page, the dialog slot answered by
// a script, dates in the en_GB forms.
class ReportsEndToEnd : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        TServerDaemon::TOptions options;
        options.ReportServer = true;
        SetUpTestSuiteWithOptions(std::move(options));
        registerReportViewClasses();
    }

    ReportsEndToEnd()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
    }
    ~ReportsEndToEnd() override { ClearClientDialogs(); }

    // The item as the server holds it; none when it has no such item.
    static std::unique_ptr<TReportItem> ServerItem(int key)
    {
        TReportItems copy;
        const TReportItem *item = ServerCalls().GetReportItem(key, copy);
        if (!item)
            return nullptr;
        auto held = TReportItem::Create();
        held->Assign(*item);
        return held;
    }
    static int ServerState(int key)
    {
        const auto item = ServerItem(key);
        return item ? item->GetState() : -1;
    }
    // Waits on the server alone: the client hears nothing meanwhile, as
    // its window thread runs no events.
    static bool ServerReaches(int key, int state)
    {
        const auto end = std::chrono::steady_clock::now() + ReportTime;
        while (ServerState(key) != state)
            if (std::chrono::steady_clock::now() >= end)
                return false;
            else
                std::this_thread::sleep_for(100ms);
        return true;
    }

    std::vector<std::string> Opened() const { return Dialogs->Opened(); }
    std::string Status(TTReportsView &page, const std::string &description) const
    {
        for (TVirtualNode *node : page.Tree().VisibleNodes())
            if (page.Tree().Text(*node, 1).toStdString() == description)
                return page.Tree().Text(*node, 3).toStdString();
        return {};
    }
    // A System Log of "North" requested through the page's wizard.
    int RequestSystemLog(TTReportsView &page)
    {
        const int requested = RequestThroughNew(page, rtSiteLog, "North").Requested;
        EXPECT_GT(requested, 0) << (Dialogs->Messages().empty() ? "" : Dialogs->Messages().front());
        EXPECT_TRUE(page.ReportList().ReportRequestedByClient(requested));
        return requested;
    }
    static void Announce() { TClientReportManager::Singleton().UpdateReportItems(); }

    const fs::path Reports = fs::path(ReportsFolder());
    const std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
};

TEST_F(ReportsEndToEnd, ASystemLogIsGeneratedDownloadedByteForByteAndOpenedOnce)
{
    TLoggedInClient client(World(), World().Admin(), &Clock);
    TTReportsView page;
    const int key = RequestSystemLog(page);
    ASSERT_TRUE(client.RunUntil([&] { return !Opened().empty(); }, ReportTime))
        << World().Daemon().ReportServer()->Errors();
    const auto item = ServerItem(key);
    ASSERT_TRUE(item);
    const fs::path server(item->GetFilename());
    const fs::path local = Reports / server.filename();
    EXPECT_EQ(Reports, fs::path(std::getenv("HOME")) / "Documents" / "Corvane" / "Velto");
    EXPECT_EQ(server.extension(), ".csv");
    EXPECT_EQ(Opened(), std::vector<std::string>{local.string()});
    ASSERT_TRUE(fs::exists(server));
    EXPECT_FALSE(ReadWholeFile(local).empty());
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(server));
    EXPECT_EQ(item->GetState(), risViewed) << "sent, so marked viewed";
    EXPECT_FALSE(page.ReportList().ReportRequestedByClient(key));
    EXPECT_TRUE(Dialogs->Messages().empty()) << Dialogs->Messages().front();
    page.RefreshAction().trigger();
    EXPECT_EQ(Status(page, server.stem().string()), "Viewed");

    // Further announcements, of either kind, open nothing.
    TCVLocalMessage::SendMessage("MLEVENT_REPORT_AVAILABLE", "1");
    Announce();
    client.RunUntil([] { return false; }, 1s);
    EXPECT_EQ(Opened().size(), 1U);
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// The generated file gone from the server when the client asks for it: one
// error, the report kept as requested; with the file back, the next
// announcement fetches and opens it.
TEST_F(ReportsEndToEnd, AFailedDownloadSaysSoOnceAndTheNextAnnouncementFetchesTheReport)
{
    TLoggedInClient client(World(), World().Admin(), &Clock);
    TTReportsView page;
    const int key = RequestSystemLog(page);
    ASSERT_TRUE(ServerReaches(key, risGenerated)) << World().Daemon().ReportServer()->Errors();
    const fs::path server(ServerItem(key)->GetFilename());
    const std::string made = ReadWholeFile(server);
    ASSERT_FALSE(made.empty());
    fs::remove(server);

    ASSERT_TRUE(client.RunUntil([&] { return !Dialogs->Messages().empty(); }, 30s));
    ASSERT_EQ(Dialogs->Messages().size(), 1U);
    const std::string message = Dialogs->Messages()[0];
    const std::string prefix = "Could not view report. ";
    EXPECT_EQ(message.rfind(prefix, 0), 0U) << message;
    EXPECT_GT(message.size(), prefix.size()) << "with the reason";
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(page.ReportList().ReportRequestedByClient(key)) << "kept for the next announcement";
    EXPECT_FALSE(fs::exists(Reports / server.filename()));

    // Not again for the same report while the client runs.
    Announce();
    TCVLocalMessage::SendMessage("MLEVENT_REPORT_AVAILABLE", "1");
    EXPECT_EQ(Dialogs->Messages().size(), 1U);
    EXPECT_TRUE(page.ReportList().ReportRequestedByClient(key));

    std::ofstream(server, std::ios::binary) << made;
    Announce();
    EXPECT_EQ(Opened(), std::vector<std::string>{(Reports / server.filename()).string()});
    EXPECT_EQ(ReadWholeFile(Reports / server.filename()), made);
    EXPECT_FALSE(page.ReportList().ReportRequestedByClient(key));
    EXPECT_EQ(ServerState(key), risViewed);
    Announce();
    EXPECT_EQ(Opened().size(), 1U);
    EXPECT_EQ(Dialogs->Messages().size(), 1U);
}

// The System Log program swapped for one that ends without an outcome,
// put back when the test ends.
class TFailingSystemLogProgram {
public:
    explicit TFailingSystemLogProgram(const fs::path &home) : FProgram(home / "Sellomar")
    {
        FBuilt = fs::read_symlink(FProgram);
        // Removed first: writing through the link would overwrite the build.
        fs::remove(FProgram);
        standins::Write(FProgram.parent_path(), FProgram.filename().string(), TStandInAction::ExitWithoutOutcome);
    }
    ~TFailingSystemLogProgram()
    {
        fs::remove(FProgram);
        fs::create_symlink(FBuilt, FProgram);
    }
    TFailingSystemLogProgram(const TFailingSystemLogProgram &) = delete;
    TFailingSystemLogProgram &operator=(const TFailingSystemLogProgram &) = delete;

private:
    fs::path FProgram;
    fs::path FBuilt;
};

TEST_F(ReportsEndToEnd, AReportTheServerFailsWarnsOnceWithItsReason)
{
    const TFailingSystemLogProgram failing(World().Daemon().Home());
    TLoggedInClient client(World(), World().Admin(), &Clock);
    TTReportsView page;
    const int key = RequestSystemLog(page);
    ASSERT_TRUE(client.RunUntil([&] { return !Dialogs->Messages().empty(); }, ReportTime))
        << World().Daemon().ReportServer()->Errors();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Report failed. EXE missing in processing"});
    EXPECT_EQ(ServerState(key), risFailed);
    EXPECT_FALSE(page.ReportList().ReportRequestedByClient(key));
    EXPECT_TRUE(Opened().empty());

    for (const char *name : {"MLEVENT_REPORT_AVAILABLE", "MLEVENT_NO_REPORTS_AVAILABLE"})
        TCVLocalMessage::SendMessage(name, "");
    Announce();
    EXPECT_EQ(Dialogs->Messages().size(), 1U);
}

} // namespace
