#include "server/engine/tests/QueryDatabase.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uImportJob.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <functional>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

const TDateTime Day = EncodeDateTime(2026, 3, 14, 10, 30, 15, 250);

class ServicePrograms : public QueryDatabase {
protected:
    int StoreInput(int r3300Id, int stringNumber, int monoblock, int deviceType)
    {
        return Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetR3300ID(r3300Id);
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(monoblock);
            input.SetDeviceType(std::to_string(deviceType));
        });
    }

    int StoreHeader(int deviceInputId, TDateTime start)
    {
        return Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(deviceInputId);
            header.SetStartDate(start);
            header.SetMode("C");
            header.SetDeviceDescription("String 1");
            header.SetHighLimit(2.5f);
        });
    }

    int Count(TItemClass itemClass)
    {
        TKroItemAccessLock access;
        return static_cast<int>(
            access->ExecSQLAggregate("select count(*) from " + access->ClassNameToTable(itemClass)).AsInteger());
    }

    TServerServices FServices{ServerParameters()};
    TVeltoServerEngine FEngine{FServices};
};

} // namespace

TEST_F(ServicePrograms, SaveR3300WithoutProcessingNeedsAllThreeRecords)
{
    auto r3300 = TCvR3300::Create();
    r3300->SetSiteName("North");
    r3300->EndUpdate();
    auto site = TSiteInfo::Create();
    site->EndUpdate();
    auto connection = TConnectionInfoSocket::Create();
    connection->SetHost("10.0.0.5");
    connection->EndUpdate();

    EXPECT_EQ(ErrorOf([&] { FEngine.Jobs().SaveR3300WithoutProcessing(nullptr, nullptr, nullptr); }),
              "EAssertionFailed: R3300 not assigned");
    EXPECT_EQ(ErrorOf([&] { FEngine.Jobs().SaveR3300WithoutProcessing(r3300.get(), nullptr, connection.get()); }),
              "EAssertionFailed: SiteInfo not assigned");
    EXPECT_EQ(ErrorOf([&] { FEngine.Jobs().SaveR3300WithoutProcessing(r3300.get(), site.get(), nullptr); }),
              "EAssertionFailed: ConnectionInfo not assigned");
    EXPECT_EQ(Count(&TCvR3300::StaticClass()) + Count(&TConnectionInfo::StaticClass()), 0);

    FEngine.Jobs().SaveR3300WithoutProcessing(r3300.get(), site.get(), connection.get());
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 1);
    EXPECT_EQ(Count(&TSiteInfo::StaticClass()), 1);
    EXPECT_EQ(Count(&TConnectionInfo::StaticClass()), 1);
    TKroItemAccessLock access;
    EXPECT_EQ(access->Get<TConnectionInfoSocket>(connection->GetPrimaryKey())->GetHost(), "10.0.0.5");
}

TEST_F(ServicePrograms, DuplicatesMatchToTheMillisecond)
{
    const int header = StoreHeader(7, Day);
    TDeviceInputDataHeaders headers;
    for (const auto &[input, start] : {std::pair{7, Day + OneMillisecond}, {7, Day}, {8, Day}}) {
        auto &candidate = static_cast<TDeviceInputDataHeader &>(*headers.Add());
        candidate.SetDeviceInputID(input);
        candidate.SetStartDate(start);
        candidate.EndUpdate();
    }
    TDuplicates duplicates{{"earlier", 1}};
    FEngine.Jobs().GetDuplicateHeaderIds(headers, duplicates);
    EXPECT_EQ(duplicates, (TDuplicates{{"earlier", 1}, {"1", header}}));

    const int summary = Stored<TDeviceInputSummary>([](TDeviceInputSummary &s) {
        s.SetDeviceInputID(7);
        s.SetInputTime(Day);
    });
    TDeviceInputSummarys summaries;
    for (TDateTime time : {Day, Day - OneMillisecond}) {
        auto &candidate = static_cast<TDeviceInputSummary &>(*summaries.Add());
        candidate.SetDeviceInputID(7);
        candidate.SetInputTime(time);
        candidate.EndUpdate();
    }
    duplicates.clear();
    FEngine.Jobs().GetDuplicateSummaryIds(summaries, duplicates);
    EXPECT_EQ(duplicates, (TDuplicates{{"0", summary}}));

    // Events are named by their EventID, not their position.
    const int event = Stored<TCvEvent>([](TCvEvent &e) {
        e.SetR3300ID(3);
        e.SetEventTypeID(12);
        e.SetEventTime(Day);
    });
    TCvEvents events;
    for (const auto &[id, type] : {std::pair{501, 11}, {502, 12}}) {
        auto &candidate = static_cast<TCvEvent &>(*events.Add());
        candidate.SetEventID(id);
        candidate.SetR3300ID(3);
        candidate.SetEventTypeID(type);
        candidate.SetEventTime(Day);
        candidate.EndUpdate();
    }
    duplicates.clear();
    FEngine.Jobs().CheckDuplicateAlarmsExist(events, duplicates);
    EXPECT_EQ(duplicates, (TDuplicates{{"502", event}}));
}

