#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCVirtualSiteOperations.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/uAltOODB.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using ::testing::HasSubstr;

namespace {

constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int NoLowest = 1281;
constexpr int Slave = TR3300HandlerWorld::R3300Slave;
// A controller id nothing is stored under: jobs for it are queued and run
// without reaching a controller.
constexpr int NoController = 987654;

// A configured string as the client's configuration tools send it.
std::unique_ptr<TR3300MBString> NewString(int number, int firstMB, int lastMB)
{
    auto string = TR3300MBString::Create();
    string->SetNumber(number);
    string->SetMBFirst(firstMB);
    string->SetMBLast(lastMB);
    string->SetCellType(1);
    string->EndUpdate();
    return string;
}

// Adds the configured strings as one record list.
void AddStrings(TCvParamWIndyCompression &w, std::initializer_list<std::array<int, 3>> strings)
{
    TR3300MBStringList list;
    for (const auto &[number, first, last] : strings)
        list.InsertItem(NewString(number, first, last));
    w.AddItems(list);
}

// Device type code to the number of inputs, as a count list has them.
std::map<int, int> Counts(const TIntegerValuePairs &pairs)
{
    std::map<int, int> counts;
    for (const TIntegerValuePair *pair : pairs.Records())
        counts[pair->GetIntegerValuePairID()] += pair->GetValue();
    return counts;
}

// The version-information reads the R3300 simulator has seen since its
// requests were last cleared.
int VersionReads(TR3300Simulator &simulator)
{
    int count = 0;
    for (const TR3300Request &request : simulator.Requests())
        count += request.Slave == Slave && ReadsVersionInfo(request);
    return count;
}

// The handler's world with the R3300's strings 1 and 2 stored: string 1
// with its voltage input and monoblocks 3 and 5, string 2 with its voltage
// input only. The simulated R3300 has string 1 configured with monoblocks 1
// to 4, and reports versions of its own.
class VirtualSiteConfigCalls : public R3300HandlerCalls {
    friend void ::VirtualSiteConfigCallStore(TR3300HandlerWorld &world, int r3300Id, int slave);
    friend void ::VirtualSiteConfigCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"LOG", "LogActionQueue", "TRUE"}}, [](TR3300HandlerWorld &world) {
            VirtualSiteConfigCallStore(world, world.R3300(), Slave);
        });
    }

    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    // An answered call that shows the connection in step.
    static void ExpectInStep(TCvClientConnection &client)
    {
        std::vector<int> range;
        client.Call(
            "GETMONOBLOCKRANGEFORSTRING",
            [](auto &w) {
                w.AddInteger(World().R3300());
                w.AddInteger(1);
            },
            [&](auto &r) {
                range.push_back(r.GetInteger());
                range.push_back(r.GetInteger());
            });
        EXPECT_EQ(range, (std::vector<int>{3, 5}));
    }
    void ExpectInStep() { ExpectInStep(*FClient); }

    static std::unique_ptr<TCvR3300> R3300(TCvClientConnection &client)
    {
        std::unique_ptr<TCvR3300> r3300;
        client.Call("RPC_GETR3300", [](auto &w) { w.AddInteger(World().R3300()); },
                    [&](auto &r) { r3300 = RecordAs<TCvR3300>(r.GetItem()); });
        return r3300;
    }

    static std::vector<int> InputKeys(TCvClientConnection &client)
    {
        TIntegerList keys;
        client.Call("GETDEVICEINPUTIDSFORR3300", [](auto &w) { w.AddInteger(World().R3300()); },
                    [&](auto &r) { r.GetIntegers(keys); });
        return Values(keys);
    }

    // The R3300's stored inputs of one string and type, as MBNum values.
    static std::vector<int> Monoblocks(TCvClientConnection &client, int stringNumber, int deviceType)
    {
        TDeviceInputs inputs;
        client.Call(
            "GETDEVICEINPUTSFORMBSTRING",
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddInteger(stringNumber);
                w.AddInteger(deviceType);
            },
            [&](auto &r) { r.GetItems(inputs); });
        std::vector<int> monoblocks;
        for (const TDeviceInput *input : inputs.Records())
            monoblocks.push_back(input->GetMBNum());
        std::ranges::sort(monoblocks);
        return monoblocks;
    }

    // Runs of the action the queue thread has logged.
    static int Runs(const std::string &identifier)
    {
        return Occurrences(World().Daemon().Log(), "Name=" + identifier + ",");
    }

    // Queues the firmware-version action behind whatever waits and waits
    // for its run to be logged (a few seconds late): once it has run, every
    // action queued before it has. `pending` counts runs of the same action
    // asked for earlier and not logged yet.
    static void DrainQueue(TCvClientConnection &client, int pending = 0)
    {
        const std::string action = "ACTION_GET_MONITOR_FIRMWARE_VERSION";
        const int target = Runs(action) + pending + 1;
        client.Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(World().R3300()); },
                    [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ASSERT_TRUE(WaitFor([&] { return Runs(action) >= target; }));
    }

    // Runs the requests while the action queue is held by a firmware-version
    // read the simulator delays, so nothing they queue runs before they
    // return; then lets the queue go on and waits until it is empty.
    void WhileQueueHeld(const std::function<void()> &requests)
    {
        TR3300Simulator &simulator = World().R3300Simulator();
        simulator.ClearRequests();
        simulator.Script({.Function = 4,
                          .Slave = Slave,
                          .Count = -1,
                          .DelayMs = 1200,
                          .Address = R3300_INPUT_VERSION_INFO});
        const int versionRuns = Runs("ACTION_GET_MONITOR_FIRMWARE_VERSION");
        FClient->Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(World().R3300()); },
                      [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ASSERT_TRUE(WaitFor([&] { return VersionReads(simulator) > 0; }));
        requests();
        EXPECT_EQ(Runs("ACTION_GET_MONITOR_FIRMWARE_VERSION"), versionRuns) << "the queue was not held";
        simulator.ClearScripts();
        DrainQueue(*FClient, versionRuns + 1 - Runs("ACTION_GET_MONITOR_FIRMWARE_VERSION"));
    }

    // The controller the inputs belong to.
    static inline int FController = 0;
    static inline int FBlock3 = 0;
    static inline int FBlock5 = 0;
    static inline int FString1 = 0;
    static inline int FString2 = 0;
    std::unique_ptr<TCvClientConnection> FClient;

