#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/tests/ViewsWorld.h"
#include "client/views/uMemoryDownloadView.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "model/rules/uDeviceInputUtils.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

// The memory-download world: the views world (ViewsWorld.h), whose
// simulated R3300 "North" holds a charge memory of each of its two strings,
// named so and configured on the controller as strings 1 (blocks 1-24) and 2 (25-48) so
// that a download of all strings makes one job per string. The server's job
// manager runs one job of a controller at a time: with the controller's
// answers slowed (SlowMemory), the first job stays active for seconds while
// the second waits.
//
// Per test a fresh view, shown; after it every waiting job is deleted and
// the active one left to end, so that the server's queue is empty again.
namespace downloads {
inline constexpr int ChargeType = 0;
inline constexpr int DischargeType = 1;
inline constexpr int LongTermType = 2;
inline constexpr int LimitsType = 4;
inline constexpr int AllStrings = -2;
inline constexpr int DeleteFlag = 0x10000;
// Each answer of the slowed controller waits this long: a charge memory
// takes many requests, so its download lasts well beyond a few polls.
inline constexpr int SlowAnswerMs = 400;
} // namespace downloads

class DownloadsWorld : public ViewsWorld {
protected:
    static void SetUpTestSuite()
    {
        // The views world's, on a server whose download schedule queues
        // nothing of its own, so that the tests' jobs are the queue, and
        // whose status readings never hold the slowed controller busy.
        FProgramFolder = std::make_unique<TProgramFolder>();
        CopyShippedErrorCodes(*FProgramFolder);
        TServerDaemon::TOptions options;
        options.Settings = {{"DOWNLOAD SCHEDULE", "ENABLED", "FALSE"},
                            {"STATUS SCHEDULE", "READING_STATUS_ENABLED", "FALSE"}};
        SetUpTestSuiteWithOptions(std::move(options),
                                  [](TR3300HandlerWorld &world) { FSeed = views::SeedEvents(world); });
        SetRealTimeMemories();
        // The name a download checks the controller by.
        Simulator().SetSiteName(views::Slave, "North");
        // Noon on the controller's clock: no downloads run in its first ten
        // minutes after midnight.
        const double today = std::floor(LocalDateTimeFromSystem(std::chrono::system_clock::now()).Value);
        Simulator().SetClock(views::Slave, views::SimulatorTime(TDateTime(today + 0.5)));
        for (const TEventSeedString &string : Seed().Strings)
            Simulator().SetStringConfig(views::Slave, string.Number, string.FirstBlock, string.LastBlock);
    }

