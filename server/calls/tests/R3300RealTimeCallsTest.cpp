/*
 * Starts a simulated R3300 with known registers and stored logs, makes each real-time,
 * status-cache and reading-status call of the family against the running server, and compares the
 * replies with those known numbers. The suite's static fixture writes registers and records once,
 * before the tests run, and keeps the stored keys in static vectors that the expectations index.
 * The table of call cases can also be run over another world through the two free functions, which
 * first need the logs stored. The remaining tests look at behaviour over time: cache age, work
 * queue, copy time, elapsed milliseconds and a refused parameter. The tests share one server and
 * simulator, so a script set on the simulator has to be cleared before the next test.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/inputs/uDeviceInput.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/engine/uAltOODB.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uSiteStatus.h"
#include "protocol/uCvProtocolErrors.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Date-times count in days, so one millisecond is 1/86400000 of a day. It serves as the tolerance
// where a time has passed through storage or is compared with the clock.
constexpr double Millisecond = 1.0 / 86400000;
// Sent in place of a controller's key to address all of them. A status check asked for with it
// still reads only R3300s, while the permanent-log query takes it as "no restriction to one
// controller".
constexpr int AllControllers = -2;

// Days apart from the daily logs stored for the suite.
constexpr double FirstLog = 46000.25, SecondLog = 46000.5, ThirdLog = 46001.75;

// For replies whose order is not part of the expectation. A set also drops duplicates, so a key
// sent twice would not show; use Values or a count where that matters.
std::set<int> Sorted(const TIntegerList &list)
{
    const std::vector<int> values = Values(list);
    return {values.begin(), values.end()};
}

// Splits a float's 32 bits into two registers, high word first. 2.5f is 0x40200000 and so becomes
// {0x4020, 0x0000}; swapping the two words would make the server read a different current.
std::vector<std::uint16_t> FloatRegs(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

// The READMBSTATS request for the monoblocks of a controller from the first
// index on, without refresh and with no inputs of its own.
std::function<void(TCvParamWIndyCompression &)> MonoblockStatisticsRequest(int r3300, int first)
{
    // Captures by value, because the returned function is called after this one has returned and
    // its parameters are gone.
    return [=](TCvParamWIndyCompression &w) {
        w.AddInteger(r3300);
        w.AddInteger(first);
        w.AddBoolean(false);
        // The two input lists and the integer list are sent empty but may not be left out: the
        // server reads the parameters by position and type.
        w.AddItems(TDeviceInputs());
        w.AddItems(TDeviceInputs());
        w.AddItems(TIntegerItems());
    };
}

// The shared world with a current-generation R3300 whose string 1 floats at
// known values, reading-status logs and two block-voltage inputs stored
// beside it. The simulator is set up and the records stored before the
// program's second start, so that it meets the controller's identity at its
// first connection.
class R3300RealTimeCalls : public R3300HandlerCalls {
    // Both functions live outside the unnamed namespace so that other test files can link to them,
    // and they need the protected store functions and key vectors. The qualified names require
    // that they are declared before this class, in an included header.
    friend void ::R3300RealTimeCallStore(TR3300HandlerWorld &world);
    friend void ::R3300RealTimeCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static constexpr int Slave = TR3300HandlerWorld::R3300Slave;

    // Runs once for the class, so the tests share the records and registers written here. No test
    // may rely on being the first to touch the server's caches or settings.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            StoreLogs(world);
            StoreInputs(world);
        });
    }

    // The controller's registers and the stored logs, through the world's
    // store hook before the program's second start; likewise the inputs.
    static void StoreLogs(TR3300HandlerWorld &world)
    {
        // Each register block set here is read back by a test as a converted value; a changed
        // number has to be changed in the expectations as well.
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        simulator.SetInputRegisters(Slave, 0x1005, {0x0041}); // string 1 float, string 2 idle
        // String 1's block is 32 registers long from 0x1200, so it ends at 0x121F, and string 2's
        // begins at 0x1220, the address the cache test counts reads of. Registers not named below
        // stay 0.
        std::vector<std::uint16_t> stats(32, 0);
        stats[0] = 24;   // monoblocks on line
        stats[1] = 1350; // 54 V in 1/25 V
        stats[2] = 24;
        stats[3] = 3;     // lowest monoblock
        stats[4] = 12000; // its millivolts
        stats[5] = 9;     // highest monoblock
        stats[6] = 12500;
        const std::vector<std::uint16_t> amps = FloatRegs(2.5f);
        stats[7] = amps[0];
        stats[8] = amps[1];
        // Tenths of a degree: 215 is expected back as 21.5.
        stats[9] = 215; // ambient 21.5 degrees
        simulator.SetInputRegisters(Slave, 0x1200, stats);

        // The vectors are static and StoreLogs can run again for another world in the same
        // program. Without clearing them, index 0 would still be a key from the earlier database.
        FDailyLogs.clear();
        FPermanentLogs.clear();
        // The order of storing fixes the indexes the expectations use: FDailyLogs[0], [1] and [2]
        // are the logs at FirstLog, SecondLog and ThirdLog.
        for (const double at : {FirstLog, SecondLog, ThirdLog})
            FDailyLogs.push_back(Stored<TReadingStatusDailyLog>([&](TReadingStatusDailyLog &log) {
                log.SetR3300ID(world.R3300());
                log.SetStringNumber(1);
                log.SetReadingType(1);
                log.SetReadingValue(12.5f);
                log.SetLogDateTime(TDateTime(at));
            }));
        // Only two permanent logs are stored, so FPermanentLogs[1] is the one at ThirdLog, not at
        // SecondLog.
        for (const double at : {FirstLog, ThirdLog})
            FPermanentLogs.push_back(Stored<TReadingStatusPermanentLog>([&](TReadingStatusPermanentLog &log) {
                log.SetR3300ID(world.R3300());
                log.SetStringNumber(1);
                log.SetReadingType(1);
                log.SetReadingValue(12.25);
                log.SetLogDate(TDateTime(at));
            }));
        // The controller's own bus unit answers as slave 247.
        simulator.SetInputRegisters(247, 0xD100, {12500, 12600});
    }

    static void StoreInputs(TR3300HandlerWorld &world)
    {
        // Monoblocks 1 and 2 of string 1: block voltages on the controller's
        // own bus unit, channels 1 and 2.
        for (const int monoblock : {1, 2}) {
            // The item class is chosen by device type and comes back as a plain TItem. The
            // static_cast below is unchecked and holds only while the class for BlockVoltage
            // derives from TDeviceInput.
            std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(BlockVoltage)->Create();
            auto &input = static_cast<TDeviceInput &>(*record);
            input.SetR3300ID(world.R3300());
            input.SetMBStringNum(1);
            input.SetMBNum(monoblock);
            input.SetDeviceLevel(3);
            input.SetDeviceType(std::to_string(BlockVoltage));
            // The last argument is the channel, equal to the monoblock number here. Monoblock 1
            // thus reads the first register set at 0xD100 (12500, or 12.5 V) and monoblock 2 the
            // second (12600, or 12.6 V).
            input.SetConnectionString(EncodeMBConnStringWithLocation(1, monoblock, 0, 1, 1, monoblock));
            record->EndUpdate();
            // Declared after the record, so the lock is released first at the end of each round,
            // before the record is freed.
            TKroItemAccessLock access;
            access->PutInstance(*record);
        }
    }

    static constexpr int BlockVoltage = 1;

    // The stored controller's reading-status settings, read through a
    // connection of the test's own.
    struct TReadingStatusSettings {
        bool Enabled = false;
        int Interval = 0;
    };

    // Looks at what the server has written to the database instead of trusting its reply. The key
    // must be that of a stored controller, since the record is used without a check.
    static TReadingStatusSettings StoredSettings(int key)
    {
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        TReadingStatusSettings settings;
        {
            // The inner block ends the lock and frees the record before FinalizeDBAccess closes
            // the access they depend on. The two settings are copied out as plain values, so
            // nothing returned refers to the record.
            TKroItemAccessLock access;
            const std::unique_ptr<TCvR3300> r3300 = access->Get<TCvR3300>(key);
            settings = {r3300->GetReadingStatusEnabled(), r3300->GetReadingStatusTimeInterval()};
        }
        FinalizeDBAccess();
        return settings;
    }

    // Keys in the order of storing, filled by StoreLogs. They are static because the suite's setup
    // runs before a fixture object exists.
    static inline std::vector<int> FDailyLogs, FPermanentLogs;
};

// Every call of the family with well-typed parameters: each reply is read
// whole as the call table gives it, and each next call on the same
// connection is answered as its own.
} // namespace

void R3300RealTimeCallStore(TR3300HandlerWorld &world)
{
    // Stores the logs and registers but not the two block-voltage inputs. A case in the table
    // below therefore must not count on them, and the monoblock register case reads its points
    // without checking how many came.
    R3300RealTimeCalls::StoreLogs(world);
}

// Builds the table for the world in the context and hands it to the caller's runner, which decides
// how the calls are made. R3300RealTimeCallStore, or the fixture's own setup, must have filled the
// key vectors first, as several cases index them.
void R3300RealTimeCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = R3300RealTimeCalls;
    const int r3300 = context.World.R3300();

    const TCallCases cases = {
        {"READSTRSTATS",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddIntegers(ListOf({1, 2}));
         },
         [&](auto &r) {
             TStringRTDatas records;
             r.GetItems(records);
             ASSERT_EQ(records.Count(), 2);
             // The records come back in the order in which the strings were asked for.
             EXPECT_EQ(records.GetItem(0)->GetStringNum(), 1);
             EXPECT_EQ(records.GetItem(1)->GetStringNum(), 2);
             EXPECT_EQ(records.GetItem(0)->GetMode(), "Float");
         }},
        {"RPC_READ_STRING_STATS_WITHOUT_STATES",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddIntegers(ListOf({1}));
         },
         [&](auto &r) {
             TStringRTDatas records;
             r.GetItems(records);
             ASSERT_EQ(records.Count(), 1);
             // This variant leaves the mode empty even though string 1 floats; the measured values
             // are the same as in READSTRSTATS. The voltage is 1350 / 25 = 54.
             EXPECT_EQ(records.GetItem(0)->GetMode(), "");
             EXPECT_DOUBLE_EQ(records.GetItem(0)->GetVoltage(), 54);
         }},
        {"READMBSTATS", MonoblockStatisticsRequest(r3300, 1),
         [&](auto &r) {
             TMonoblockRTDatas records;
             r.GetItems(records);
             // A reply covers ten monoblocks from the first index on, here 1 to 10, although the
             // controller reports 24 on line.
             EXPECT_EQ(records.Count(), 10);
             // Two more lists follow the records. They must be read even though their content is
             // not checked, because the runner compares the parameters read with those sent.
             TDeviceInputs ohmic, postTemperature;
             r.GetItems(ohmic);
             r.GetItems(postTemperature);
         }},
        {"RPC_READ_RT_REGISTER_FOR_MONOBLOCKS",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddInteger(1);
             w.AddIntegers(ListOf({7, 8}));
             w.AddInteger(1);
         },
         [&](auto &r) {
             TDataPoints points;
             r.GetItems(points);
             // The elapsed milliseconds come after the points; a very quick read may give 0.
             EXPECT_GE(r.GetInteger(), 0);
         }},
        {"RPC_GET_REAL_TIME_MIN_MAX",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddIntegers(ListOf({1}));
         },
         [&](auto &r) {
             TMinMaxDatas data;
             r.GetItems(data);
         }},
        {"RPC_GET_REAL_TIME_WITH_LIMITS",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddInteger(1);
             w.AddInteger(-3);
         },
         [&](auto &r) {
             TDataPointWithLimits points;
             r.GetItems(points);
         }},
        {"RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddIntegers(ListOf({1}));
         },
         [&](auto &r) {
             TDataPointWithLimits points;
             r.GetItems(points);
         }},
        {"RPC_GETSTATUSCACHE", [&](auto &w) { w.AddDateTime(TDateTime(0.0)); },
         [&](auto &r) {
             // Asking since time 0 returns the whole cache. It may be empty at this point, so no
             // count is expected.
             TSiteStatuses statuses;
             r.GetItems(statuses);
         }},
        {"RPC_GETSTATUSCACHE_LASTUPDATE", [&](auto &w) { w.AddBoolean(true); },
         [&](auto &r) { EXPECT_LE(r.GetDateTime().Value, Now().Value + Millisecond); }},
        {"RPC_FORCESTATUSCHECK", [&](auto &w) { w.AddInteger(context.World.R3302()); },
         [&](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_CHECK_STATUS_DOWNLOAD_RUNNING", [&](auto &w) { w.AddInteger(context.World.R3302()); },
         [&](auto &r) {
             // The first flag tells of a status reading, the second of a download. Both are False
             // although the preceding case has just forced a check of this same R3302: that call
             // is answered True but starts no reading for it.
             EXPECT_FALSE(r.GetBoolean());
             EXPECT_FALSE(r.GetBoolean());
         }},
        {"RPC_CHECK_READINGSTATUSRUNNING", {}, [&](auto &r) { r.GetBoolean(); }},
        {"RPC_GET_READING_STATUS_WORK_QUEUE_IDS", {},
         [&](auto &r) {
             TIntegerList ids;
             r.GetIntegers(ids);
             EXPECT_EQ(Sorted(ids).count(context.World.R3302()), 0u);
         }},
        {"RPC_GET_READING_STATUS_PERMANENT_LOG_IDS_BY_DATE_RANGE",
         [&](auto &w) {
             w.AddInteger(AllControllers);
             w.AddDateTime(TDateTime(FirstLog));
             w.AddDateTime(TDateTime(ThirdLog));
         },
         [&](auto &r) {
             // The window runs from 46000.25 up to but not including 46001.75. The permanent logs
             // sit exactly on both ends, so one key is expected.
             TIntegerList keys;
             r.GetIntegers(keys);
             EXPECT_EQ(Values(keys), (std::vector<int>{TFixture::FPermanentLogs[0]})); // the end excluded
         }},
        {"RPC_GET_READING_STATUS_PERMANENT_LOGS_BY_ID",
         [&](auto &w) { w.AddIntegers(ListOf({TFixture::FPermanentLogs[1], TFixture::FPermanentLogs[0]})); },
         [&](auto &r) {
             TReadingStatusPermanentLogs logs;
             r.GetItems(logs);
             ASSERT_EQ(logs.Count(), 2);
             // The keys were sent in reverse order of storing, and the reply keeps the order of
             // the request.
             EXPECT_EQ(logs.GetItem(0)->GetReadingStatusPermanentLogID(), TFixture::FPermanentLogs[1]);
             EXPECT_DOUBLE_EQ(logs.GetItem(0)->GetReadingValue(), 12.25);
         }},
        {"RPC_GET_READING_STATUS_DAILY_LOGS", [&](auto &w) { w.AddBoolean(false); },
         [&](auto &r) {
             TReadingStatusDailyLogs logs;
             r.GetItems(logs);
             EXPECT_EQ(logs.Count(), 3);
         }},
        {"RPC_GET_READING_STATUS_DAILY_LOG_IDS", [&](auto &w) { w.AddBoolean(false); },
         [&](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             EXPECT_EQ(Sorted(keys), (std::set<int>(TFixture::FDailyLogs.begin(), TFixture::FDailyLogs.end())));
         }},
        {"RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_DATE_RANGE",
         [&](auto &w) {
             w.AddInteger(context.World.R3300());
             w.AddDateTime(TDateTime(FirstLog));
             w.AddDateTime(TDateTime(ThirdLog));
         },
         [&](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             // The start included, the end not.
             EXPECT_EQ(Sorted(keys), (std::set<int>{TFixture::FDailyLogs[0], TFixture::FDailyLogs[1]}));
         }},
        {"RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_LATEST",
         [&](auto &w) {
             // 1.0 is not the server's copy time, so the newest log named next is disregarded and
             // all three keys come back. With the server's own copy time, SecondLog would leave
             // only the log at ThirdLog.
             w.AddDateTime(TDateTime(1.0));
             w.AddDateTime(TDateTime(SecondLog));
         },
         [&](auto &r) {
             // The server's copy time precedes the keys in the reply and has to be taken first.
             r.GetDateTime();
             TIntegerList keys;
             r.GetIntegers(keys);
             EXPECT_EQ(keys.Count(), 3);
         }},
        {"RPC_GET_READING_STATUS_DAILY_LOGS_BY_ID", [&](auto &w) { w.AddIntegers(ListOf({TFixture::FDailyLogs[2]})); },
         [&](auto &r) {
             TReadingStatusDailyLogs logs;
             r.GetItems(logs);
             ASSERT_EQ(logs.Count(), 1);
             EXPECT_EQ(logs.GetItem(0)->GetReadingStatusDailyLogID(), TFixture::FDailyLogs[2]);
             EXPECT_NEAR(logs.GetItem(0)->GetLogDateTime().Value, ThirdLog, Millisecond);
         }},
        {"RPC_SET_GLOBAL_READING_STATUS",
         [&](auto &w) {
             // Changes the stored settings of both controllers and leaves them so; the test that
             // runs this table checks for these values, off and 45, afterwards.
             w.AddBoolean(false);
             w.AddInteger(45);
         },
         [&](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
    };
    // The cases hold references to locals of this function and to the context, so the runner has
    // to finish with them before it returns and may not keep them for later.
    run(cases);
}

namespace {

TEST_F(R3300RealTimeCalls, EveryCallIsAnsweredAsItsTableSays)
{
    const auto client = World().LogIn(World().Admin());
    R3300RealTimeCallCases({World(), *client}, [&](const TCallCases &cases) {
        for (const TCallCase &c : cases) {
            SCOPED_TRACE(c.Call);
            bool replied = false;
            // A thrown error ends this runner, not the test: the cases after it are skipped, and
            // the settings check below still runs. Each case of this family has a Reply, which is
            // called without testing for an empty one.
            ASSERT_NO_THROW(client->Call(c.Call, c.Request, [&](auto &r) {
                c.Reply(r);
                // Catches a reply longer than its case reads. An ASSERT that fails inside Reply
                // returns early from it, so this check may then fail too as a consequence.
                EXPECT_EQ(r.ParamsRead(), r.ParamCount());
                replied = true;
            }));
            // Without this, a call that returned without ever running its reply function would
            // pass unnoticed.
            EXPECT_TRUE(replied);
        }
    });

    // The global setting reached both stored controllers.
    for (const int key : {World().R3300(), World().R3302()}) {
        // The controllers are read from the database directly, the R3302 too, since the call
        // addresses no single controller.
        const TReadingStatusSettings stored = StoredSettings(key);
        EXPECT_FALSE(stored.Enabled) << key;
        EXPECT_EQ(stored.Interval, 45) << key;
    }
}

} // namespace

namespace {

// The slave's register reads (function 4) from the address.
int ReadsAt(TR3300Simulator &simulator, int address)
{
    // The request's first two data bytes are the start address, high byte first: 0x12 and 0x20
    // give 0x1220. Only the start is compared, so a longer read that begins lower and runs over
    // the address is not counted.
    int count = 0;
    for (const TR3300Request &request : simulator.Requests())
        if (request.Slave == TR3300HandlerWorld::R3300Slave && request.Function == 4 && request.Data.size() >= 2 &&
            (request.Data[0] << 8 | request.Data[1]) == address)
            ++count;
    return count;
}

TEST_F(R3300RealTimeCalls, StringStatisticsAreTheControllersValues)
{
    const auto client = World().LogIn(World().Guest());
    for (const char *call : {"READSTRSTATS", "RPC_READ_STRING_STATS_WITHOUT_STATES"}) {
        SCOPED_TRACE(call);
        // Apart from the mode, both calls must give the same values, so one set of expectations
        // serves the two.
        const bool withState = std::string(call) == "READSTRSTATS";
        client->Call(
            call,
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddIntegers(ListOf({1}));
            },
            [&](auto &r) {
                TStringRTDatas records;
                r.GetItems(records);
                ASSERT_EQ(records.Count(), 1);
                const TStringRTData &record = *records.GetItem(0);
                EXPECT_EQ(record.GetR3300ID(), World().R3300());
                EXPECT_EQ(record.GetStringNum(), 1);
                EXPECT_EQ(record.GetMode(), withState ? "Float" : "");
                EXPECT_DOUBLE_EQ(record.GetVoltage(), 54);
                EXPECT_DOUBLE_EQ(record.GetCurrent(), 2.5);
                EXPECT_DOUBLE_EQ(record.GetTemperature(), 21.5);
                EXPECT_EQ(record.GetMinMBIndex(), 3);
                // Millivolts in the registers, volts in the reply: 12000 becomes 12.0 and 12500
                // becomes 12.5.
                EXPECT_DOUBLE_EQ(record.GetMinMBVoltage(), 12.0);
                EXPECT_EQ(record.GetMaxMBIndex(), 9);
                EXPECT_DOUBLE_EQ(record.GetMaxMBVoltage(), 12.5);
            });
    }
}

// Within REALTIME_CACHE_AGE (4 s by default) a repeated call is answered
// from the cache; once the age has passed the controller is read again.
TEST_F(R3300RealTimeCalls, StringMeasurementsWithinTheCacheAgeReadTheControllerOnce)
{
    constexpr int StringTwoStats = 0x1220;
    const auto client = World().LogIn(World().Guest());
    const auto measure = [&] {
        client->Call(
            "RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING",
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddIntegers(ListOf({2}));
            },
            [](auto &r) {
                TDataPointWithLimits points;
                r.GetItems(points);
            });
    };
    TR3300Simulator &simulator = World().R3300Simulator();
    // Counting starts at zero here; the requests of earlier tests are still recorded in the shared
    // simulator.
    simulator.ClearRequests();
    // Taken before the first call, so the time to the second read cannot come out shorter than the
    // cache age. Taken after it, the lower bound at the end could fail by the length of the call.
    const auto first = std::chrono::steady_clock::now();
    measure();
    measure();
    EXPECT_EQ(ReadsAt(simulator, StringTwoStats), 1);

    // The condition makes the call itself. While the cached values are young enough, another call
    // adds no read, so the count stays at 1 until the age has passed and then becomes 2.
    ASSERT_TRUE(WaitFor([&] {
        measure();
        return ReadsAt(simulator, StringTwoStats) == 2;
    }, TR3300HandlerWorld::Limit));
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::seconds(4));
}

TEST_F(R3300RealTimeCalls, MonoblockStatisticsWithoutRefreshKeepTheirLimitFieldsUnset)
{
    const auto client = World().LogIn(World().Guest());
    // A newly created record supplies the values of untouched fields, so the test holds no copy of
    // those defaults.
    const std::unique_ptr<TMonoblockRTData> fresh = TMonoblockRTData::Create();
    constexpr float NoLimit = -1000000;
    client->Call(
        "READMBSTATS", MonoblockStatisticsRequest(World().R3300(), 11),
        [&](auto &r) {
            TMonoblockRTDatas records;
            r.GetItems(records);
            ASSERT_EQ(records.Count(), 10);
            for (int i = 0; i < records.Count(); ++i) {
                const TMonoblockRTData &record = *records.GetItem(i);
                SCOPED_TRACE(i);
                // First index 11 and ten records give monoblocks 11 to 20, in ascending order.
                EXPECT_EQ(record.GetMBIndex(), 11 + i);
                EXPECT_EQ(record.GetImpBaseline(), fresh->GetImpBaseline());
                EXPECT_EQ(record.GetImpHighLimit(), fresh->GetImpHighLimit());
                EXPECT_EQ(record.GetImpLowLimit(), fresh->GetImpLowLimit());
                EXPECT_EQ(record.GetImpLimitPercent(), fresh->GetImpLimitPercent());
                // Without a post-temperature input its limits read "no value".
                EXPECT_EQ(record.GetPostTempHighLimit(), NoLimit);
                EXPECT_EQ(record.GetPostTempLowLimit(), NoLimit);
            }
            TDeviceInputs ohmic, postTemperature;
            r.GetItems(ohmic);
            r.GetItems(postTemperature);
            EXPECT_EQ(ohmic.Count(), 0);
            EXPECT_EQ(postTemperature.Count(), 0);
        });
}

// -2 queues a status reading for the R3300 and none for the R3302; while it
// runs the controller is reported busy with it and not with a download.
TEST_F(R3300RealTimeCalls, AStatusCheckOfEveryControllerReadsEachR3300Only)
{
    const auto client = World().LogIn(World().Admin());
    // One snapshot of the keys whose status reading is queued or running; it has to be polled to
    // follow the reading.
    const auto workingIds = [&] {
        TIntegerList ids;
        client->Call("RPC_GET_READING_STATUS_WORK_QUEUE_IDS", {}, [&](auto &r) { r.GetIntegers(ids); });
        return Values(ids);
    };
    const auto running = [&](int key) {
        std::pair<bool, bool> state;
        client->Call(
            "RPC_CHECK_STATUS_DOWNLOAD_RUNNING", [&](auto &w) { w.AddInteger(key); },
            [&](auto &r) {
                // The reply holds two booleans in a fixed order: the status reading first, the
                // download second.
                state.first = r.GetBoolean();
                state.second = r.GetBoolean();
            });
        return state;
    };
    // Slow replies keep the reading in the working list while it is looked at.
    World().R3300Simulator().Script({.Slave = TR3300HandlerWorld::R3300Slave, .Count = -1, .DelayMs = 150});
    client->Call(
        "RPC_FORCESTATUSCHECK", [](auto &w) { w.AddInteger(AllControllers); },
        [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    // Every controller seen in the working list until the R3300's reading is there.
    std::set<int> seen;
    // Keys are gathered over all polls, so a controller that is in the list only briefly is still
    // noticed in the final comparison.
    ASSERT_TRUE(WaitFor([&] {
        for (const int id : workingIds())
            seen.insert(id);
        return seen.contains(World().R3300());
    }, TR3300HandlerWorld::Limit));
    // These checks need the reading to be still under way, so they must come before the delay is
    // cleared.
    EXPECT_EQ(running(World().R3300()), std::pair(true, false));
    EXPECT_EQ(running(World().R3302()), std::pair(false, false));
    bool any = false;
    client->Call("RPC_CHECK_READINGSTATUSRUNNING", {}, [&](auto &r) { any = r.GetBoolean(); });
    EXPECT_TRUE(any);

    World().R3300Simulator().ClearScripts();
    // Goes on gathering until the list is empty. Only then does the set show that the R3300 was
    // the one controller read, with the R3302 at no poll among them.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<int> ids = workingIds();
        seen.insert(ids.begin(), ids.end());
        return ids.empty();
    }, TR3300HandlerWorld::Limit));
    EXPECT_EQ(seen, std::set<int>{World().R3300()});
    EXPECT_EQ(running(World().R3300()), std::pair(false, false));
}

TEST_F(R3300RealTimeCalls, TheStatusCacheSinceATimeIncludesThatTime)
{
    const auto client = World().LogIn(World().Guest());
    // Returns the cache entries whose last update is at or after the given time.
    const auto since = [&](TDateTime time) {
        // Identity (controller, string, type) and last update: a reading
        // may replace an entry under a new key.
        std::vector<std::pair<std::tuple<int, int, int>, double>> entries;
        client->Call(
            "RPC_GETSTATUSCACHE", [&](auto &w) { w.AddDateTime(time); },
            [&](auto &r) {
                TSiteStatuses statuses;
                r.GetItems(statuses);
                for (const TSiteStatus *status : statuses.Records())
                    entries.emplace_back(
                        std::tuple(status->GetR3300ID(), status->GetStringNumber(), status->GetAlarmType()),
                        status->GetLastUpdate().Value);
            });
        return entries;
    };
    client->Call(
        "RPC_FORCESTATUSCHECK", [&](auto &w) { w.AddInteger(World().R3300()); }, [](auto &r) { r.GetBoolean(); });
    bool reading = true;
    ASSERT_TRUE(WaitFor([&] {
        client->Call("RPC_CHECK_READINGSTATUSRUNNING", {}, [&](auto &r) { reading = r.GetBoolean(); });
        return !reading;
    }, TR3300HandlerWorld::Limit));
    std::vector<std::pair<std::tuple<int, int, int>, double>> all;
    // The reading having ended does not by itself show that entries are in the cache, so the cache
    // is polled too. The last answer stays in `all`, which is not empty from here on.
    ASSERT_TRUE(WaitFor([&] { return !(all = since(TDateTime(0.0))).empty(); }, TR3300HandlerWorld::Limit));

    // Each entry asked for at its own last update, as the client got it.
    for (const auto &[identity, lastUpdate] : all) {
        // Asking with an entry's own time tests the bound: were it exclusive, the entry would be
        // missing. An entry updated again in the meantime is newer and still found, as it is
        // matched by identity.
        const auto at = since(TDateTime(lastUpdate));
        EXPECT_TRUE(std::any_of(at.begin(), at.end(), [&](const auto &e) { return e.first == identity; }))
            << std::get<0>(identity) << "/" << std::get<1>(identity) << "/" << std::get<2>(identity);
        for (const auto &entry : at)
            EXPECT_GE(entry.second, lastUpdate);
    }
    // Dereferencing the result relies on the list not being empty, which the ASSERT above has made
    // certain.
    const auto newest = *std::max_element(all.begin(), all.end(),
                                          [](const auto &a, const auto &b) { return a.second < b.second; });
    EXPECT_TRUE(since(TDateTime(Now().Value + 1.0)).empty());

    double lastUpdate = 0;
    client->Call(
        "RPC_GETSTATUSCACHE_LASTUPDATE", [](auto &w) { w.AddBoolean(false); },
        [&](auto &r) { lastUpdate = r.GetDateTime().Value; });
    // Not an equality, because a later reading may have updated the cache since the entries were
    // fetched.
    EXPECT_GE(lastUpdate, newest.second);
}

// A client whose copy time is not the server's reloads every daily log; with
// the server's it gets only the logs after its newest.
TEST_F(R3300RealTimeCalls, DailyLogKeysByLatestFollowTheServersCopyTime)
{
    const auto client = World().LogIn(World().Guest());
    // Gives back the server's copy time together with the keys, so that the next call can send
    // that time in.
    const auto latest = [&](TDateTime copyTime, TDateTime newest) {
        std::pair<TDateTime, std::set<int>> reply;
        client->Call(
            "RPC_GET_READING_STATUS_DAILY_LOG_IDS_BY_LATEST",
            [&](auto &w) {
                w.AddDateTime(copyTime);
                w.AddDateTime(newest);
            },
            [&](auto &r) {
                reply.first = r.GetDateTime();
                TIntegerList keys;
                r.GetIntegers(keys);
                reply.second = Sorted(keys);
            });
        return reply;
    };
    // With ThirdLog as the newest log held, a filtered reply would be empty. All three keys
    // therefore show that the foreign copy time alone causes the full reload.
    const auto [serverCopy, every] = latest(TDateTime(1.0), TDateTime(ThirdLog));
    EXPECT_EQ(every, (std::set<int>(FDailyLogs.begin(), FDailyLogs.end())));
    EXPECT_NE(serverCopy.Value, 1.0);

    const auto [again, newer] = latest(serverCopy, TDateTime(FirstLog));
    // The copy time must stay the same between calls, or a client would reload everything each
    // time.
    EXPECT_EQ(again.Value, serverCopy.Value);
    EXPECT_EQ(newer, (std::set<int>{FDailyLogs[1], FDailyLogs[2]})); // strictly after the newest held
}

// The reply's integer is the read's elapsed milliseconds, which the log
// also shows at debug level.
TEST_F(R3300RealTimeCalls, AMonoblockRegisterReadRepliesHowLongItTook)
{
    constexpr int Delay = 300;
    const auto client = World().LogIn(World().Guest());
    // Every reply is delayed until the scripts are cleared, which gives the elapsed time a known
    // lower bound.
    World().R3300Simulator().Script({.Count = -1, .DelayMs = Delay});
    int elapsed = -1;
    const auto started = std::chrono::steady_clock::now();
    client->Call(
        "RPC_READ_RT_REGISTER_FOR_MONOBLOCKS",
        [&](auto &w) {
            w.AddInteger(World().R3300());
            w.AddInteger(1);
            // An empty list asks for all monoblocks of the string that have an input: the two
            // stored by StoreInputs, hence two points.
            w.AddIntegers(TIntegerList());
            w.AddInteger(0); // block voltages
        },
        [&](auto &r) {
            TDataPoints points;
            r.GetItems(points);
            ASSERT_EQ(points.Count(), 2);
            EXPECT_DOUBLE_EQ(points.GetItem(0)->GetValue(), 12.5);
            EXPECT_DOUBLE_EQ(points.GetItem(1)->GetValue(), 12.6);
            elapsed = r.GetInteger();
        });
    // Spans the whole call as the client sees it, so the server's own figure must lie between the
    // scripted 300 ms and this.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    World().R3300Simulator().ClearScripts();
    EXPECT_GE(elapsed, Delay);
    EXPECT_LE(elapsed, took.count());
    // The log line, at debug level.
    const std::string logged = "controller " + std::to_string(World().R3300()) + " string 1 read in " +
                               std::to_string(elapsed) + " ms";
    std::string line;
    EXPECT_TRUE(WaitFor([&] {
        const std::string log = World().Daemon().Log();
        const std::size_t at = log.find(logged);
        if (at == std::string::npos)
            return false;
        // Cuts out the text before the match, where the level stands. With a newline at 99 and the
        // match at 140, substr(100, 41) gives characters 100 to 140, the prefix and the match's
        // first letter. On the log's first line rfind gives npos; the start is then 0 and the
        // unsigned subtraction wraps to at + 1.
        const std::size_t begin = log.rfind('\n', at);
        line = log.substr(begin == std::string::npos ? 0 : begin + 1, at - begin);
        return true;
    }, TR3300HandlerWorld::Limit)) << logged;
    EXPECT_NE(line.find("Debug"), std::string::npos) << line;
    EXPECT_EQ(World().Daemon().Log().find(" HEY"), std::string::npos);
}

// A parameter of another type fails the call with the reader's error; the
// stored settings stay and the connection goes on.
TEST_F(R3300RealTimeCalls, AWronglyTypedParameterChangesNothing)
{
    const auto client = World().LogIn(World().Admin());
    const auto set = [&](bool enabled, int interval) {
        client->Call(
            "RPC_SET_GLOBAL_READING_STATUS",
            [&](auto &w) {
                w.AddBoolean(enabled);
                w.AddInteger(interval);
            },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    };
    set(true, 30);
    // The first parameter is an integer where a boolean is read. The interval of 90 after it is
    // well typed, but must not be stored either.
    EXPECT_THROW(client->Call(
                     "RPC_SET_GLOBAL_READING_STATUS",
                     [](auto &w) {
                         w.AddInteger(0);
                         w.AddInteger(90);
                     },
                     [](auto &) {}),
                 ERPCServerException);
    // Still on and at 30, the values set just before, so neither parameter of the failed call was
    // applied. The set call after this uses the same connection, which shows that it still
    // answers.
    const TReadingStatusSettings stored = StoredSettings(World().R3300());
    EXPECT_TRUE(stored.Enabled);
    EXPECT_EQ(stored.Interval, 30);
    set(false, 45);
}

} // namespace
