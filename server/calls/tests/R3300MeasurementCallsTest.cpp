#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCR3300Operations.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/uAltOODB.h"
#include "testing/uTestSupport.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;

using namespace std::chrono_literals;

// The handler's world with string 1 of the R3300 stored: its voltage input
// and one monoblock input, with a
// discharge header of it and two of its summaries, one on the header's day
// and one on the day before.
class R3300MeasurementCalls : public R3300HandlerCalls {
    friend void ::R3300MeasurementCallStore(TR3300HandlerWorld &world, int r3300Id);
    friend void ::R3300MeasurementCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static constexpr double HeaderStart = 46000.5; // noon
    static constexpr double SummaryTime = 46000.25;

    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"LOG", "LogActionQueue", "TRUE"}, {"LOG", "LogMemories", "TRUE"}},
                                          [](TR3300HandlerWorld &world) {
                                              world.R3300Simulator().SetVersionInfo(TR3300HandlerWorld::R3300Slave,
                                                                                    "3.0.0", "5.4.2");
                                              StoreRecords(world.R3300());
                                          });
    }

    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    // The register writes the R3300 simulator has seen since its requests
    // were last cleared.
    static int Writes()
    {
        int count = 0;
        for (const TR3300Request &request : World().R3300Simulator().Requests())
            count += request.Slave == TR3300HandlerWorld::R3300Slave && (request.Function == 6 || request.Function == 16);
        return count;
    }

    // An answered call that shows the connection in step.
    void ExpectInStep()
    {
        int key = -1;
        FClient->Call(
            "RPC_GETDEVICEINPUTHEADERID",
            [](auto &w) {
                w.AddInteger(FInput);
                w.AddDateTime(TDateTime(HeaderStart));
                w.AddParam(HeaderModeDischarge);
            },
            [&](auto &r) { key = r.GetInteger(); });
        EXPECT_EQ(key, FHeader);
    }

    static inline int FInput = 0;
    static inline int FHeader = 0;
    std::unique_ptr<TCvClientConnection> FClient;

private:
    // The records belong to the controller of the key.
    static void StoreRecords(int r3300Id)
    {
        // String 1's voltage input, which makes the string known.
        StoredDeviceInput(r3300Id, StringVoltage, 1, 0, 2);
        {
            std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(BlockVoltage)->Create();
            auto &input = static_cast<TDeviceInput &>(*record);
            input.SetR3300ID(r3300Id);
            input.SetMBStringNum(1);
            input.SetMBNum(1);
            input.SetDeviceLevel(3);
            input.SetDeviceType(std::to_string(BlockVoltage));
            input.SetConnectionString(EncodeMBConnString(1, 1));
            record->EndUpdate();
            TKroItemAccessLock access;
            access->PutInstance(*record);
            FInput = record->GetPrimaryKey();
        }
        FHeader = Stored<TDeviceInputDataHeader>([](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(FInput);
            header.SetStartDate(TDateTime(HeaderStart));
            header.SetMode(HeaderModeDischarge);
        });
        for (const double at : {SummaryTime, SummaryTime - 1})
            Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
                summary.SetDeviceInputID(FInput);
                summary.SetInputTime(TDateTime(at));
                summary.SetAverage(12.5f);
            });
    }
};

} // namespace

void R3300MeasurementCallStore(TR3300HandlerWorld &world, int r3300Id)
{
    world.R3300Simulator().SetVersionInfo(TR3300HandlerWorld::R3300Slave, "3.0.0", "5.4.2");
    R3300MeasurementCalls::StoreRecords(r3300Id);
}