private:
    static int StoreInput(int r3300Id, int stringNumber, int monoblock, int deviceType)
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(monoblock);
        input.SetDeviceLevel(monoblock == 0 ? 2 : 3);
        input.SetDeviceType(std::to_string(deviceType));
        input.SetConnectionString(monoblock == 0 ? EncodeConnString(stringNumber)
                                                 : EncodeMBConnString(stringNumber, monoblock));
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    static void StoreInputs(int c)
    {
        FController = c;
        FString1 = StoreInput(c, 1, 0, StringVoltage);
        FBlock3 = StoreInput(c, 1, 3, BlockVoltage);
        FBlock5 = StoreInput(c, 1, 5, BlockVoltage);
        FString2 = StoreInput(c, 2, 0, StringVoltage);
    }
};

} // namespace

void VirtualSiteConfigCallStore(TR3300HandlerWorld &world, int r3300Id, int slave)
{
    VirtualSiteConfigCalls::StoreInputs(r3300Id);
    world.R3300Simulator().SetVersionInfo(slave, "3.0.0", "5.4.2");
    world.R3300Simulator().SetStringConfig(slave, 1, 1, 4);
}

void VirtualSiteConfigCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = VirtualSiteConfigCalls;
    const int c = TFixture::FController;
    const auto isTrue = [](auto &r) { EXPECT_TRUE(r.GetBoolean()); };
    const auto controller = [](int id) { return [id](TCvParamWIndyCompression &w) { w.AddInteger(id); }; };
    const auto twoIntegers = [](int a, int b) {
        return [a, b](TCvParamWIndyCompression &w) {
            w.AddInteger(a);
            w.AddInteger(b);
        };
    };
    const auto inputs = [](std::vector<int> expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TDeviceInputs list;
            r.GetItems(list);
            std::vector<int> keys;
            for (const TDeviceInput *input : list.Records())
                keys.push_back(input->GetPrimaryKey());
            std::ranges::sort(keys);
            EXPECT_EQ(keys, expected);
        };
    };

    const TCallCases cases = {
        {"RPC_SET_CONFIG_UPDATING",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddBoolean(false);
         },
         isTrue},
        {"RPC_ADD_UPDATE_LIMITS_JOB", controller(NoController), isTrue},
        {"RPC_ADD_DISABLE_NOTIFICATIONS_JOB", controller(NoController), isTrue},
        {"RPC_UPDATE_R3300_VERSION_INFO", controller(c), isTrue},
        {"RPC_CREATE_DEVICEINPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             AddStrings(w, {});
         },
         isTrue},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddItem(NewString(12, 1, 1).get());
         },
         isTrue},
        {"RPC_SYNC_VELTO_TO_MONITOR",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddBoolean(false);
         },
         [](auto &r) {
             TIntegerValuePairs stored, merged;
             r.GetItems(stored);
             r.GetItems(merged);
             EXPECT_GT(stored.Count(), 0);
             EXPECT_GT(merged.Count(), 0);
         }},
        {"GETDEVICEINPUTBYID", controller(TFixture::FBlock3),
         [](auto &r) {
             const auto input = RecordAs<TDeviceInput>(r.GetItem());
             EXPECT_EQ(input->GetPrimaryKey(), TFixture::FBlock3);
             EXPECT_EQ(input->GetMBNum(), 3);
         }},
        {"GETDEVICEINPUTBYID", controller(NoController), [](auto &r) { EXPECT_EQ(r.GetItem(), nullptr); }},
        {"GETDEVICEINPUTSBYID",
         [](auto &w) { w.AddIntegers(ListOf({TFixture::FBlock5, NoController, TFixture::FBlock3})); },
         inputs({TFixture::FBlock3, TFixture::FBlock5})},
        {"GETDEVICEINPUTIDSFORR3300", controller(c),
         [](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             const std::vector<int> numbers = Values(keys);
             for (const int key : {TFixture::FString1, TFixture::FBlock3, TFixture::FBlock5, TFixture::FString2})
                 EXPECT_THAT(numbers, ::testing::Contains(key));
         }},
        {"GETDEVICEINPUTSFORMBSTRING",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(BlockVoltage);
         },
         inputs({TFixture::FBlock3, TFixture::FBlock5})},
        {"RPC_GETDEVICEINPUTSFORR3300BYTYPE", twoIntegers(context.World.R3302(), StringVoltage), inputs({})},
        {"GETMONOBLOCKRANGEFORSTRING", twoIntegers(c, 1),
         [](auto &r) {
             EXPECT_EQ(r.GetInteger(), 3);
             EXPECT_EQ(r.GetInteger(), 5);
         }},
    };
    run(cases);
}

