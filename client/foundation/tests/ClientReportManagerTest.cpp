/*
 * Exercises the client's reports at three levels. Functions that read a type and a description out
 * of a file name come first. The local report list is then tested on a folder and on items put
 * into a manager by hand, and finally the manager runs against a monitoring server and a report
 * server, from request to download. A report travels from the server's items through the manager's
 * cache and an update message on the local bus to the list, which merges it with the files on
 * disk.
 */
#include "client/foundation/uClientReportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every path under the folder, relative to it.
std::set<std::string> Tree(const fs::path &folder)
{
    std::set<std::string> paths;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        paths.insert(fs::relative(entry.path(), folder).string());
    return paths;
}

// The user's documents folder is a temporary folder while the object lives,
// one that does not exist yet, as on a fresh account.
class TDocumentsFolder {
public:
    // The override is process-wide, hence no copies: the first one destroyed would end it for the
    // rest. FRoot is built before the constructor's body and destroyed after the destructor's, so
    // the override points below a live temporary folder for as long as it is set.
    TDocumentsFolder() { SetFolderDocumentOverride(Path().string()); }
    ~TDocumentsFolder() { SetFolderDocumentOverride(""); }
    TDocumentsFolder(const TDocumentsFolder &) = delete;
    TDocumentsFolder &operator=(const TDocumentsFolder &) = delete;

    fs::path Path() const { return FRoot / "Documents"; }
    fs::path Reports() const { return Path() / "Corvane" / "Velto"; }

private:
    TTempFolder FRoot;
};

// The messages of the names sent on the local bus while the object lives,
// in their order.
class TBusLog {
public:
    explicit TBusLog(const std::vector<std::string> &names)
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            FMessages.emplace_back(name, data);
        });
        for (const std::string &name : names)
            FListener.Messages().Add(name);
    }

    const std::vector<std::pair<std::string, std::string>> &Messages() const { return FMessages; }
    // The position of the first message of the name (and data, when given)
    // from `from` on; the count of messages when there is none.
    std::size_t Find(const std::string &name, std::size_t from = 0, const std::string *data = nullptr) const
    {
        // A start at or past the end finds nothing and answers the count again, so searches can be
        // chained: a first miss makes the second one miss too. Data comes as a pointer because an
        // empty text is a real value to look for; null means any data.
        for (std::size_t i = from; i < FMessages.size(); ++i)
            if (FMessages[i].first == name && (!data || FMessages[i].second == *data))
                return i;
        return FMessages.size();
    }
    std::size_t FindLast(const std::string &name) const
    {
        // The index runs one ahead and is lowered on use, as an unsigned counter could not go
        // below 0 to end the loop.
        for (std::size_t i = FMessages.size(); i > 0; --i)
            if (FMessages[i - 1].first == name)
                return i - 1;
        return FMessages.size();
    }

private:
    std::vector<std::pair<std::string, std::string>> FMessages;
    // Declared after the messages, so the listener is destroyed first and no late message reaches
    // a destroyed vector.
    TCVLocalMessage FListener{"TBusLog"};
};

// The scripted dialog slot while the object lives.
class TDialogSlot {
public:
    TDialogSlot() { SetClientDialogs(FDialogs); }
    ~TDialogSlot() { ClearClientDialogs(); }
    TDialogSlot(const TDialogSlot &) = delete;
    TDialogSlot &operator=(const TDialogSlot &) = delete;

    // The paths handed to the desktop.
    std::vector<std::string> Opened() const { return FDialogs->Opened(); }

private:
    const std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
};

const TReportInfo *EntryOf(const TClientReportInfo &list, int key)
{
    // The cast is there to call Items(); nothing is changed. The pointer belongs to the list, so
    // look the entry up again after a Load, a successful Delete or an update message, which
    // rebuild it.
    for (const TReportInfo *entry : const_cast<TClientReportInfo &>(list).Items().Records())
        if (entry->GetReportInfoID() == key)
            return entry;
    return nullptr;
}

std::vector<const TReportInfo *> EntriesNamed(TClientReportInfo &list, const std::string &filename)
{
    // The whole Filename is compared. An entry for a file holds the bare name and one for a server
    // item the server's path, so Fetched.csv finds the first kind and not /srv/velto/Fetched.csv.
    std::vector<const TReportInfo *> entries;
    for (const TReportInfo *entry : list.Items().Records())
        if (entry->GetFilename() == filename)
            entries.push_back(entry);
    return entries;
}