TEST_F(ServicePrograms, PopExportControlTakesOneJobAtATime)
{
    auto job = TExportJob::Create();
    job->SetUserName("untouched");
    job->EndUpdate();
    EXPECT_FALSE(FEngine.Jobs().PopExportControl(*job));
    EXPECT_EQ(job->GetUserName(), "untouched");

    for (const char *user : {"anna", "ben"})
        Stored<TExportJob>([&](TExportJob &j) {
            j.SetUserName(user);
            j.SetState(1);
        });
    TIntegerList keys;
    InTransaction([&](TVeltoServerOODB &oodb) { oodb.GetExportJobIds(keys); });
    ASSERT_EQ(keys.Count(), 2);

    ASSERT_TRUE(FEngine.Jobs().PopExportControl(*job));
    EXPECT_EQ(job->GetPrimaryKey(), keys.Get(0));
    EXPECT_EQ(job->GetState(), 1);
    EXPECT_EQ(Count(&TExportJob::StaticClass()), 1);
    ASSERT_TRUE(FEngine.Jobs().PopExportControl(*job));
    EXPECT_EQ(job->GetPrimaryKey(), keys.Get(1));
    EXPECT_FALSE(FEngine.Jobs().PopExportControl(*job));
}

TEST_F(ServicePrograms, DeviceInputsOfAStringComeSortedByStringAndMonoblock)
{
    StoreInput(4, 1, 3, 1);
    StoreInput(4, 1, 1, 2);
    StoreInput(4, 1, 2, 1);
    StoreInput(4, 2, 1, 1); // another string
    StoreInput(5, 1, 1, 1); // another controller
    StoreInput(4, 1, 4, 200); // a type outside 0 to 105

    TDeviceInputs all;
    FEngine.Jobs().GetDeviceInputsForMBStringFromDB(4, 1, all, -2);
    std::vector<int> monoblocks;
    for (int i = 0; i < all.Count(); ++i)
        monoblocks.push_back(static_cast<TDeviceInput *>(all[i])->GetMBNum());
    EXPECT_EQ(monoblocks, (std::vector<int>{1, 2, 3}));

    TDeviceInputs voltages;
    FEngine.Jobs().GetDeviceInputsForMBStringFromDB(4, 1, voltages, 1);
    EXPECT_EQ(voltages.Count(), 2);
}

TEST_F(ServicePrograms, DataHeadersOfAStringThroughTheDirectPath)
{
    const int input = StoreInput(4, 2, 1, 3);
    const int otherString = StoreInput(4, 1, 1, 3);
    const int first = StoreHeader(input, Day);
    const int last = StoreHeader(input, Day + 1);
    StoreHeader(input, Day + 1 + OneMillisecond); // after the end
    StoreHeader(otherString, Day);

    TDeviceInputDataHeaders headers;
    EXPECT_EQ(ErrorOf([&] { FEngine.Jobs().GetDeviceInputDataHeaders(4, 2, Day, Day + 1, headers); }),
              "Exception: Not Supported");

    const TFbConnectionParams &params = FDatabase.Database().Params();
    FServices.Database().Init(params.Database, params.User, params.Password);
    FEngine.Jobs().GetDeviceInputDataHeaders(4, 2, Day, Day + 1, headers);
    FServices.CloseDatabase();

    ASSERT_EQ(headers.Count(), 2);
    std::vector<int> keys{headers[0]->GetPrimaryKey(), headers[1]->GetPrimaryKey()};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{first, last}));
    TKroItemAccessLock access;
    for (int i = 0; i < headers.Count(); ++i)
        ExpectSameFields(*access->GetInstance(&TDeviceInputDataHeader::StaticClass(), headers[i]->GetPrimaryKey()),
                         *headers[i]);
}

TEST_F(ServicePrograms, DirectPathSettingsSplitServerAndDatabase)
{
    EXPECT_EQ(TAltOODBConnectionMgr::ExtractServer("LOCALHOST:/var/lib/velto/velto.fdb"), "LOCALHOST");
    EXPECT_EQ(TAltOODBConnectionMgr::ExtractDatabase("LOCALHOST:/var/lib/velto/velto.fdb"), "/var/lib/velto/velto.fdb");
    EXPECT_EQ(TAltOODBConnectionMgr::ExtractServer("/tmp/x.fdb"), "");
    EXPECT_EQ(TAltOODBConnectionMgr::ExtractDatabase("/tmp/x.fdb"), "/tmp/x.fdb");

    // A database that cannot be reached gives no connection, and a logged line.
    FServices.Database().Init("/nonexistent/velto.fdb", "SYSDBA", "none");
    TAltOODB alt(FServices);
    EXPECT_EQ(alt.GetConnection(), nullptr);
    TDeviceInputDataHeaders headers;
    EXPECT_EQ(ErrorOf([&] { alt.GetDeviceInputDataHeaders(1, 1, Day, Day, headers); }),
              "EDatabaseError: The direct-SQL connection is not open");
}

