/*
 * Checks the server's queries for report items, export and import jobs, export requests, import
 * history, site logs and failure types. The helpers store one record and return its key; a query
 * then fills a list in a transaction, and the keys found are compared with those kept from
 * storing. Export requests also carry detail records, which are loaded only when asked for. The
 * last test tries six kinds of delete on records that are locked.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uExportRequestDetail.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"

#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// The third argument counts seconds, not minutes, so a time can lie just one second past a limit.
TDateTime At(int day, int hour, int second = 0)
{
    return EncodeDateTime(2024, 3, day, hour, 0, second, 0);
}

class JobQueries : public QueryDatabase {
protected:
    int ReportItem(const std::string &user, int state, TDateTime requested)
    {
        return Stored<TReportItem>([&](TReportItem &item) {
            item.SetUsername(user);
            item.SetState(state);
            item.SetRequestTime(requested);
        });
    }

    int ExportJob(const std::string &user, TDateTime requested)
    {
        return Stored<TExportJob>([&](TExportJob &job) {
            job.SetUserName(user);
            job.SetRequestTime(requested);
        });
    }

    // The details get the StringNumbers 1 to details. Giving two requests different numbers of
    // details lets their counts tell them apart; 0 stores a request without any.
    int ExportRequest(int state, int details)
    {
        return Stored<TExportRequest>([&](TExportRequest &request) {
            request.SetExportState(state);
            for (int i = 0; i < details; ++i) {
                TItem &detail = *request.GetExportRequestDetails().Add();
                static_cast<TExportRequestDetail &>(detail).SetStringNumber(i + 1);
                detail.EndUpdate();
            }
        });
    }

    int ImportJob(const std::string &user, int state, TDateTime requested)
    {
        return Stored<TImportJob>([&](TImportJob &job) {
            job.SetUserName(user);
            job.SetState(state);
            job.SetRequestTime(requested);
        });
    }

    int SiteLog(int r3300Id, TDateTime timestamp)
    {
        return Stored<TSiteLog>([&](TSiteLog &log) {
            log.SetR3300ID(r3300Id);
            log.SetTimestamp(timestamp);
        });
    }

    // Gives a stored record the key 0, which the store never hands out itself.
    void MoveToKeyZero(TItemClass itemClass, int key)
    {
        // The key is changed by SQL in the record's own table only. Afterwards the old key no
        // longer belongs to the record, and rows in other tables that refer to it do not follow.
        InTransaction([&](TVeltoServerOODB &db) {
            db.ExecuteUpdateQuery("UPDATE " + db.GetTableName(itemClass) + " SET PKEY = 0 WHERE PKEY = :KEY",
                                  {{"KEY", key}});
        });
    }

    // TList appears only in the body, so callers have to name it, while TQuery is deduced. The
    // keys come back sorted, so a test that cares about the order loads its list itself.
    template <typename TList, typename TQuery>
    std::vector<int> KeysOfLoad(TQuery query)
    {
        TList list;
        InTransaction([&](TVeltoServerOODB &db) { query(db, list); });
        return SortedKeysOf(list);
    }
};

// The lists hand out plain TItem objects. The cast is not checked at run time, so only export
// requests may be passed.
int DetailCount(const TItem &request)
{
    return static_cast<const TExportRequest &>(request).GetExportRequestDetails().Count();
}

} // namespace

TEST_F(JobQueries, ReportItemsByStateAndUser)
{
    const int annRequested = ReportItem("ANN", risRequested, At(10, 10));
    const int bobGenerated = ReportItem("BOB", risGenerated, At(10, 12));
    const int annFailed = ReportItem("ANN", risFailed, At(9, 12));
    const int bobRequested = ReportItem("BOB", risRequested, At(10, 9));

    // Several states are alternatives, and an empty list of states matches nothing instead of
    // everything.
    const struct {
        std::vector<int> States;
        std::vector<int> Expected;
    } byState[] = {
        {{risRequested}, {annRequested, bobRequested}},
        {{risGenerated, risFailed}, {bobGenerated, annFailed}},
        {{risCancelled}, {}},
        {{}, {}},
    };
    for (const auto &c : byState)
        EXPECT_EQ(KeysOfLoad<TReportItems>([&](TVeltoServerOODB &db, TReportItems &list) {
                      db.GetSomeReportItems(list, c.States);
                  }),
                  c.Expected);

    // The time is a lower limit that includes its own moment: the report of 10:00 on the 10th
    // counts, the one of 9:00 that day does not.
    const struct {
        const char *User;
        std::vector<int> Expected;
    } byUser[] = {
        {"ANN", {annRequested}},
        {"", {annRequested, bobGenerated}},
        {"CAT", {}},
    };
    for (const auto &c : byUser) {
        SCOPED_TRACE(c.User);
        EXPECT_EQ(KeysOfLoad<TReportItems>([&](TVeltoServerOODB &db, TReportItems &list) {
                      db.GetReportItemsForUser(list, c.User, At(10, 10));
                  }),
                  c.Expected);
    }
}

TEST_F(JobQueries, ExportJobsAndRequests)
{
    const int ann = ExportJob("ANN", At(10, 10));
    const int bob = ExportJob("BOB", At(10, 12));
    const int old = ExportJob("ANN", At(9, 0));
    EXPECT_EQ(KeysOfLoad<TExportJobs>([](TVeltoServerOODB &db, TExportJobs &list) {
                  db.GetExportJobsForUser(list, "ANN", At(10, 10));
              }),
              std::vector<int>{ann});
    EXPECT_EQ(KeysOfLoad<TExportJobs>([](TVeltoServerOODB &db, TExportJobs &list) {
                  db.GetExportJobsForUser(list, "", At(10, 10));
              }),
              (std::vector<int>{ann, bob}));

    const int requested = ExportRequest(ersRequested, 2);
    const int complete = ExportRequest(ersComplete, 1);
    const int zero = ExportRequest(ersCancelled, 0);
    // After these two calls old and zero hold keys that their records no longer have, so the job
    // is expected below as 0. The request was stored without details, so none is left behind under
    // its former key.
    MoveToKeyZero(&TExportJob::StaticClass(), old);
    MoveToKeyZero(&TExportRequest::StaticClass(), zero);
    TIntegerList jobKeys;
    TIntegerList requestKeys;
    InTransaction([&](TVeltoServerOODB &db) {
        db.GetExportJobIds(jobKeys);
        db.GetExportRequestIds(requestKeys);
    });
    EXPECT_EQ(Sorted(jobKeys), (std::vector<int>{0, ann, bob})) << "a job with key 0 is listed";
    EXPECT_EQ(Sorted(requestKeys), (std::vector<int>{requested, complete})) << "a request with key 0 is not";

    InTransaction([&](TVeltoServerOODB &db) {
        // The keys go in against the order of storing, so a result sorted by key would be noticed.
        TIntegerList keys;
        keys.Add(complete);
        keys.Add(requested);
        for (bool withDetails : {true, false}) {
            SCOPED_TRACE(withDetails);
            TExportRequests byId;
            db.GetExportRequestsById(keys, byId, withDetails);
            // The keys are asserted before the lists are indexed, so a list that is too short ends
            // the check here.
            ASSERT_EQ(KeysOf(byId), (std::vector<int>{complete, requested})) << "in the order of the keys";
            EXPECT_EQ(DetailCount(*byId[0]), withDetails ? 1 : 0);
            EXPECT_EQ(DetailCount(*byId[1]), withDetails ? 2 : 0);

            TExportRequests inState;
            db.GetExportRequestsInState(inState, ersRequested, withDetails);
            ASSERT_EQ(KeysOf(inState), std::vector<int>{requested});
            EXPECT_EQ(DetailCount(*inState[0]), withDetails ? 2 : 0);
        }
    });
}

TEST_F(JobQueries, ImportJobsAndHistory)
{
    const int fresh = ImportJob("ANN", ijsNew, At(10, 10));
    const int failed = ImportJob("BOB", ijsFailed, At(10, 12));
    const int complete = ImportJob("ANN", ijsComplete, At(9, 0));

    const struct {
        std::vector<int> States;
        std::vector<int> Expected;
    } byState[] = {
        {{ijsNew}, {fresh}},
        {{ijsFailed, ijsComplete}, {failed, complete}},
        {{ijsUploading}, {}},
        {{}, {}},
    };
    for (const auto &c : byState)
        EXPECT_EQ(KeysOfLoad<TImportJobs>([&](TVeltoServerOODB &db, TImportJobs &list) {
                      db.GetSomeImportJobs(list, c.States);
                  }),
                  c.Expected);
    // The job in complete belongs to the same user but dates from the 9th, before the limit, and
    // is left out.
    EXPECT_EQ(KeysOfLoad<TImportJobs>([](TVeltoServerOODB &db, TImportJobs &list) {
                  db.GetImportJobsForUser(list, "ANN", At(10, 10));
              }),
              std::vector<int>{fresh});
    EXPECT_EQ(KeysOfLoad<TImportJobs>([](TVeltoServerOODB &db, TImportJobs &list) {
                  db.GetImportJobsForUser(list, "", At(9, 0));
              }),
              (std::vector<int>{fresh, failed, complete}));

    // Created directly instead of through Stored, so that SaveImportHistory is what writes it.
    auto history = TImportHistory::Create();
    history->SetSitename("North");
    history->EndUpdate();
    TIntegerList keys;
    InTransaction([&](TVeltoServerOODB &db) {
        // A null history is refused with an assertion error and leaves nothing behind; the same
        // transaction still takes the real save below.
        EXPECT_EQ(ErrorOf([&] { db.SaveImportHistory(nullptr); }), "EAssertionFailed: Assertion failure");
        db.GetImportHistoryIds(keys);
        EXPECT_EQ(keys.Count(), 0) << "nothing was saved";
        db.SaveImportHistory(history.get());
        // The list is used again while still empty, so it ends up with just the one key, which
        // after the save is also the key of the object.
        db.GetImportHistoryIds(keys);
    });
    EXPECT_EQ(Sorted(keys), std::vector<int>{history->GetPrimaryKey()});
}

TEST_F(JobQueries, SiteLogsAndFailureTypes)
{
    const int atStart = SiteLog(1, At(10, 10));
    const int atEnd = SiteLog(1, At(10, 14));
    // One log is a second past the end and the next has another R3300ID, so neither is listed,
    // while the two exactly on the limits are.
    SiteLog(1, At(10, 14, 1));
    SiteLog(2, At(10, 12));
    EXPECT_EQ(KeysOfLoad<TSiteLogs>([](TVeltoServerOODB &db, TSiteLogs &list) {
                  db.GetSiteLogs(1, list, At(10, 10), At(10, 14));
              }),
              (std::vector<int>{atStart, atEnd}));

    // This type is there so that a lookup that ignored the name could return the wrong one.
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Cell"); });
    const int fuse = Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Fuse"); });
    InTransaction([&](TVeltoServerOODB &db) {
        const auto found = db.GetSiteLogFailureType("Fuse");
        // A name that is not found gives null, not an error. A failed ASSERT leaves only the
        // lambda, which is enough to keep the next line from using a null pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetPrimaryKey(), fuse);
        EXPECT_EQ(db.GetSiteLogFailureType("Dust"), nullptr);
    });
}

TEST_F(JobQueries, RefusedDeletesRaise)
{
    // Five of the deletes take just the key. DeleteExportRequest takes the object, so its case
    // loads the request first and captures this to reach Loaded.
    const TDeleteCase cases[] = {
        {"DeleteReportItem", &TReportItem::StaticClass(), [this] { return ReportItem("ANN", risNew, At(10, 0)); },
         [](TVeltoServerOODB &db, int key) { db.DeleteReportItem(key); }},
        {"DeleteExportJob", &TExportJob::StaticClass(), [this] { return ExportJob("ANN", At(10, 0)); },
         [](TVeltoServerOODB &db, int key) { db.DeleteExportJob(key); }},
        {"DeleteExportRequest", &TExportRequest::StaticClass(), [this] { return ExportRequest(ersRequested, 1); },
         [this](TVeltoServerOODB &db, int key) { db.DeleteExportRequest(*Loaded<TExportRequest>(key)); }},
        {"DeleteImportJob", &TImportJob::StaticClass(), [this] { return ImportJob("ANN", ijsNew, At(10, 0)); },
         [](TVeltoServerOODB &db, int key) { db.DeleteImportJob(key); }},
        {"DeleteImportHistory", &TImportHistory::StaticClass(),
         [this] { return Stored<TImportHistory>([](TImportHistory &history) { history.SetSitename("North"); }); },
         [](TVeltoServerOODB &db, int key) { db.DeleteImportHistory(key); }},
        {"DeleteSiteLog", &TSiteLog::StaticClass(), [this] { return SiteLog(1, At(10, 0)); },
         [](TVeltoServerOODB &db, int key) { db.DeleteSiteLog(key); }},
    };
    for (const TDeleteCase &c : cases)
        ExpectRefusedWhileLocked(c);
}