// A report item as a reports view fills it before asking for it.
std::unique_ptr<TReportItem> Request(int type, int site, const std::string &output, const std::string &parameters = {})
{
    // User name, state and request time are left out, as GenerateReport fills them in.
    auto item = TReportItem::Create();
    item->SetReportType(type);
    item->SetR3300ID(site);
    item->SetFilename(output);
    item->SetParameters(parameters);
    item->EndUpdate();
    return item;
}

// ---- report file names ----

TEST(ReportFileNames, TheTypeIsTheCodeThatEndsTheName)
{
    const std::pair<const char *, int> cases[] = {
        {"Ohmic I.pdf", rtOrrindale},
        {"I.pdf", rtOrrindale},
        {"Ohmic XI.pdf", TClientReportInfo::UnknownReportType},
        {"Ohmic i.pdf", TClientReportInfo::UnknownReportType},
        {"History SH.PDF", rtTembrook},
        {"HistorySH.pdf", rtTembrook},
        {"Site ST.pdf", rtKittrel},
        {"Discharge DR.pdf", rtFalwick},
        {"Block SM.csv", rtGradwyn},
        {"Dashboard DL.pdf", rtYarrowin},
        {"Summary DS.csv", rtVarnholt},
        {"Activity DA.pdf", rtQuessary},
        {"Quarter O.pdf", rtBrenlow},
        {"Alarms SA.pdf", rtPellinor},
        {"Site log SL.csv", rtSiteLog},
        {"North SL", rtSiteLog},
        {"Report XY.pdf", TClientReportInfo::UnknownReportType},
        {"Report SL.pdf.csv", TClientReportInfo::UnknownReportType},
        {"sl.csv", TClientReportInfo::UnknownReportType},
        {".pdf", TClientReportInfo::UnknownReportType},
        {"", TClientReportInfo::UnknownReportType},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(TClientReportInfo::ParseReportType(name), type) << '"' << name << '"';
}

TEST(ReportFileNames, TheDescriptionIsTheNameBeforeItsReportExtension)
{
    // The double extensions show the order: .csv is removed first and .pdf after it. So a.pdf.csv
    // loses both, while a.csv.pdf does not end in .csv at the first step and keeps it.
    const std::pair<const char *, const char *> cases[] = {
        {"Ohmic I.pdf", "Ohmic I"},
        {"Ohmic I.PDF", "Ohmic I"},
        {"Site log.csv", "Site log"},
        {"Site log.CsV", "Site log"},
        {"a.pdf.csv", "a"},
        {"a.csv.pdf", "a.csv"},
        {"notes.txt", "notes.txt"},
        {"", ""},
    };
    for (const auto &[name, description] : cases)
        EXPECT_EQ(TClientReportInfo::GenerateDescription(name), description) << '"' << name << '"';
}

// ---- the local report list, on the files of the folder and the
// manager's items as a reload leaves them ----

class LocalReportList : public ::testing::Test {
protected:
    TReportItem &AddServerItem(int key, int state, const std::string &filename)
    {
        TReportItem &item = *Manager.Reports().Add();
        item.SetReportItemID(key);
        item.SetState(state);
        item.SetFilename(filename);
        item.SetReportType(rtSiteLog);
        // A day is 1.0 in a date value, so key / 1440.0 adds as many minutes as the key says: item
        // 12 is requested at 09:12. Different keys give different times, the higher the later.
        item.SetRequestTime(EncodeDateTime(2026, 12, 1, 9, 0, 0, 0) + key / 1440.0);
        item.EndUpdate();
        return item;
    }

    // The documents folder comes before the manager, so the manager is created with the override
    // in place and its directory lies in the temporary folder.
    TDocumentsFolder Documents;
    TClientReportManager Manager;
};

TEST_F(LocalReportList, RequestedReportsListIsReadAtCreationAndWrittenAtDestruction)
{
    const fs::path file = Documents.Reports() / "RequestedReports.list";
    // Keys 12 and 5 are read, the first in spite of its carriage return. The text and the negative
    // number are left out and do not come back when the file is written.
    WriteFileWithFolders(file, "12\r\nnot a key\n5\n-3\n");
    {
        TClientReportInfo list(Manager, Manager.Directory());
        EXPECT_TRUE(list.ReportRequestedByClient(12));
        EXPECT_TRUE(list.ReportRequestedByClient(5));
        EXPECT_FALSE(list.ReportRequestedByClient(-3)) << "a damaged line is skipped";
        // The same key twice is kept once. Viewing 5 takes it off the list and viewing the unknown
        // 99 does nothing, so 12 and 7 remain.
        list.AddRequested(7);
        list.AddRequested(7);
        list.ViewRequested(5);
        list.ViewRequested(99);
        EXPECT_EQ(ReadWholeFile(file), "12\r\nnot a key\n5\n-3\n") << "written only at destruction";
    }
    EXPECT_EQ(ReadWholeFile(file), "12\n7\n");

    {
        TClientReportInfo list(Manager, Manager.Directory());
        EXPECT_TRUE(list.ReportRequestedByClient(7));
        // Both keys are taken off, so this list ends empty and the destructor writes nothing.
        list.ViewRequested(12);
        list.ViewRequested(7);
    }
    EXPECT_EQ(ReadWholeFile(file), "12\n7\n") << "an empty list leaves the file as it was";

    fs::remove_all(Documents.Path());
    {
        TClientReportInfo list(Manager, Manager.Directory());
        list.AddRequested(40);
    }
    EXPECT_EQ(ReadWholeFile(file), "40\n") << "the folder is made with its parents";
}

TEST_F(LocalReportList, ReportFilesOnDiskAreListedNewestFirstAsViewed)
{
    const fs::path folder = Documents.Reports();
    EXPECT_EQ(fs::path(Manager.Directory()), folder);
    const auto now = fs::file_time_type::clock::now();
    const std::pair<const char *, int> files[] = {
        {"Ohmic I.pdf", 3}, {"Alarms SA.PDF", 1}, {"Site log.csv", 2}, {"notes.txt", 0}, {"Report.pdf.bak", 0}};
    for (const auto &[name, hoursAgo] : files) {
        WriteFileWithFolders(folder / name, name);
        fs::last_write_time(folder / name, now - std::chrono::hours(hoursAgo));
    }
    // A folder with a report's extension, which must not be listed as a report.
    fs::create_directories(folder / "Folder.pdf");

    TClientReportInfo list(Manager, folder.string());
    TBusLog bus({"CLEVENT_COUNT_REPORTS"});
    list.Load();
    std::vector<std::pair<std::string, int>> shown;
    for (const TReportInfo *entry : list.Items().Records()) {
        shown.emplace_back(entry->GetFilename(), entry->GetReportInfoID());
        EXPECT_EQ(entry->GetState(), risViewed);
        EXPECT_EQ(entry->GetDescription(), TClientReportInfo::GenerateDescription(entry->GetFilename()));
        EXPECT_EQ(entry->GetReportType(), TClientReportInfo::ParseReportType(entry->GetFilename()));
    }
    // Keys by name; the list newest first.
    const std::vector<std::pair<std::string, int>> expected{
        {"Alarms SA.PDF", -1}, {"Site log.csv", -3}, {"Ohmic I.pdf", -2}};
    // Keys follow the names, so Alarms, Ohmic and Site log get -1, -2 and -3, while the list runs
    // by age: 1, 3 and 2 hours in the same order. Ohmic therefore has the middle key and comes
    // last. Negative keys keep files apart from server items.
    EXPECT_EQ(shown, expected);
    const TReportInfo &newest = *list.Items().GetItem(0);
    const auto written = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(now - 1h));
    EXPECT_NEAR(newest.GetDate().Value, LocalDateTimeFromSystem(written).Value, 1.0 / MSecsPerDay);
    // Files count as viewed, so the number of reports still to be read is 0; it is sent all the
    // same.
    EXPECT_EQ(bus.Messages(), (std::vector<std::pair<std::string, std::string>>{{"CLEVENT_COUNT_REPORTS", "0"}}));
}

