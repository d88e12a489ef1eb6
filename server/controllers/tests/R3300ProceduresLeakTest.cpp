/*
 * Runs a table of procedures against a simulated controller that stays silent, answers with an
 * exception or is not in the registry, and checks that the borrowed connection comes back. The
 * table pairs a call with the failures it is expected to swallow, and the parameterised test
 * compares that with what was raised. Holders() counts the claims left on the one connection that
 * Identify remembered, so Identify has to run first. A failure closes the connection, so the clock
 * is moved on and the connection reopened before the next row. A last test removes the controller
 * from the registry while a procedure is waiting for its reply.
 */
#include "server/controllers/tests/R3300ProceduresFixture.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/topology/uR3300MBString.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

// How the controller fails the first request of a procedure.
enum class TFailure { Silence, ExceptionReply, UnknownController };

// What a procedure does with a failure instead of raising it: it logs
// request errors, logs every error, or does nothing for a controller the
// pool has no enabled connection for.
enum class TSwallows { Nothing, RequestErrors, Everything, NoConnection };

// One row of the table: the name shown in a failure's trace, the failures the procedure keeps to
// itself, and the call. A new procedure needs only a new row. Swallows must match its real
// behaviour, as a wrong value fails the test even when the connection is returned.
struct TProcedure {
    const char *Name;
    TSwallows Swallows;
    // Takes the id as an argument because the unknown-controller run passes one that is not
    // registered. Results go to locals of the lambda and are dropped: the test looks only at
    // whether the call raised and what became of the connection.
    std::function<void(const TServerServices &services, int r3300Id)> Call;
    // Silence costs the link's whole read time-out (3 s at least), so it
    // fails one procedure of each way of borrowing: claims, a second
    // borrowing, logged failures, a result that keeps the connection.
    bool Silenced = false;
};

// Makes an input for the two procedures that take their controller and string from a device input
// instead of plain numbers. The caller owns it. Where it is dereferenced straight in a call, the
// temporary lives until that call has returned.
std::unique_ptr<TDeviceInput> StringInput(int r3300Id)
{
    std::unique_ptr<TDeviceInput> input = TDeviceInputStringVoltage::Create();
    input->SetR3300ID(r3300Id);
    input->SetConnectionString("Index=1");
    input->EndUpdate();
    return input;
}

// The list holds string 1 alone, the string whose configuration SetUp stores, so procedures that
// loop over a list have one string to ask about.
TIntegerList Strings()
{
    TIntegerList strings;
    strings.Add(1);
    return strings;
}