void R3300MeasurementCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = R3300MeasurementCalls;
    const int c = context.World.R3300();
    const int r3302 = context.World.R3302();
    const auto controller = [](int id) { return [id](TCvParamWIndyCompression &w) { w.AddInteger(id); }; };
    const auto controllerString = [](int id, int stringNumber) {
        return [id, stringNumber](TCvParamWIndyCompression &w) {
            w.AddInteger(id);
            w.AddInteger(stringNumber);
        };
    };
    const auto noDate = [](auto &r) { EXPECT_EQ(r.GetDateTime().Value, 0.0); };

    const TCallCases cases = {
        // A key without a controller, which has no records: the world's
        // R3302 is on line to its simulator, and the server may store what
        // it downloads from it at any moment.
        {"RPC_GET_DATABASE_ENTRY_DATE_RANGE", controller(c + r3302 + 1000),
         [](auto &r) {
             EXPECT_NEAR(r.GetDateTime().Value, Now().Value + 1, 1.0 / 24);
             EXPECT_EQ(r.GetDateTime().Value, 0.0);
         }},
        {"RPC_GETFIRSTIMPEDANCEMEASSUREMENT", controllerString(c, 1), noDate},
        {"RPC_GETLASTIMPEDANCEMEASSUREMENT", controllerString(c, 1), noDate},
        {"RPC_GETFIRSTVOLTAGEMEASSUREMENT", controllerString(c, 1), noDate},
        {"RPC_GETLASTVOLTAGEMEASSUREMENT", controllerString(c, 1), noDate},
        {"RPC_GETLASTEVENTTIMESTAMP",
         [](auto &w) {
             w.AddInteger(TFixture::FInput);
             w.AddParam(HeaderModeDischarge);
         },
         [](auto &r) { EXPECT_EQ(r.GetDateTime().Value, TFixture::HeaderStart); }},
        {"RPC_GETDEVICEINPUTHEADERID",
         [](auto &w) {
             w.AddInteger(TFixture::FInput);
             w.AddDateTime(TDateTime(TFixture::HeaderStart));
             w.AddParam(HeaderModeDischarge);
         },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), TFixture::FHeader); }},
        {"RPC_GETDEVICEINPUTSDATESPECIFICSUMMARYS",
         [](auto &w) {
             w.AddDateTime(TDateTime(TFixture::SummaryTime));
             w.AddIntegers(ListOf({TFixture::FInput}));
         },
         [](auto &r) {
             TDeviceInputSummarys summaries;
             r.GetItems(summaries);
             ASSERT_EQ(summaries.Count(), 1);
             EXPECT_EQ((*summaries.Records().begin())->GetInputTime().Value, TFixture::SummaryTime);
         }},
        {"RPC_GET_MEMORYDOWNLOAD_DISCHARGE_DATE",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(0);
         },
         [](auto &r) { r.GetDateTime(); }},
        {"RPC_CHECK_MONITOR_HAS_DISCHARGES", controller(r3302), [](auto &r) { r.GetBoolean(); }},
        {"RPC_DELETESITEMEMORIES", controller(c), [](auto &r) { r.GetBoolean(); }},
        {"RPC_FORCESITEMEMORYCHECK",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddIntegers(ListOf({0, 1}));
             w.AddBoolean(false);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_FORCEALLSITESMEMORYCHECK", {}, nullptr},
        {"RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", [](auto &w) { w.AddBoolean(true); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
    };
    run(cases);
}

namespace {

TEST_F(R3300MeasurementCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    R3300MeasurementCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        EXPECT_EQ(CallsOf(cases), NamesOf(R3300MeasurementOperations()));
        RunCallCases(*FClient, cases, [&](const TCallCase &) { ExpectInStep(); });
    });
}

// The header search's window reaches 30 seconds back from the time asked
// for and up to, not including, 30 seconds after it; another mode is not
// matched.
TEST_F(R3300MeasurementCalls, HeaderIdIsFoundWithinThirtySecondsOnly)
{
    const struct {
        double OffsetSeconds;
        const char *Mode;
        int Expected;
    } cases[] = {
        {-30, HeaderModeDischarge, FHeader}, {29, HeaderModeDischarge, FHeader}, {31, HeaderModeDischarge, 0},
        {-31, HeaderModeDischarge, 0},       {0, HeaderModeCharge, 0},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << each.OffsetSeconds << " s, mode " << each.Mode);
        int key = -1;
        FClient->Call(
            "RPC_GETDEVICEINPUTHEADERID",
            [&](auto &w) {
                w.AddInteger(FInput);
                // The header's start seen from the time asked for.
                w.AddDateTime(TDateTime(HeaderStart) - each.OffsetSeconds * OneSecond);
                w.AddParam(each.Mode);
            },
            [&](auto &r) { key = r.GetInteger(); });
        EXPECT_EQ(key, each.Expected);
    }
}