TEST_F(LocalReportList, ServerItemsAreListedWhileOpenWhenThisClientRequestedThem)
{
    const fs::path folder = Documents.Reports();
    WriteFileWithFolders(folder / "Fetched.csv", "fetched");
    // (key, state, Filename, requested here, listed)
    const struct {
        int Key;
        int State;
        std::string Filename;
        bool Requested;
        bool Listed;
    } cases[] = {
        {1, risRequested, "Asked", true, true},
        {2, risProcessing, "Running", true, true},
        {3, risGenerated, "/srv/velto/Done SL.csv", true, true},
        {4, risFailed, "Broken", true, true},
        {5, risViewed, "/srv/velto/Seen.csv", true, false},
        {6, risCancelled, "Stopped", true, false},
        {7, 7, "Later", true, false},
        {8, risGenerated, "/srv/velto/Elsewhere.csv", false, false},
        {9, risGenerated, "/srv/velto/Fetched.csv", true, false},
        {10, risGenerated, "/srv/velto/sub/../Fetched.csv", true, false},
        {11, risGenerated, "/srv/velto/..", true, true},
        {12, risNew, "", true, true},
    };
    // An item is listed if this client asked for it, its state is new, requested, processing,
    // generated or failed, and no file of its name is in the folder. Keys 9 and 10 both come down
    // to Fetched.csv, the last part of the path, and are left to the file entry. Key 11 ends in
    // two dots, which is no file name, so it matches no file and stays listed.
    TClientReportInfo list(Manager, folder.string());
    for (const auto &c : cases) {
        AddServerItem(c.Key, c.State, c.Filename);
        if (c.Requested)
            list.AddRequested(c.Key);
    }
    TBusLog bus({"CLEVENT_COUNT_REPORTS"});
    list.Load();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        const TReportInfo *entry = EntryOf(list, c.Key);
        ASSERT_EQ(entry != nullptr, c.Listed);
        if (!entry)
            continue;
        EXPECT_EQ(entry->GetState(), c.State);
        EXPECT_EQ(entry->GetFilename(), c.Filename);
        EXPECT_EQ(entry->GetReportType(), rtSiteLog);
        EXPECT_EQ(entry->GetDate(), Manager.Reports().GetItemByPrimaryKey(c.Key)->GetRequestTime());
    }
    EXPECT_EQ(EntryOf(list, 3)->GetDescription(), "Done SL");
    EXPECT_EQ(EntryOf(list, 11)->GetDescription(), "") << "a name that cannot be a local file describes nothing";
    ASSERT_EQ(EntriesNamed(list, "Fetched.csv").size(), 1U) << "a downloaded report is listed once";
    EXPECT_LT(EntriesNamed(list, "Fetched.csv")[0]->GetReportInfoID(), 0);
    // The generated items among those listed are counted: keys 3 and 11 make 2. Key 8 was not
    // requested here, and 9 and 10 are already on disk.
    EXPECT_EQ(bus.Messages(), (std::vector<std::pair<std::string, std::string>>{{"CLEVENT_COUNT_REPORTS", "2"}}));

    // The manager's update message rebuilds the list.
    AddServerItem(13, risGenerated, "/srv/velto/New.csv");
    list.AddRequested(13);
    // Sent without a Load. The list handles the message before SendMessage returns, and item 13
    // raises the count from 2 to 3.
    TCVLocalMessage::SendMessage("CLEVENT_REPORTMGR_UPDATE", "");
    EXPECT_NE(EntryOf(list, 13), nullptr);
    EXPECT_EQ(bus.Messages().back(), std::make_pair(std::string("CLEVENT_COUNT_REPORTS"), std::string("3")));
}