    void SetUp() override
    {
        ViewsWorld::SetUp();
        FSettings = VeltoClientIniConsts();
        FCounts.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
            CountsSent.push_back(std::stoi(data));
        });
        FCounts.Messages().Add("CLEVENT_COUNT_DOWNLOADS");
        NewView();
    }
    void TearDown() override
    {
        View.reset();
        EmptyServerQueue();
        SetVeltoClientIniConsts(FSettings);
        ViewsWorld::TearDown();
    }

    void NewView()
    {
        View.reset();
        CountsSent.clear();
        View = std::make_unique<TMemoryDownloadView>();
        View->resize(1000, 500);
        View->show();
        QCoreApplication::processEvents();
    }

    // ---- the server's queue ----

    // Every job the server's manager holds, by key.
    static std::map<int, std::unique_ptr<TCvMemoryDownloadQueueItem>> ServerQueue()
    {
        TCvMemoryDownloadQueueItems list;
        TDateTime since;
        ServerCalls().GetMemoryDownloadManagerItems(since, list);
        std::map<int, std::unique_ptr<TCvMemoryDownloadQueueItem>> jobs;
        while (!list.IsEmpty()) {
            std::unique_ptr<TItem> job = list.Extract(list.GetItem(0));
            const int key = job->GetPrimaryKey();
            jobs.emplace(key, std::unique_ptr<TCvMemoryDownloadQueueItem>(
                                  static_cast<TCvMemoryDownloadQueueItem *>(job.release())));
        }
        return jobs;
    }
    // Runs the window thread until the server's queue satisfies done.
    bool WaitForServerQueue(
        const std::function<bool(const std::map<int, std::unique_ptr<TCvMemoryDownloadQueueItem>> &)> &done,
        std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return Client->RunUntil([&] { return done(ServerQueue()); }, limit);
    }
    // The server's jobs of the type in key order.
    static std::vector<int> ServerJobsOfType(int type)
    {
        std::vector<int> keys;
        for (const auto &[key, job] : ServerQueue())
            if (job->GetDownloadType() == type && job->GetDownloadState() != 2)
                keys.push_back(key);
        return keys;
    }

    // Each string's charge memory made anew, started an hour earlier than the
    // last: one the server has stored already downloads in no time.
    static void FreshChargeMemories()
    {
        ++FFreshMemories;
        for (const TEventSeedString &string : Seed().Strings)
            Simulator().SetChargeMemory(
                views::Slave, string.Number,
                {.Start = views::SimulatorTime(TDateTime(RechargeStart().Value - FFreshMemories / 24.0)),
                 .State = 2,
                 .Interval = views::IntervalSeconds,
                 .Inputs = views::MemoryInputs(string, views::RechargeSamples, views::RechargeMemorySize, 0.0F)});
    }

    // Every answer of North waits SlowAnswerMs, until Answer.
    static void SlowMemory()
    {
        Simulator().Script({.Slave = views::Slave, .Count = -1, .DelayMs = downloads::SlowAnswerMs});
    }
    static void AnswerAtOnce() { Simulator().ClearScripts(); }

    // North's charge memories of both strings queued, the first job active
    // behind the slowed controller and the second waiting: their keys.
    std::pair<int, int> ActiveAndWaitingCharges(bool deleteAfterDownload = false)
    {
        FreshChargeMemories();
        SlowMemory();
        TIntegerList types;
        types.Add(downloads::ChargeType);
        ServerCalls().ForceSiteMemoryCheck(Seed().North, downloads::AllStrings, types, deleteAfterDownload);
        std::pair<int, int> keys;
        std::string seen;
        const bool queued = WaitForServerQueue([&](const auto &jobs) {
            std::vector<const TCvMemoryDownloadQueueItem *> charges;
            seen.clear();
            for (const auto &[key, job] : jobs) {
                seen += std::to_string(key) + ":" + std::to_string(job->GetDownloadType()) + "/" +
                        std::to_string(job->GetDownloadState()) + " ";
                // A job completed before waits for its purge.
                if (job->GetDownloadType() == downloads::ChargeType && job->GetDownloadState() != 2)
                    charges.push_back(job.get());
            }
            if (charges.size() != 2 || charges[0]->GetDownloadState() != 1 || charges[1]->GetDownloadState() != 0)
                return false;
            keys = {charges[0]->GetCvMemoryDownloadQueueItemID(), charges[1]->GetCvMemoryDownloadQueueItemID()};
            return true;
        });
        if (!queued) {
            const std::string log = World().Daemon().Log();
            std::string lines;
            std::size_t from = log.size() > 60000 ? log.size() - 60000 : 0;
            while (from < log.size()) {
                const std::size_t end = std::min(log.find('\n', from), log.size());
                const std::string line = log.substr(from, end - from);
                if (line.find("Memory") != std::string::npos || line.find("BUSY") != std::string::npos ||
                    line.find("JobManager") != std::string::npos)
                    lines += line.substr(0, 260) + "\n";
                from = end + 1;
            }
            ADD_FAILURE() << "two charge jobs, the first active; the queue: " << seen << "\n" << lines;
        }
        return keys;
    }

    // Waiting jobs deleted, the controller answering at once again, and the
    // active ones left to end.
    void EmptyServerQueue()
    {
        AnswerAtOnce();
        if (!Client)
            return;
        const bool empty = Client->RunUntil(
            [] {
                const auto jobs = ServerQueue();
                TCvMemoryDownloadQueueItems waiting;
                for (const auto &[key, job] : jobs)
                    if (job->GetDownloadState() == 0) {
                        auto copy = TCvMemoryDownloadQueueItem::Create();
                        copy->Assign(*job);
                        copy->EndUpdate();
                        waiting.InsertItem(std::move(copy));
                    }
                if (!waiting.IsEmpty())
                    ServerCalls().DeleteDownloadQueueItems(waiting);
                return jobs.empty();
            },
            std::chrono::seconds(90));
        EXPECT_TRUE(empty) << "the server's queue emptied after the test";
    }

    // ---- the view ----

    // The view's row texts, in grid order.
    std::vector<std::vector<std::string>> Rows() const
    {
        std::vector<std::vector<std::string>> rows;
        TVirtualStringTree &tree = View->Tree();
        for (int row = 0; row < tree.RootNodeCount(); ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < tree.ColumnCount(); ++column)
                texts.push_back(tree.Text(*tree.RootChild(row), column).toStdString());
            rows.push_back(texts);
        }
        return rows;
    }
    // The text of the job's cell, empty without its row.
    std::string Cell(int key, TMemoryDownloadColumn column) const
    {
        TVirtualNode *node = View->NodeOf(key);
        return node ? View->Tree().Text(*node, static_cast<int>(column)).toStdString() : std::string();
    }
    // Focuses and selects the job's row alone.
    void Select(int key) const
    {
        TVirtualStringTree &tree = View->Tree();
        tree.clearSelection();
        TVirtualNode *node = View->NodeOf(key);
        ASSERT_NE(node, nullptr) << "job " << key;
        tree.SetFocusedCell(*node, 0);
        tree.SetSelected(*node, true);
        View->SetActionStates();
        UpdateSecureActions(*View);
    }
    // Runs the view's soft timers until done.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return Client->RunUntil(done, limit);
    }
    // One more poll of the view: until its time of the last poll moves.
    bool NextPoll()
    {
        const double before = View->Updated().Value;
        return RunUntil([&] { return View->Updated().Value != before; });
    }

    // The level's setting text of the action (empty: the level has none),
    // and setting it through the server, a missing setting made, read back
    // so that it is in force before the next login.
    static std::string LevelSetting(int level, int code)
    {
        TVeltoActionSettings settings;
        ServerCalls().GetVeltoActionSettings(level, settings);
        for (const TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == code)
                return setting->GetSettings();
        return {};
    }
    static void SetLevelSetting(int level, int code, const std::string &text)
    {
        TVeltoActionSettings settings;
        ServerCalls().GetVeltoActionSettings(level, settings);
        std::unique_ptr<TVeltoActionSetting> made;
        TVeltoActionSetting *found = nullptr;
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == code)
                found = setting;
        if (!found) {
            TVeltoActions actions;
            ServerCalls().GetVeltoActions(actions);
            std::string_view name;
            for (const TVeltoActionEntry &entry : VeltoActionTable())
                if (entry.Code == code)
                    name = entry.Name;
            made = TVeltoActionSetting::Create();
            for (const TVeltoAction *action : actions.Records())
                if (action->GetName() == name)
                    made->SetVeltoActionID(action->GetVeltoActionID());
            ASSERT_NE(made->GetVeltoActionID(), 0) << "no action of code " << code;
            made->SetAccessLevelID(level);
            made->SetVeltoActionCode(code);
            made->EndUpdate();
            found = made.get();
        }
        found->SetSettings(text);
        ServerCalls().SetVeltoActionSetting(*found);
        ASSERT_EQ(LevelSetting(level, code), text) << code;
    }

    std::unique_ptr<TMemoryDownloadView> View;
    // The data of every "CLEVENT_COUNT_DOWNLOADS" since the view was made.
    std::vector<int> CountsSent;

private:
    static inline int FFreshMemories = 0;
    TVeltoClientIniConsts FSettings;
    TCVLocalMessage FCounts{"DownloadsWorld"};
};