namespace {

TEST_F(VirtualSiteConfigCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    VirtualSiteConfigCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        EXPECT_EQ(CallsOf(cases), NamesOf(VirtualSiteConfigOperations()));
        // Every call of the family takes a request and gives a reply.
        for (const TCallCase &each : cases)
            EXPECT_TRUE(each.Request && each.Reply) << each.Call;
        RunCallCases(*FClient, cases, [&](const TCallCase &) { ExpectInStep(); });
    });
}

// The range of the string's monoblock-voltage inputs only: a string with
// its voltage input alone, and one with nothing stored, answer 1281 and 0.
TEST_F(VirtualSiteConfigCalls, MonoblockRangeCountsMonoblockVoltageInputsOnly)
{
    const struct {
        int String;
        int Lowest, Highest;
    } cases[] = {{1, 3, 5}, {2, NoLowest, 0}, {15, NoLowest, 0}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.String);
        FClient->Call(
            "GETMONOBLOCKRANGEFORSTRING",
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddInteger(each.String);
            },
            [&](auto &r) {
                EXPECT_EQ(r.GetInteger(), each.Lowest);
                EXPECT_EQ(r.GetInteger(), each.Highest);
            });
    }
}

// A parameter of another type than the call reads, or a record of another
// class, fails the call with the reader's error before any work: the flag
// and the inputs stay, and the connection goes on.
TEST_F(VirtualSiteConfigCalls, AWronglyTypedParameterGetsTheReadersErrorAndChangesNothing)
{
    const int c = World().R3300();
    const std::unique_ptr<TCvR3300> r3300 = R3300(*FClient);
    const std::string wrongType = "Invalid param type to read";
    const std::string wrongClass = "Invalid class typecast";
    const struct {
        const char *Call;
        TRequest Request;
        const std::string &Error;
    } calls[] = {
        {"RPC_SET_CONFIG_UPDATING",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddParam("TRUE");
         },
         wrongType},
        {"RPC_ADD_UPDATE_LIMITS_JOB", [](auto &w) { w.AddBoolean(true); }, wrongType},
        {"RPC_CREATE_DEVICEINPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddItem(NewString(13, 1, 2).get());
         },
         wrongType},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             AddStrings(w, {{13, 1, 2}});
         },
         wrongType},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddItem(r3300.get());
         },
         wrongClass},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddItem(nullptr);
         },
         wrongClass},
        {"RPC_SYNC_VELTO_TO_MONITOR",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
         },
         wrongType},
        {"GETDEVICEINPUTSBYID", [](auto &w) { w.AddInteger(FBlock3); }, wrongType},
        {"GETMONOBLOCKRANGEFORSTRING",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddParam("1");
         },
         wrongType},
    };
    FClient->Call(
        "RPC_SET_CONFIG_UPDATING",
        [&](auto &w) {
            w.AddInteger(c);
            w.AddBoolean(false);
        },
        [](auto &r) { r.GetBoolean(); });
    const std::vector<int> keys = InputKeys(*FClient);
    for (const auto &call : calls) {
        SCOPED_TRACE(call.Call);
        const std::optional<std::string> error = ErrorReply(*FClient, call.Call, call.Request);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, HasSubstr(call.Error));
        ExpectInStep();
    }
    EXPECT_FALSE(R3300(*FClient)->GetConfigUpdating());
    EXPECT_EQ(InputKeys(*FClient), keys);
    EXPECT_TRUE(Monoblocks(*FClient, 13, BlockVoltage).empty());
}