TEST_F(LocalReportList, DeleteRemovesTheFilesOfTheReportsFolderOnly)
{
    const fs::path folder = Documents.Reports();
    WriteFileWithFolders(folder / "Old DR.pdf", "old");
    WriteFileWithFolders(folder / "Keep DR.pdf", "keep");
    // A generated item not downloaded yet: its Filename is the server's path,
    // here one that exists on this machine outside the reports folder.
    const TTempFolder elsewhere;
    WriteFileWithFolders(elsewhere / "Server DR.pdf", "server's");
    AddServerItem(21, risGenerated, (elsewhere / "Server DR.pdf").string());
    AddServerItem(22, risRequested, "Asked");
    TClientReportInfo list(Manager, folder.string());
    list.AddRequested(21);
    list.AddRequested(22);
    list.Load();
    ASSERT_EQ(list.Items().Count(), 4);

    ASSERT_EQ(EntriesNamed(list, "Old DR.pdf").size(), 1U);
    // The rebuild after a successful Delete replaces the entries, so the one passed in must not be
    // used afterwards and later checks look theirs up again.
    EXPECT_TRUE(list.Delete(*EntriesNamed(list, "Old DR.pdf")[0]));
    EXPECT_FALSE(fs::exists(folder / "Old DR.pdf"));
    EXPECT_TRUE(EntriesNamed(list, "Old DR.pdf").empty()) << "the list is rebuilt";
    EXPECT_EQ(list.Items().Count(), 3);

    EXPECT_FALSE(list.Delete(*EntryOf(list, 22))) << "a requested report has no file";
    EXPECT_FALSE(list.Delete(*EntryOf(list, 21))) << "not downloaded: nothing of that name in the folder";
    EXPECT_EQ(ReadWholeFile(elsewhere / "Server DR.pdf"), "server's") << "the server's path is never a local one";
    EXPECT_EQ(list.Items().Count(), 3);
    EXPECT_EQ(ReadWholeFile(folder / "Keep DR.pdf"), "keep");

    // A file that is gone already.
    const TReportInfo &keep = *EntriesNamed(list, "Keep DR.pdf")[0];
    fs::remove(folder / "Keep DR.pdf");
    EXPECT_FALSE(list.Delete(keep));
    EXPECT_EQ(list.Items().Count(), 3) << "the list stays as it was";
}