// Every procedure that borrows the pooled connection, each sending a request
// on the controller the firmware of the fixture describes.
const TProcedure Procedures[] = {
    {"GetVersionInfo", TSwallows::Nothing,
     [](auto &services, int id) {
         std::vector<std::string> lines;
         TR3300Procedures::GetVersionInfo(services, id, lines);
     }},
    {"BbusVersion", TSwallows::Nothing, [](auto &services, int id) { TR3300Procedures::BbusVersion(services, id); }},
    {"HasImpedanceMeasurements", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::HasImpedanceMeasurements(services, id); }},
    {"GetMaintenanceFlag", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::GetMaintenanceFlag(services, id); },
     true},
    {"GetSitename", TSwallows::Nothing,
     [](auto &services, int id) {
         std::string name;
         TR3300Procedures::GetSitename(services, id, name);
     }},
    {"UpdateSitename", TSwallows::Everything,
     [](auto &services, int id) { TR3300Procedures::UpdateSitename(services, id, "North"); }},
    {"SaveR3300Cfg", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::SaveR3300Cfg(services, id); }, true},
    {"CheckAllStringsAreFloat", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::CheckAllStringsAreFloat(services, id); }},
    {"GetConfiguredStrings", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300MBStringList strings;
         TR3300Procedures::GetConfiguredStrings(services, id, strings);
     }},
    {"GetTime", TSwallows::Nothing, [](auto &services, int id) { TR3300Procedures::GetTime(services, id); }},
    {"SetTime", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::SetTime(services, id, TDateTime{45000}); }},
    {"GetNofiticationConfig", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::GetNofiticationConfig(services, id); }},
    {"SetNofiticationConfig", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300Procedures::SetNofiticationConfig(services, id, {true, false});
     }},
    {"GetStringVoltageLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300StrVLimit limits;
         TR3300Procedures::GetStringVoltageLimits(services, id, 1, limits);
     }},
    {"GetStringCurrentLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300StrILimit limits;
         TR3300Procedures::GetStringCurrentLimits(services, id, 1, limits);
     }},
    {"GetStringTempLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300InputLimit limits;
         TR3300Procedures::GetStringTempLimits(services, id, 1, limits);
     }},
    {"GetSiteLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TStringLimits limits;
         TR3300Procedures::GetSiteLimits(services, id, Strings(), limits);
     }},
    {"GetMBLimitsTable", TSwallows::Nothing,
     [](auto &services, int id) {
         TMBLimitsTable table;
         TR3300Procedures::GetMBLimitsTable(services, id, table);
     }},
    {"GetMonoblockLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TR3300InputLimit limit;
         // The table can stay empty: it is looked up with an index read from the controller, and
         // here that read is the request that fails.
         TR3300Procedures::GetMonoblockLimits(services, id, 1, 2, TMBLimitsTable{}, limit);
     }},
    {"GetMBConfigurationEx", TSwallows::Nothing,
     [](auto &services, int id) {
         TMBConfig config;
         TR3300Procedures::GetMBConfigurationEx(services, id, 1, config);
     }},
    {"GetImpedanceTableLimits", TSwallows::Nothing,
     [](auto &services, int id) {
         TIntegerItems items;
         TR3300Procedures::GetImpedanceTableLimits(services, id, items);
     }},
    {"GetStringModeEnum", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::GetStringModeEnum(services, id, 1); }},
    {"GetStringMode", TSwallows::Nothing,
     [](auto &services, int id) {
         std::string text;
         TR3300Procedures::GetStringMode(services, id, 1, text);
     }},
    {"GetStringRTData", TSwallows::Nothing,
     [](auto &services, int id) {
         TStringRTDatas records;
         TR3300Procedures::GetStringRTData(services, id, Strings(), records);
     }},
    {"GetStringRTDataWithoutStates", TSwallows::Nothing,
     [](auto &services, int id) {
         TStringRTDatas records;
         TR3300Procedures::GetStringRTDataWithoutStates(services, id, Strings(), records);
     }},
    {"GetStringRTData of one record", TSwallows::Nothing,
     [](auto &services, int id) {
         // The record itself says which string to read, so its number must be set before the call.
         const std::unique_ptr<TStringRTData> record = TStringRTData::Create();
         record->SetStringNum(1);
         record->EndUpdate();
         TR3300Procedures::GetStringRTData(services, id, *record);
     }},
    {"GetRealTimeDataPointsForStrings", TSwallows::Nothing,
     [](auto &services, int id) {
         TDeviceInputs inputs;
         TDataPoints points;
         TR3300Procedures::GetRealTimeDataPointsForStrings(services, id, Strings(), inputs, points);
     }},
    {"GetMBRTData", TSwallows::Nothing,
     [](auto &services, int id) {
         TMonoblockRTDatas records;
         TR3300Procedures::GetMBRTData(services, id, 1, records);
     }},
    {"GetMBRealTimeRegister", TSwallows::Nothing,
     [](auto &services, int id) {
         std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> registers{};
         TR3300Procedures::GetMBRealTimeRegister(services, id, 1, 0, Strings(), registers, false);
     }},
    {"GetDetectedModules", TSwallows::RequestErrors,
     [](auto &services, int id) { TR3300Procedures::GetDetectedModules(services, id, 247, 1, 1, 4); }, true},
    {"GetModuleMappingInfoes", TSwallows::RequestErrors,
     [](auto &services, int id) {
         TModuleMappingInfoes infoes;
         TR3300Procedures::GetModuleMappingInfoes(services, id, 247, 1, 1, 4, infoes);
     }},
    {"GetAlarmStatusIds", TSwallows::Nothing,
     [](auto &services, int id) {
         TIntegerList list;
         TR3300Procedures::GetAlarmStatusIds(services, id, list);
     },
     true},
    {"GetAlarmDetailsById", TSwallows::Nothing,
     [](auto &services, int id) {
         const std::unique_ptr<TMonitorAlarmDetail> detail = TMonitorAlarmDetail::Create();
         detail->EndUpdate();
         TR3300Procedures::GetAlarmDetailsById(services, id, 3, *detail);
     }},
    {"ClearAlarmByIndex", TSwallows::NoConnection,
     [](auto &services, int id) { TR3300Procedures::ClearAlarmByIndex(services, id, 3); }, true},
    {"GetOnlineMonitors", TSwallows::Nothing,
     [](auto &services, int id) {
         TIntegerList list;
         TR3300Procedures::GetOnlineMonitors(services, id, list);
     }},
    {"GetInputs", TSwallows::Nothing,
     [](auto &services, int id) {
         TInputStates states;
         TR3300Procedures::GetInputs(services, id, states);
     }},
    {"GetInputConfiguration", TSwallows::Nothing,
     [](auto &services, int id) {
         TInputConfigurations configurations;
         TR3300Procedures::GetInputConfiguration(services, id, 2, configurations);
     }},
    {"ReadInputDescription", TSwallows::Nothing,
     [](auto &services, int id) {
         std::string text;
         TR3300Procedures::ReadInputDescription(services, id, 2, text);
     }},
    {"GetInternalMemoryInfo", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::GetInternalMemoryInfo(services, id, 1, MT_Recharge, 0); }},
    {"GetMemoryState", TSwallows::Nothing,
     [](auto &services, int id) {
         TMemoryInfo info;
         TR3300Procedures::GetMemoryState(services, id, 1, 0, 0, info);
     }},
    {"GetCapacityMemoryTrigIDs", TSwallows::Nothing,
     [](auto &services, int id) {
         TIntegerList list;
         TR3300Procedures::GetCapacityMemoryTrigIDs(services, id, 1, list, true);
     }},
    {"GetCapacityMemoryHeaders", TSwallows::Nothing,
     [](auto &services, int id) {
         TDeviceInputDataHeaders headers;
         TR3300Procedures::GetCapacityMemoryHeaders(services, *StringInput(id), headers);
     }},
    {"GetChargeMemoryHeader", TSwallows::Nothing,
     [](auto &services, int id) {
         TDeviceInputDataHeaders headers;
         TR3300Procedures::GetChargeMemoryHeader(services, *StringInput(id), headers);
     }},
    {"DeleteMemory", TSwallows::Everything,
     [](auto &services, int id) { TR3300Procedures::DeleteMemory(services, id, 2, 1, 0); },
     true},
    {"ForceImpedance of a monoblock", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::ForceImpedance(services, id, 1, 1); }},
    {"ForceImpedance of a string", TSwallows::Nothing,
     [](auto &services, int id) { TR3300Procedures::ForceImpedance(services, id, 1, 2); }},
    {"ReadImpedanceTime", TSwallows::Nothing,
     [](auto &services, int id) {
         TDateTime time;
         float temperature = 0;
         TR3300Procedures::ReadImpedanceTime(services, id, 1, time, temperature);
     }},
};