// With the setting on, the versions are read from the controller and the
// changed ones stored.
TEST_F(VirtualSiteConfigCalls, VersionInfoIsReadFromTheControllerWhenTheSettingIsOn)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    simulator.SetVersionInfo(Slave, "3.1.0", "5.6.1");
    simulator.ClearRequests();
    FClient->Call("RPC_UPDATE_R3300_VERSION_INFO", [](auto &w) { w.AddInteger(World().R3300()); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_GE(VersionReads(simulator), 1);
    const std::unique_ptr<TCvR3300> r3300 = R3300(*FClient);
    EXPECT_EQ(r3300->GetSoftwareVersion(), "v5.6.1");
    EXPECT_EQ(r3300->GetHardwareVersion(), "v3.1.0");
}

// Two requests to switch the controller's notifications off before the
// first has run leave one action.
TEST_F(VirtualSiteConfigCalls, TwoDisableNotificationJobsQueueOneAction)
{
    const std::string action = "ACTION_DISABLE_MONITOR_NOTIFICATION";
    const int before = Runs(action);
    WhileQueueHeld([&] {
        for (int twice = 0; twice < 2; ++twice)
            FClient->Call("RPC_ADD_DISABLE_NOTIFICATIONS_JOB", [](auto &w) { w.AddInteger(World().R3300()); },
                          [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    });
    EXPECT_EQ(Runs(action), before + 1);
}

// The limits job and the controller handler's limits update differ in
// their flag text ("0" and "-1"), so both wait, and both run; each of them
// asked for twice still queues once.
TEST_F(VirtualSiteConfigCalls, LimitsJobAndForcedLimitsUpdateQueueTwoActions)
{
    const std::string action = "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE";
    const int before = Runs(action);
    WhileQueueHeld([&] {
        for (const char *call :
             {"RPC_ADD_UPDATE_LIMITS_JOB", "RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", "RPC_ADD_UPDATE_LIMITS_JOB"})
            FClient->Call(call, [](auto &w) { w.AddInteger(World().R3300()); },
                          [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    });
    EXPECT_EQ(Runs(action), before + 2);
}

// Without saving, the merge is counted and nothing is stored: the stored
// inputs' counts come first, those the controller's string 1 (monoblocks 1
// to 4) calls for second.
TEST_F(VirtualSiteConfigCalls, SyncWithoutSavingChangesNothingAndRepliesBothCounts)
{
    const std::vector<int> keys = InputKeys(*FClient);
    std::map<int, int> expectedStored;
    for (const int type : {BlockVoltage, StringVoltage}) {
        TDeviceInputs inputs;
        FClient->Call(
            "RPC_GETDEVICEINPUTSFORR3300BYTYPE",
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddInteger(type);
            },
            [&](auto &r) { r.GetItems(inputs); });
        expectedStored[type] = inputs.Count();
    }
    ASSERT_EQ(static_cast<std::size_t>(expectedStored[BlockVoltage] + expectedStored[StringVoltage]),
              keys.size());

    std::map<int, int> stored, merged;
    FClient->Call(
        "RPC_SYNC_VELTO_TO_MONITOR",
        [](auto &w) {
            w.AddInteger(World().R3300());
            w.AddBoolean(false);
        },
        [&](auto &r) {
            TIntegerValuePairs first, second;
            r.GetItems(first);
            r.GetItems(second);
            stored = Counts(first);
            merged = Counts(second);
        });
    EXPECT_EQ(stored, expectedStored);
    EXPECT_EQ(merged, (std::map<int, int>{{BlockVoltage, 4}, {StringVoltage, 1}}));
    EXPECT_EQ(InputKeys(*FClient), keys);
    EXPECT_EQ(Monoblocks(*FClient, 1, BlockVoltage), (std::vector<int>{3, 5}));
}

// Both creating calls read the controller (its monoblock modules) and store
// the inputs of the strings sent; the list's call also clears the
// configuration-updating flag and enables status readings.
TEST_F(VirtualSiteConfigCalls, CreatedDeviceInputsAreStoredAndTheUpdatingFlagCleared)
{
    const int c = World().R3300();
    FClient->Call(
        "RPC_SET_CONFIG_UPDATING",
        [&](auto &w) {
            w.AddInteger(c);
            w.AddBoolean(true);
        },
        [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    ASSERT_TRUE(R3300(*FClient)->GetConfigUpdating());

    FClient->Call("RPC_CREATE_STRING_DEVICE_INPUTS",
                  [&](auto &w) {
                      w.AddInteger(c);
                      w.AddItem(NewString(4, 2, 3).get());
                  },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_EQ(Monoblocks(*FClient, 4, BlockVoltage), (std::vector<int>{2, 3}));
    EXPECT_EQ(Monoblocks(*FClient, 4, StringVoltage), (std::vector<int>{0}));
    EXPECT_TRUE(R3300(*FClient)->GetConfigUpdating()) << "one string's inputs leave the flag";

    FClient->Call("RPC_CREATE_DEVICEINPUTS",
                  [&](auto &w) {
                      w.AddInteger(c);
                      AddStrings(w, {{3, 1, 2}, {5, 1, 3}});
                  },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_EQ(Monoblocks(*FClient, 3, BlockVoltage), (std::vector<int>{1, 2}));
    EXPECT_EQ(Monoblocks(*FClient, 5, BlockVoltage), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Monoblocks(*FClient, 3, StringVoltage), (std::vector<int>{0}));
    const std::unique_ptr<TCvR3300> r3300 = R3300(*FClient);
    EXPECT_FALSE(r3300->GetConfigUpdating());
    EXPECT_TRUE(r3300->GetReadingStatusEnabled());
    FClient->Call(
        "GETMONOBLOCKRANGEFORSTRING",
        [&](auto &w) {
            w.AddInteger(c);
            w.AddInteger(5);
        },
        [](auto &r) {
            EXPECT_EQ(r.GetInteger(), 1);
            EXPECT_EQ(r.GetInteger(), 3);
        });
}

// Who may change a controller's configuration: a refused call is the
// refusal and changes nothing; the seeded User level may edit the
// configuration but not bring the inputs up to date with the controller;
// an Admin passes every call. Each caller works on strings and job data of
// its own; the jobs are counted once the queue has run them.
TEST_F(VirtualSiteConfigCalls, ConfigurationCallsPassByTheCallersRights)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    const int c = World().R3300();
    struct TCaller {
        const TDaemonUser &User;
        const char *Level;
        int String; // the first of two strings of its own
    };
    const TCaller callers[] = {{World().Guest(), "Guest", 6}, {World().User(), "User", 8},
                               {World().Admin(), "Admin", 10}};
    const auto job = [](auto &w, const TCaller &caller) { w.AddInteger(NoController + caller.String); };
    const auto blocks = [&](int stringNumber) {
        return std::to_string(Monoblocks(*FClient, stringNumber, BlockVoltage).size());
    };
    struct TRow {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &, const TCaller &)> Request;
        // What the call changes at once when it passes; nothing for a job,
        // which runs later.
        std::function<std::string(const TCaller &)> State;
        // The action the call queues.
        const char *Action;
        bool Guest, User;
    };
    const TRow rows[] = {
        {"RPC_SET_CONFIG_UPDATING",
         [&](auto &w, const TCaller &) {
             w.AddInteger(c);
             w.AddBoolean(true);
         },
         [&](const TCaller &) { return std::to_string(R3300(*FClient)->GetConfigUpdating()); }, nullptr, false,
         true},
        {"RPC_ADD_UPDATE_LIMITS_JOB", job, {}, "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE", false, true},
        {"RPC_ADD_DISABLE_NOTIFICATIONS_JOB", job, {}, "ACTION_DISABLE_MONITOR_NOTIFICATION", false, true},
        {"RPC_UPDATE_R3300_VERSION_INFO", [&](auto &w, const TCaller &) { w.AddInteger(c); },
         [&](const TCaller &) { return std::to_string(VersionReads(simulator)); }, nullptr, false, true},
        {"RPC_CREATE_DEVICEINPUTS",
         [&](auto &w, const TCaller &caller) {
             w.AddInteger(c);
             AddStrings(w, {{caller.String, 1, 1}});
         },
         [&](const TCaller &caller) { return blocks(caller.String); }, nullptr, false, true},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [&](auto &w, const TCaller &caller) {
             w.AddInteger(c);
             w.AddItem(NewString(caller.String + 1, 1, 1).get());
         },
         [&](const TCaller &caller) { return blocks(caller.String + 1); }, nullptr, false, true},
        {"RPC_SYNC_VELTO_TO_MONITOR",
         [&](auto &w, const TCaller &) {
             w.AddInteger(c);
             w.AddBoolean(false);
         },
         [&](const TCaller &) { return std::to_string(InputKeys(*FClient).size()); }, nullptr, false, false},
    };

    DrainQueue(*FClient);
    std::map<std::string, int> expectedRuns;
    for (const TRow &row : rows)
        if (row.Action)
            expectedRuns[row.Action] = Runs(row.Action);
    for (const TCaller &caller : callers) {
        const auto client = World().LogIn(caller.User);
        for (const TRow &row : rows) {
            SCOPED_TRACE(std::string(caller.Level) + " " + row.Call);
            const bool passes = PassesAt(caller.Level, row.Guest, row.User);
            simulator.ClearRequests();
            const std::string before = row.State ? row.State(caller) : "";
            const std::optional<std::string> error =
                ErrorReply(*client, row.Call, [&](auto &w) { row.Request(w, caller); });
            if (passes) {
                EXPECT_THAT(error.value_or(""), ::testing::Not(HasSubstr("Access denied")));
                if (row.Action)
                    ++expectedRuns[row.Action];
            } else {
                EXPECT_EQ(error, std::optional<std::string>(std::string("Access denied: ") + row.Call));
                if (row.State) {
                    EXPECT_EQ(row.State(caller), before) << "the refused call changed something";
                }
            }
            ExpectInStep(*client);
        }
        FClient->Call(
            "RPC_SET_CONFIG_UPDATING",
            [&](auto &w) {
                w.AddInteger(c);
                w.AddBoolean(false);
            },
            [](auto &r) { r.GetBoolean(); });
    }
    DrainQueue(*FClient);
    for (const auto &[action, runs] : expectedRuns)
        EXPECT_EQ(Runs(action), runs) << action;
}

// The handler's world with the version-information setting off.
class VirtualSiteVersionSettingOff : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"MONITOR", "DISABLE MONITOR NOTIFICATION", "FALSE"}}, {});
        World().R3300Simulator().SetVersionInfo(Slave, "3.1.0", "5.6.1");
    }
};

// The False reply tells the client that the controller was not contacted:
// nothing reaches it and the stored versions stay.
TEST_F(VirtualSiteVersionSettingOff, VersionInfoRepliesFalseWithoutControllerTraffic)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    const auto client = World().LogIn(World().Admin());
    simulator.ClearRequests();
    client->Call("RPC_UPDATE_R3300_VERSION_INFO", [](auto &w) { w.AddInteger(World().R3300()); },
                 [](auto &r) { EXPECT_FALSE(r.GetBoolean()); });
    EXPECT_EQ(simulator.Requests().size(), 0u);
    std::unique_ptr<TCvR3300> r3300;
    client->Call("RPC_GETR3300", [](auto &w) { w.AddInteger(World().R3300()); },
                 [&](auto &r) { r3300 = RecordAs<TCvR3300>(r.GetItem()); });
    EXPECT_NE(r3300->GetSoftwareVersion(), "v5.6.1");
}

} // namespace