TEST_F(LocalReportList, AFailedReloadLeavesNoReloadRunningAndTheLockFree)
{
    AddServerItem(31, risGenerated, "Before");
    // This manager has no client connection, so a reload raises. If the mark of a running reload
    // outlived the exception, the second call would return quietly instead of raising the same
    // text again.
    const std::string failure = "Exception: " + std::string(RPCClientNotAssigned);
    EXPECT_EQ(ErrorOf([&] { Manager.UpdateReportItems(); }), failure);
    EXPECT_EQ(ErrorOf([&] { Manager.UpdateReportItems(); }), failure) << "tried again, not taken as running";
    // A failed reload leaves the manager without items, so old ones are not taken as current.
    EXPECT_EQ(Manager.Reports().Count(), 0);
    // Another thread must take the lock: if it is recursive, this thread would get in even with a
    // lock left behind. The other thread would then wait for good and the join would not return.
    std::thread other([&] {
        Manager.Lock();
        Manager.Unlock();
    });
    other.join();
}

// ---- the manager against the running servers ----

constexpr int ChiefGenerated = 3;

// The monitoring server with the report server; the seed leaves three
// generated reports of the administrator and, for the User-level account,
// generated reports whose Filename the client must not take as it stands.
class ClientReportManager : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        TServerDaemon::TOptions options;
        options.ReportServer = true;
        SetUpTestSuiteWithOptions(std::move(options), [](TR3300HandlerWorld &world) {
            const auto generated = [&](const std::string &user, const std::string &filename) {
                return Stored<TReportItem>([&](TReportItem &item) {
                    item.SetUsername(UpperCase(user));
                    item.SetState(risGenerated);
                    item.SetReportType(rtSiteLog);
                    item.SetR3300ID(world.R3300());
                    item.SetRequestTime(Now());
                    item.SetFilename(filename);
                });
            };
            const fs::path home = world.Daemon().Home();
            for (int i = 1; i <= ChiefGenerated; ++i)
                generated(world.Admin().Name, (home / ("Chief " + std::to_string(i) + ".csv")).string());
            WriteFileWithFolders(home / "Climbing SL.csv", "Date,Comment\r\n05/03/2026,Climbing\r\n");
            // The name goes into a folder and back out, and its last part is a real file in the
            // server's home. The two names after it leave no usable last part. The keys are static
            // because the suite's set-up runs without a fixture object.
            FClimbing = generated(world.User().Name, "sub/../Climbing SL.csv");
            FEmptyName = generated(world.User().Name, "");
            FDotDotName = generated(world.User().Name, "sub/..");
        });
    }

    static std::string SiteLogParameters(int site)
    {
        return "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 23:59:59\r\nR3300=" + std::to_string(site) +
               "\r\nFormat=csv\r\n";
    }
    // The state of the item on the server.
    static int ServerState(int key)
    {
        // Read from the server at each call, so the manager's cache has no say. The item lives in
        // the local list, hence its state is returned and not the pointer; -1 stands for no such
        // item.
        TReportItems copy;
        const TReportItem *item = ServerCalls().GetReportItem(key, copy);
        return item ? item->GetState() : -1;
    }

    static inline int FClimbing = 0;
    static inline int FEmptyName = 0;
    static inline int FDotDotName = 0;

    TDocumentsFolder Documents;
    TFakeClock Clock{std::chrono::system_clock::now()};
};