// The clock stands still, so that the pool reopens a connection that a
// failure closed as soon as the test moves it on.
class ProcedureFailures : public R3300ProceduresTest, public ::testing::WithParamInterface<TFailure> {
protected:
    // Prepares a controller on which the procedures can get as far as a request. It runs after the
    // constructors, so the clock member already exists when Identify asks for the pool.
    void SetUp() override
    {
        // Identify teaches the connection the versions first. Otherwise a procedure's first
        // request could be one for the versions, and the scripted failure would hit that instead.
        Identify(LaterHardware, CurrentSoftware);
        // A string with a transducer and a sensor, so that every limit
        // procedure gets as far as its requests.
        FSimulator.SetSelectedRegisters(247, 0x1100, 1, TR3300Simulator::TBank::Holding, 0x1101,
                                        {7, 1, 1, 1, 4, 0, 1300, 1400, 500, 1350, 0, 100, 11800, 0, 25, 0});
        // The two ones near the end of this block are the limit table indexes of monoblock 1, for
        // charge and discharge and for float. Both point at entry 1, a valid entry.
        FSimulator.SetSelectedRegisters(247, 0x1010, 1, TR3300Simulator::TBank::Holding, 0x1011,
                                        {0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
    }

    // Waits until the pool has the connection open again.
    void Reopened()
    {
        // The six seconds pass on the fake clock at once. The wait below then covers only the time
        // the pool needs to open the connection.
        FClock.Advance(6s);
        // The shared pointer is local, so it is given up on return and cannot keep the connection
        // alive when the test later expects it to be freed. The check that follows also shows that
        // the pool kept the same connection object through the failure.
        const std::shared_ptr<TCvModBConnection> connection = FConnection.lock();
        ASSERT_TRUE(connection);
        ASSERT_TRUE(WaitFor([&] { return connection->Active(); }));
    }

    // Starts at the present time and then moves only through Advance. As a member of the derived
    // fixture it is destroyed before the base destructor closes the pool.
    TFakeClock FClock{std::chrono::system_clock::now()};
    TLogCapture FLog;
};

// Takes the whole table through one kind of failure. The procedures share one connection in turn,
// so a claim left behind by one of them also shows in the rows after it and in the reclaim at the
// end.
TEST_P(ProcedureFailures, EveryBorrowedConnectionGoesBackAndThePoolCanReclaimIt)
{
    const TFailure failure = GetParam();
    // 4711 is an id that the fixture did not register. The other two failures need the real
    // controller, because the request has to reach the simulator.
    const int r3300Id = failure == TFailure::UnknownController ? 4711 : FR3300;
    for (const TProcedure &procedure : Procedures) {
        // Only the rows marked Silenced run here, as a silent controller costs a full read
        // time-out for each of them.
        if (failure == TFailure::Silence && !procedure.Silenced)
            continue;
        SCOPED_TRACE(procedure.Name);
        // Cleared before the call so that the frames looked at below belong to this procedure
        // alone.
        FSimulator.ClearRequests();
        // One scripted failure is enough because the test pool makes one try per request. With
        // more tries the second could succeed and the procedure would not fail at all.
        if (failure == TFailure::Silence)
            FSimulator.Script({.Silence = true});
        else if (failure == TFailure::ExceptionReply)
            FSimulator.Script({.ExceptionCode = 2});

        // Only the fact of raising is kept. The table does not say which exception to expect, so
        // one that does not derive from std::exception would escape and end the test.
        bool raised = false;
        try {
            procedure.Call(Services(), r3300Id);
        } catch (const std::exception &) {
            raised = true;
        }
        const bool unknown = failure == TFailure::UnknownController;
        // For example, GetDetectedModules swallows request errors: an exception reply must not
        // raise, but an unknown controller must. ClearAlarmByIndex is the reverse: it is quiet for
        // the unknown controller and raises on silence or an exception reply.
        const bool swallowed = procedure.Swallows == TSwallows::Everything ||
                               (procedure.Swallows == TSwallows::RequestErrors && !unknown) ||
                               (procedure.Swallows == TSwallows::NoConnection && unknown);
        // Checked both ways: a procedure that starts to hide a failure breaks the test just as one
        // that starts to raise it.
        EXPECT_EQ(raised, !swallowed);
        // Zero says two things: the connection object still exists, as Holders gives -1 once it is
        // gone, and nobody but the pool has a claim on it. It is read straight after the call, so
        // a claim handed back later would fail.
        EXPECT_EQ(Holders(), 0);
        if (unknown) {
            // An unknown controller must be noticed before anything is sent. As no request failed,
            // the connection is still open and the row can skip the reopening.
            EXPECT_EQ(Frames(), TFrames{});
            continue;
        }
        // The failed request was the procedure's first one.
        EXPECT_FALSE(Frames().empty());
        // Cleared before the reopening, so that a script not yet used up cannot spoil a request of
        // the next row.
        FSimulator.ClearScripts();
        // The next procedure needs an open connection again. An assertion that fails in Reopened
        // leaves only that helper; the loop goes on with the next row.
        Reopened();
    }

    // Idle for more than 10 s, nothing holds the connection: the pool frees it.
    FClock.Advance(11s);
    // Asked for directly, so the check does not depend on when the pool would look for idle
    // connections itself. Eleven seconds are just over its limit of ten.
    Pool().ReclaimConnections();
    // The weak pointer expires when the last owner lets go. That may happen a little after the
    // call, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return FConnection.expired(); }));
}

// Makes three tests, one per failure, named after it. Test names may hold only letters, digits and
// underscores, so plain words are returned.
INSTANTIATE_TEST_SUITE_P(Failures, ProcedureFailures,
                         ::testing::Values(TFailure::Silence, TFailure::ExceptionReply, TFailure::UnknownController),
                         [](const ::testing::TestParamInfo<TFailure> &info) {
                             // The default stands for UnknownController and gives the function a
                             // return value on every path. A new failure needs its own case here,
                             // or two tests would get the same name.
                             switch (info.param) {
                             case TFailure::Silence:
                                 return "Silence";
                             case TFailure::ExceptionReply:
                                 return "ExceptionReply";
                             default:
                                 return "UnknownController";
                             }
                         });

// The controller leaves the registry while a procedure holds its
// connection: the address it looks up next is refused, and the connection
// goes back all the same.
TEST_F(R3300ProceduresTest, AControllerLeavingTheRegistryMidwayFailsTheProcedureAfterBorrowing)
{
    // The plain fixture is used, without the fake clock, because this test depends on a real delay
    // of the reply.
    Identify(LaterHardware, CurrentSoftware);
    // Gives the controller a memory on channel 1 in the state MS_Triggered_Full, so the delete has
    // an information block to ask for.
    FSimulator.SetMemory(247, {.Type = MT_Recharge,
                               .Channel = 1,
                               .Info = {6 << 8 | 7, 5, 2 << 8 | 3, 125, 3, MS_Triggered_Full, 1, 0, 0, 0, 0, 0, 0}});
    // The memory's information block comes late.
    FSimulator.Script({.Function = 4, .DelayMs = 500});
    // Opened before the thread starts, so the line the procedure logs is caught.
    TLogCapture log;
    // Starts as true, so the false expected below can only be the result of the call.
    bool deleted = true;
    // The call blocks until the late reply arrives, so it needs its own thread while this one
    // removes the controller. The result is written there and read here only after the join, which
    // keeps the two accesses apart.
    std::thread deleting([&] { deleted = TR3300Procedures::DeleteMemory(Services(), FR3300, 0, 1, 0); });
    // Once the simulator has seen a function 4 request, the procedure has borrowed the connection
    // and is waiting. The 500 ms delay leaves the time to announce the deletion before it goes on.
    const bool asked = WaitFor([&] {
        for (const TR3300Request &request : FSimulator.Requests())
            if (request.Function == 4)
                return true;
        return false;
    });
    // Without the request the announcement would come at an unknown point of the procedure, so it
    // is left out.
    if (asked)
        Announce("IMLEVENT_R3300DELETED", FR3300);
    // The join comes before the assertion. A failed ASSERT returns at once, and destroying a
    // thread that was not joined ends the program.
    deleting.join();
    ASSERT_TRUE(asked);

    EXPECT_FALSE(deleted);
    // The failed address lookup came after the borrowing, so this shows that the claim is returned
    // on the way out of the error.
    EXPECT_EQ(Holders(), 0);
    EXPECT_EQ(TLogCapture::Containing("R3300 ID=" + std::to_string(FR3300) +
                                      ". Unable to retrieve ModbusAddress from TCvR3300Mgr.")
                  .size(),
              1u);
    // The frame texts hold the register address in hex. None may name 1A04, so the procedure
    // stopped before it reached that register.
    for (const std::string &frame : Frames())
        EXPECT_EQ(frame.find("1A04"), std::string::npos) << frame;
}

} // namespace