TEST_F(ServicePrograms, ImportJobsDetailsAndHeadersForTheImporter)
{
    EXPECT_EQ(ErrorOf([&] { FEngine.Jobs().GetImportJobsInStates(nullptr, {1}); }),
              "EAssertionFailed: Assertion failure");
    for (int state : {ijsRequested, ijsProcessing, ijsFailed})
        Stored<TImportJob>([&](TImportJob &job) { job.SetState(state); });
    TImportJobs jobs;
    FEngine.Jobs().GetImportJobsInStates(&jobs, {ijsRequested, ijsFailed});
    EXPECT_EQ(jobs.Count(), 2);

    const int header = StoreHeader(9, Day);
    std::vector<int> details;
    for (int i = 0; i < 3; ++i)
        details.push_back(Stored<TDeviceInputDataDetail>([&](TDeviceInputDataDetail &d) {
            d.SetDeviceInputDataHeaderID(header);
            d.SetValue(12.5f + i);
        }));
    FEngine.Jobs().DeleteDeviceInputDetailsById({details[0], details[2]});
    EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), 1);

    TDeviceInputDataHeaders headers;
    InTransaction([&](TVeltoServerOODB &oodb) { oodb.GetDeviceInputHeaderByID(header, headers); });
    FEngine.Jobs().DeleteDeviceInputDataHeaders(headers);
    EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 0);
}

// Samples written in bulk may share their lower key half with others; each is
// read and deleted by both halves, and only the one addressed goes.
TEST_F(ServicePrograms, SamplesAreAddressedByBothKeyHalves)
{
    const TSampleKey low{7, 0};
    const TSampleKey high = SplitSampleKey(0x300000007LL);
    ASSERT_EQ(high.Key, low.Key);
    {
        TDeviceInputDataDetails samples;
        for (const TSampleKey key : {low, high}) {
            TDeviceInputDataDetail &sample = *samples.Add();
            sample.SetDeviceInputDataDetailID(key.Key);
            sample.SetPKEY2(key.Key2);
            sample.SetValue(static_cast<float>(key.Key2) + 0.5F);
            sample.SetDeviceInputDataHeaderID(12);
            sample.EndUpdate();
        }
        TKroItemAccessLock access;
        access->PutInstances(samples);
    }
    auto storedKeys = [&] {
        TDeviceInputDataDetails samples;
        InTransaction([&](TVeltoServerOODB &oodb) { oodb.GetDeviceInputsDetailsByHeader(12, samples); });
        std::vector<std::int64_t> keys;
        for (const TDeviceInputDataDetail *sample : samples.Records()) {
            keys.push_back(JoinSampleKey({sample->GetDeviceInputDataDetailID(), sample->GetPKEY2()}));
            EXPECT_EQ(sample->GetValue(), static_cast<float>(sample->GetPKEY2()) + 0.5F);
        }
        std::ranges::sort(keys);
        return keys;
    };
    EXPECT_EQ(storedKeys(), (std::vector<std::int64_t>{7, 0x300000007LL}));

    // Moved to another header as a replaced header's samples are: loaded
    // with both halves, saved back through the item layer.
    InTransaction([&](TVeltoServerOODB &oodb) {
        TDeviceInputDataDetails samples;
        oodb.GetDeviceInputsDetailsByHeader(12, samples);
        for (TDeviceInputDataDetail *sample : samples.Records())
            if (sample->GetPKEY2() == high.Key2)
                sample->SetDeviceInputDataHeaderID(13);
        oodb.SaveDeviceInputDataDetails(samples);
    });
    EXPECT_EQ(storedKeys(), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(Count(&TDeviceInputDataDetail::StaticClass()), 2);
    InTransaction([&](TVeltoServerOODB &oodb) {
        TDeviceInputDataDetails moved;
        oodb.GetDeviceInputsDetailsByHeader(13, moved);
        ASSERT_EQ(moved.Count(), 1);
        EXPECT_EQ(JoinSampleKey({moved.GetItem(0)->GetDeviceInputDataDetailID(), moved.GetItem(0)->GetPKEY2()}),
                  0x300000007LL);
        moved.GetItem(0)->SetDeviceInputDataHeaderID(12);
        oodb.SaveDeviceInputDataDetails(moved);
    });

    FEngine.Jobs().DeleteDeviceInputDetailsById({0x300000007LL});
    EXPECT_EQ(storedKeys(), (std::vector<std::int64_t>{7}));
    FEngine.Jobs().DeleteDeviceInputDetailsById({7});
    EXPECT_EQ(storedKeys(), (std::vector<std::int64_t>{}));
}