TEST_F(ClientReportManager, ASiteLogReportIsGeneratedAnnouncedDownloadedAndOpened)
{
    TLoggedInClient client(World(), World().User(), &Clock);
    TClientReportManager &manager = TClientReportManager::Singleton();
    EXPECT_EQ(manager.Username(), UpperCase(World().User().Name));
    TBusLog bus({"MLEVENT_REPORT_ITEMS_CHANGED", "MLEVENT_REPORT_AVAILABLE", "MLEVENT_NO_REPORTS_AVAILABLE",
                 "CLEVENT_REPORTMGR_UPDATE", "CLEVENT_COUNT_REPORTS"});
    TClientReportInfo list(manager, manager.Directory());
    const TDialogSlot dialogs;

    const std::unique_ptr<TReportItem> item =
        Request(rtSiteLog, World().R3300(), "Site log", SiteLogParameters(World().R3300()));
    manager.GenerateReport(*item);
    const int key = item->GetReportItemID();
    ASSERT_GT(key, 0);
    EXPECT_EQ(item->GetUsername(), UpperCase(World().User().Name));
    EXPECT_EQ(item->GetState(), risRequested);
    EXPECT_EQ(item->GetRequestTime(), Now());
    // The key exists only after GenerateReport, and without this call the list would not show the
    // report.
    list.AddRequested(key);

    // No Load is called while waiting: the window thread receives the change, the manager reloads
    // and sends its update message, and the list rebuilds itself. Three minutes leave room for the
    // report server's real work.
    ASSERT_TRUE(client.RunUntil(
        [&] {
            const TReportInfo *entry = EntryOf(list, key);
            return entry && entry->GetState() == risGenerated;
        },
        180s))
        << World().Daemon().ReportServer()->Errors();
    // The change that made it generated, as the client met it.
    const std::size_t changed = bus.FindLast("MLEVENT_REPORT_ITEMS_CHANGED");
    // Several changes may have come in on the way to the generated state, so the last one is the
    // starting point for the order checks; a position equal to the size would mean none came.
    ASSERT_LT(changed, bus.Messages().size());
    manager.Lock();
    // The manager counts all of the user's generated reports, the seeded ones included, while the
    // list counts those requested here. With the three seeded reports still generated, the manager
    // says 4 and the list 1.
    const std::string count = std::to_string(manager.UnreadReports());
    EXPECT_EQ(manager.Reports().GetItemByPrimaryKey(key)->GetState(), risGenerated);
    manager.Unlock();
    // Searching from the change, and for the next message from the position found, checks the
    // order: change, availability, update of the list.
    const std::size_t available = bus.Find("MLEVENT_REPORT_AVAILABLE", changed, &count);
    EXPECT_LT(available, bus.Messages().size()) << "the count of generated reports, " << count;
    EXPECT_LT(bus.Find("CLEVENT_REPORTMGR_UPDATE", available), bus.Messages().size());
    const std::string one = "1";
    EXPECT_LT(bus.Find("CLEVENT_COUNT_REPORTS", changed, &one), bus.Messages().size()) << "the list's own count";

    const fs::path server(EntryOf(list, key)->GetFilename());
    EXPECT_EQ(server, World().Daemon().Home() / "Site log.csv");
    EXPECT_EQ(EntryOf(list, key)->GetDescription(), "Site log");
    // ViewReport downloads into the reports folder, has the copy opened and sets the state on the
    // server, all before it returns.
    manager.ViewReport(key);
    const fs::path local = Documents.Reports() / "Site log.csv";
    EXPECT_EQ(fs::path(manager.Directory()), Documents.Reports());
    ASSERT_TRUE(fs::exists(local));
    EXPECT_FALSE(ReadWholeFile(local).empty());
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(server));
    EXPECT_EQ(dialogs.Opened(), std::vector<std::string>{local.string()});
    EXPECT_EQ(ServerState(key), risViewed);

    // Listed once, as the file, even before the manager hears of the change.
    list.Load();
    // The local file decides: with it in place the server item is left out, whatever state the
    // manager still holds for it.
    EXPECT_EQ(EntryOf(list, key), nullptr);
    const std::vector<const TReportInfo *> fetched = EntriesNamed(list, "Site log.csv");
    ASSERT_EQ(fetched.size(), 1U);
    EXPECT_LT(fetched[0]->GetReportInfoID(), 0);
    EXPECT_EQ(fetched[0]->GetState(), risViewed);
    EXPECT_EQ(fetched[0]->GetDescription(), "Site log");

    // Viewing again replaces the file.
    WriteFileWithFolders(local, "stale");
    manager.ViewReport(key);
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(server));

    EXPECT_TRUE(list.Delete(*EntriesNamed(list, "Site log.csv")[0]));
    EXPECT_FALSE(fs::exists(local));
    EXPECT_TRUE(EntriesNamed(list, "Site log.csv").empty());
    EXPECT_TRUE(fs::exists(server)) << "only the local copy goes";
}