// The postponement replies True whatever the setting stood at, and a
// parameter of the wrong type is the reader's error.
TEST_F(R3300MeasurementCalls, PostponingTwiceRepliesTrueAndAWrongTypeIsRefused)
{
    for (const bool ignored : {true, false})
        FClient->Call("RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", [&](auto &w) { w.AddBoolean(ignored); },
                      [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_NE(ErrorReply([&] {
                  FClient->Call("RPC_DELETESITEMEMORIES", [](auto &w) { w.AddParam("North"); },
                                [](auto &r) { r.GetBoolean(); });
              }).value_or(""),
              "");
    ExpectInStep();
}

// Two requests for the same downloads while the action queue is busy are
// both answered True and leave one action, which then runs.
TEST_F(R3300MeasurementCalls, TwoEqualMemoryChecksQueueOneAction)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    const int c = World().R3300();
    const std::string ran = "Name=ACTION_START_DOWNLOADS,";
    const std::string version = "Name=ACTION_GET_MONITOR_FIRMWARE_VERSION,";
    const int versionsBefore = Occurrences(World().Daemon().Log(), version);

    // The firmware-version action holds the queue while its read waits.
    simulator.ClearRequests();
    simulator.Script({.Function = 4,
                      .Slave = TR3300HandlerWorld::R3300Slave,
                      .Count = -1,
                      .DelayMs = 1200,
                      .Address = R3300_INPUT_VERSION_INFO});
    FClient->Call("RPC_SITECONNSTATS_UPDATEVERSION", [&](auto &w) { w.AddInteger(c); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    ASSERT_TRUE(WaitFor([&] { return std::ranges::any_of(simulator.Requests(), ReadsVersionInfo); }));
    // Whatever was queued before has run by now.
    const int ranBefore = Occurrences(World().Daemon().Log(), ran);
    for (int twice = 0; twice < 2; ++twice)
        FClient->Call(
            "RPC_FORCESITEMEMORYCHECK",
            [&](auto &w) {
                w.AddInteger(c);
                w.AddInteger(3);
                w.AddIntegers(ListOf({0, 1, 2}));
                w.AddBoolean(false);
            },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    ASSERT_EQ(Occurrences(World().Daemon().Log(), ran), ranBefore) << "the queue was not held";
    simulator.ClearScripts();

    ASSERT_TRUE(WaitFor([&] { return Occurrences(World().Daemon().Log(), ran) > ranBefore; }));
    // A later action runs after any request still waiting.
    FClient->Call("RPC_SITECONNSTATS_UPDATEVERSION", [&](auto &w) { w.AddInteger(c); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    ASSERT_TRUE(WaitFor([&] { return Occurrences(World().Daemon().Log(), version) == versionsBefore + 2; }));
    EXPECT_EQ(Occurrences(World().Daemon().Log(), ran), ranBefore + 1);
}

// Deleting a controller's memories tries every deletion; one the controller
// refuses is the False reply, not an error. The simulated charge memory is
// not complete, so its deletion is refused, while the long-term memory's
// is written.
TEST_F(R3300MeasurementCalls, DeletingMemoriesWritesToTheControllerAndAnswersARefusalFalse)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    constexpr int slave = TR3300HandlerWorld::R3300Slave;
    const auto remove = [&] {
        bool deleted = false;
        FClient->Call("RPC_DELETESITEMEMORIES", [](auto &w) { w.AddInteger(World().R3300()); },
                      [&](auto &r) { deleted = r.GetBoolean(); });
        return deleted;
    };

    simulator.ClearRequests();
    EXPECT_FALSE(remove());
    EXPECT_GE(Writes(), 1) << "the long-term memory's deletion was not written";

    // A controller that refuses every request.
    simulator.Script({.Slave = slave, .Count = -1, .ExceptionCode = 4});
    EXPECT_FALSE(remove());
    simulator.ClearScripts();
    ExpectInStep();
}

// Who may ask for downloads and delete memories: a refused call is the
// refusal and changes nothing, at the controller neither.
TEST_F(R3300MeasurementCalls, DownloadRequestsAndDeletionsPassByTheCallersRights)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    const struct {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
        // Whether the seeded Guest and User levels hold the rights asked for.
        bool Guest, User;
    } rows[] = {
        // Deleting after the download asks for the delete right as well,
        // which the Guest lacks.
        {"RPC_FORCESITEMEMORYCHECK",
         [](auto &w) {
             w.AddInteger(987654);
             w.AddInteger(1);
             w.AddIntegers(ListOf({0}));
             w.AddBoolean(true);
         },
         false, true},
        {"RPC_DELETESITEMEMORIES", [](auto &w) { w.AddInteger(World().R3300()); }, false, false},
    };
    const struct {
        const TDaemonUser &User;
        const char *Level;
    } callers[] = {{World().Guest(), "Guest"}, {World().User(), "User"}, {World().Admin(), "Admin"}};
    for (const auto &caller : callers) {
        const auto client = World().LogIn(caller.User);
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(caller.Level) + " " + row.Call);
            const std::string level = caller.Level;
            const bool passes = level == "Admin" || (level == "User" && row.User) || (level == "Guest" && row.Guest);
            simulator.ClearRequests();
            std::string error;
            try {
                client->Call(row.Call, row.Request, [](auto &r) { r.GetBoolean(); });
            } catch (const ERPCServerException &e) {
                error = e.what();
            }
            if (passes) {
                EXPECT_EQ(error.find("Access denied"), std::string::npos) << error;
            } else {
                EXPECT_EQ(error, std::string("Access denied: ") + row.Call);
                EXPECT_EQ(Writes(), 0) << "the refused call reached the controller";
            }
        }
    }
    ExpectInStep();
}

// With an hour's start delay the memory-download schedule counts down and
// tells the clients every 15 s; an administrator's client that postpones the
// downloads ends the delay, so the next notice says 0 seconds are left.
class R3300DownloadPostponement : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_DELAY", "60"}}, {});
    }
};

TEST_F(R3300DownloadPostponement, TheScheduleCountsDownNoFurther)
{
    const TPushedNotifications pushed(World().LogIn(World().User(), true));
    const auto countdowns = [&] {
        std::vector<std::string> seconds;
        for (const auto &[name, data] : pushed.Received())
            if (name == "MLEVENT_DOWNLOAD_COUNTDOWN")
                seconds.push_back(data);
        return seconds;
    };
    World().LogIn(World().Admin())->Call("RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS",
                                         [](auto &w) { w.AddBoolean(true); },
                                         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    ASSERT_TRUE(WaitFor([&] { return !countdowns().empty() && countdowns().back() == "0"; }, 20s))
        << "countdowns seen: " << testing::PrintToString(countdowns());
}

} // namespace