TEST_F(ClientReportManager, AnotherClientsRequestOfTheSameUserIsNeverListed)
{
    TLoggedInClient client(World(), World().User(), &Clock);
    TClientReportManager &manager = TClientReportManager::Singleton();
    TClientReportInfo list(manager, manager.Directory());

    // Of a type no program makes: the report server fails both alike.
    const std::unique_ptr<TReportItem> own = Request(rtBrenlow, World().R3300(), "Own");
    manager.GenerateReport(*own);
    list.AddRequested(own->GetReportItemID());
    // A second session of the same user. It goes past the manager, so the fields GenerateReport
    // would fill are set by hand here.
    TCvServerModule other(LogInCallSide(World(), World().User()));
    const std::unique_ptr<TReportItem> theirs = Request(rtBrenlow, World().R3300(), "Theirs");
    theirs->SetUsername(UpperCase(World().User().Name));
    theirs->SetState(risRequested);
    theirs->SetRequestTime(Now());
    other.SaveReportItem(*theirs);
    ASSERT_GT(theirs->GetReportItemID(), own->GetReportItemID());

    // The manager holds the items of the user, both of them; the choice by requesting client is
    // made in the list, from the keys given to AddRequested.
    manager.UpdateReportItems();
    manager.Lock();
    EXPECT_NE(manager.Reports().GetItemByPrimaryKey(theirs->GetReportItemID()), nullptr) << "the user's items";
    manager.Unlock();
    list.Load();
    EXPECT_NE(EntryOf(list, own->GetReportItemID()), nullptr);
    EXPECT_EQ(EntryOf(list, theirs->GetReportItemID()), nullptr);

    // Still not once both have failed.
    ASSERT_TRUE(client.RunUntil(
        [&] {
            const TReportInfo *entry = EntryOf(list, own->GetReportItemID());
            return entry && entry->GetState() == risFailed;
        },
        60s));
    EXPECT_EQ(EntryOf(list, theirs->GetReportItemID()), nullptr);
}

TEST_F(ClientReportManager, TheLoginAnnouncesTheUsersGeneratedReports)
{
    const struct {
        const TDaemonUser &User;
        std::string Name;
        // These counts hold as long as no test of this suite adds generated reports for the
        // administrator or the guest, or views the administrator's.
        std::string Data;
    } cases[] = {
        {World().Admin(), "MLEVENT_REPORT_AVAILABLE", std::to_string(ChiefGenerated)},
        {World().Guest(), "MLEVENT_NO_REPORTS_AVAILABLE", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User.Name);
        // The bus log and the listener must exist before the login, because the login itself sends
        // the message they wait for.
        TBusLog bus({"MLEVENT_REPORT_AVAILABLE", "MLEVENT_NO_REPORTS_AVAILABLE"});
        // A listener that asks for a reload while one runs asks for nothing.
        int reloads = 0;
        TCVLocalMessage listener("reloads");
        listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
            ++reloads;
            // A reload sends the message this handler answers with another reload. Without a guard
            // against nesting that would go on without end; with it the inner call does nothing
            // and the count stays 1.
            TClientReportManager::Singleton().UpdateReportItems();
        });
        listener.Messages().Add(c.Name);
        const TLoggedInClient client(World(), c.User, &Clock);
        EXPECT_EQ(bus.Messages(), (std::vector<std::pair<std::string, std::string>>{{c.Name, c.Data}}));
        EXPECT_EQ(reloads, 1);
        // The leading 0 lets the empty text be read as a number: 3 becomes 03 and reads as 3,
        // while no text becomes 0.
        EXPECT_EQ(TClientReportManager::Singleton().UnreadReports(), std::stoi("0" + c.Data));
    }
}

TEST_F(ClientReportManager, RefusalsChangeNothingAndACancelRecordsWhoAndWhen)
{
    TLoggedInClient client(World(), World().User(), &Clock);
    TClientReportManager &manager = TClientReportManager::Singleton();

    const std::unique_ptr<TReportItem> failing = Request(rtBrenlow, World().R3300(), "Failing");
    manager.GenerateReport(*failing);
    const int key = failing->GetReportItemID();
    ASSERT_TRUE(client.RunUntil([&] { return ServerState(key) == risFailed; }, 60s));
    TReportItems copies;
    TReportItem &failed = *ServerCalls().GetReportItem(key, copies);
    const std::string reason = failed.GetReason();
    // The local copy and the server's item are both compared afterwards, since a refusal must come
    // before the first change to either.
    EXPECT_EQ(ErrorOf([&] { manager.CancelReport(failed, "Worker"); }),
              "Exception: Report has already been generated - cannot be cancelled");
    EXPECT_EQ(failed.GetState(), risFailed);
    EXPECT_EQ(failed.GetReason(), reason);
    EXPECT_EQ(ErrorOf([&] { manager.ViewReport(key); }),
              "Exception: Report cannot be viewed because it has not been generated");
    EXPECT_EQ(ErrorOf([&] { manager.ViewReport(987654); }),
              "Exception: Report cannot be viewed because it has not been generated");
    TReportItems after;
    EXPECT_EQ(ServerCalls().GetReportItem(key, after)->GetReason(), reason);
    EXPECT_EQ(ServerState(key), risFailed);
    EXPECT_FALSE(fs::exists(Documents.Reports()));

    // The time of the cancel, by the clock the client reads.
    const auto at = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now()) + 30s;
    // The clock is set to half past the current minute, so it can run on for nearly 30 seconds
    // before the minute in the reason changes. At 14:07:30 the text reads 14:07.
    Clock.Set(at);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char when[32];
    std::strftime(when, sizeof when, "%d/%m/%y %H:%M", &local);
    const std::unique_ptr<TReportItem> cancelled = Request(rtBrenlow, World().R3300(), "Cancelled");
    manager.GenerateReport(*cancelled);
    // The item passed in still has the state risRequested from GenerateReport, which allows the
    // cancel. It is changed in place as well as stored, so both copies are checked.
    manager.CancelReport(*cancelled, "Worker");
    const std::string expected = "Cancelled by Worker at " + std::string(when);
    EXPECT_EQ(cancelled->GetState(), risCancelled);
    EXPECT_EQ(cancelled->GetReason(), expected);
    TReportItems stored;
    const TReportItem *server = ServerCalls().GetReportItem(cancelled->GetReportItemID(), stored);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetState(), risCancelled);
    EXPECT_EQ(server->GetReason(), expected);
}

TEST_F(ClientReportManager, FileNamesFromTheServerNeverLeaveTheReportsFolder)
{
    TLoggedInClient client(World(), World().User(), &Clock);
    TClientReportManager &manager = TClientReportManager::Singleton();
    const TDialogSlot dialogs;

    // The stored name is sub/../Climbing SL.csv. Its last part alone is used under the reports
    // folder, so no folder named sub appears and the copy lands beside other reports.
    manager.ViewReport(FClimbing);
    const fs::path local = Documents.Reports() / "Climbing SL.csv";
    EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(World().Daemon().Home() / "Climbing SL.csv"));
    EXPECT_EQ(dialogs.Opened(), std::vector<std::string>{local.string()});
    const std::set<std::string> written{"Corvane", "Corvane/Velto", "Corvane/Velto/Climbing SL.csv"};
    // The whole tree is compared, so a stray file anywhere under the documents folder would show.
    EXPECT_EQ(Tree(Documents.Path()), written);

    const std::pair<int, std::string> refused[] = {{FEmptyName, ""}, {FDotDotName, ".."}};
    for (const auto &[key, name] : refused) {
        SCOPED_TRACE(key);
        // The last part of the empty name is empty and that of sub/.. is the two dots, and both
        // are refused. The state on the server stays risGenerated, so the report does not pass as
        // viewed.
        EXPECT_EQ(ErrorOf([&] { manager.ViewReport(key); }),
                  "Exception: The file name \"" + name + "\" from the server cannot be used for a local file.");
        EXPECT_EQ(ServerState(key), risGenerated) << "refused before the download";
    }
    EXPECT_EQ(Tree(Documents.Path()), written);
    EXPECT_EQ(dialogs.Opened().size(), 1U);
}

// ---- the server's authorization of report requests ----

// The world with an administrator's client beside the one under test, which
// changes the Guest level's report rights.
class ClientReportRights : public TOtherOperatorCalls {
protected:
    // Switches the level's setting of the action off.
    static int GuestRequests() { return ReportItemCount(World().Guest().Name); }

    TDocumentsFolder Documents;
};

TEST_F(ClientReportRights, AGuestWithoutBothReportRightsIsRefusedAndNothingIsStored)
{
    const int level = AccessLevelOf(World().Guest().UserID);
    // The counts below are absolute, so a report already stored for the guest has to stop the test
    // here.
    ASSERT_EQ(GuestRequests(), 0);

    // Either right lets the request through.
    SetLevelRight(level, ACTION_REPORTS_NEW, false);
    {
        // The inner block ends this session before the second right is switched off, so the
        // refusal below meets a client logged in under the new rights.
        const TLoggedInClient client(World(), World().Guest());
        const std::unique_ptr<TReportItem> item = Request(rtBrenlow, World().R3300(), "Allowed");
        TClientReportManager::Singleton().GenerateReport(*item);
        EXPECT_GT(item->GetReportItemID(), 0);
    }
    EXPECT_EQ(GuestRequests(), 1);

    SetLevelRight(level, ACTION_REPORTS_CANCEL, false);
    const TLoggedInClient client(World(), World().Guest());
    const std::unique_ptr<TReportItem> item = Request(rtBrenlow, World().R3300(), "Refused");
    // The server refuses, not the client: the text is that of a server exception. The key stays 0
    // and the guest's count stays at the one allowed request.
    EXPECT_EQ(ErrorOf([&] { TClientReportManager::Singleton().GenerateReport(*item); }),
              "ERPCServerException: Access denied: SAVEREPORTITEM");
    EXPECT_EQ(item->GetReportItemID(), 0);
    EXPECT_EQ(GuestRequests(), 1) << "nothing is stored";
}

} // namespace
