/*
 * Checks the server calls for strings, inputs, limits, impedance and battery types end to end: a
 * logged-in client sends each request, and the reply is compared with records stored beforehand or
 * with what a simulated R3300 holds. One world is built for the whole suite, and its store hook
 * fills the database and the static record ids that the tests use as expected values. Each test
 * logs in with a client of its own but shares the stored data, the simulator and the daemon's log
 * with the others. The table of calls sits in a function with external linkage that takes a world,
 * a client and a runner, so it does not depend on the suite's own world. Many tests follow a call
 * with a plain count query, whose right answer shows that the connection is still in step.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uMBImpedance.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCR3300Operations.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/StoredDeviceInput.h"
#include "server/engine/uAltOODB.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
// The idle limit expected for a string that has no monoblock-voltage input, and for one whose
// inputs had no idle limit set.
constexpr double NotSet = -1000000;

// The typed records of a list, to index.
template <class TList>
auto Rows(const TList &list)
{
    // Dereferencing the iterator gives a reference to a pointer, so decay and remove_pointer are
    // both needed to reach the record type. The rows point into the list and are valid only while
    // it lives.
    std::vector<const std::remove_pointer_t<std::decay_t<decltype(*list.Records().begin())>> *> rows;
    for (const auto *record : list.Records())
        rows.push_back(record);
    return rows;
}

// Callers pass the result's raw pointer straight to AddItem. The temporary owner lives to the end
// of that full expression, so the record outlasts the call that writes it.
std::unique_ptr<TBatteryType> BatteryType(const std::string &manufacturer, const std::string &model)
{
    auto type = TBatteryType::Create();
    type->SetManufacturer(manufacturer);
    type->SetModel(model);
    type->EndUpdate();
    return type;
}

// The handler's world with the R3300's measurement inputs stored: strings
// 1, 2 and 10 (string 2's voltage input twice, so are its first monoblock's),
// ohmic inputs on string 1 only, none of monoblock voltage on string 10; a
// battery type its site record uses; and a controller of a model the server
// does not know. The R3300 reports firmware that measures ohmic values.
class R3300StringCalls : public ::testing::Test {
    // The two functions are in the global namespace while this class is in an unnamed one, hence
    // the leading colons; a friend named this way must already be declared by an included header.
    // They need the friendship to reach the protected constants, ids and store steps.
    friend void ::R3300StringCallStore(TR3300HandlerWorld &world);
    friend void ::R3300StringCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    // Device types given to the stored inputs. The same numbers go out as call parameters and come
    // back in the supported-type records, so both sides of a comparison use these names.
    static constexpr int BlockVoltage = 1;
    static constexpr int StringVoltage = 3;
    static constexpr int Ohmic = 5;
    // Levels stored with the inputs: string voltage inputs get the first, monoblock voltage and
    // ohmic inputs the second.
    static constexpr int StringLevel = 2;
    static constexpr int BlockLevel = 3;
    // 1.875 has an exact binary form, so the stored float widens to the very double that
    // EXPECT_DOUBLE_EQ compares with the reply.
    static constexpr float IdleLow11 = 1.875f;

    static void SetUpTestSuite()
    {
        // The log setting matters to TwoLimitUpdatesForOneControllerQueueOneAction, which counts
        // action lines in the daemon's log.
        FWorld = std::make_unique<TR3300HandlerWorld>(
            std::vector<TServerDaemon::TSetting>{{"LOG", "LogActionQueue", "TRUE"}},
            [](TR3300HandlerWorld &world) { Store(world); });
    }

    // Through the world's store hook, with the program stopped; the site
    // record of the R3300 apart, for worlds that want it without one.
    static void Store(TR3300HandlerWorld &world)
    {
        // Has to come before StoreSite, which reads the battery type id that StoreInputs assigns.
        // In the other order the site would refer to id 0.
        StoreWithoutSite(world);
        StoreSite(world);
    }
    static void StoreWithoutSite(TR3300HandlerWorld &world)
    {
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        simulator.SetBusProtocolII(Slave, true);
        StoreInputs(world);
    }
    // By now each test's client is gone with its fixture object, so no connection outlives the
    // world it talks to.
    static void TearDownTestSuite() { FWorld.reset(); }

    // A fresh login per test keeps one test's unread or failed replies away from the next. Stored
    // records are not reset, so what a test saves stays visible to later ones.
    void SetUp() override { FClient = FWorld->LogIn(FWorld->User()); }

    static TR3300HandlerWorld &World() { return *FWorld; }
    static int R3300() { return FWorld->R3300(); }

    // Besides giving a count, this is the probe for a connection in step: a leftover reply from an
    // earlier call would be read here in place of the number. The count starts at -1, which no
    // test expects, so a reply that is not read cannot pass for a result.
    int CountInputs(int deviceType)
    {
        int count = -1;
        FClient->Call(
            "RPC_COUNTS_MEASUREMENT_TYPE",
            [&](auto &w) {
                w.AddInteger(R3300());
                w.AddInteger(deviceType);
            },
            [&](auto &r) { count = r.GetInteger(); });
        return count;
    }

    // Keeps the order of the reply, so comparing two snapshots notices a changed order as well as
    // an added, removed or renamed type.
    std::vector<std::string> BatteryTypes()
    {
        TBatteryTypes types;
        FClient->Call("GETBATTYPES", {}, [&](auto &r) { r.GetItems(types); });
        std::vector<std::string> names;
        for (const TBatteryType *type : types.Records())
            names.push_back(type->GetManufacturer() + "/" + type->GetModel());
        return names;
    }

    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
    // These ids are written by StoreInputs and are shared by every world stored through this
    // class: the last one stored determines their values. Code that compares with them must run
    // against that world.
    static inline int FBlock11 = 0;
    static inline int FUsedBattery = 0;
    static inline int FUnknownModel = 0;
    std::unique_ptr<TCvClientConnection> FClient;

private:
    // Inputs are named after their place, for example S1M2 for string 1, monoblock 2; string-level
    // inputs use monoblock 0. The optional fill runs after the name is set and before the storing
    // helper returns, so it can add limits to the record being stored. The result is the id that
    // RPC_GETDEVICEINPUTID is expected to answer.
    static int AddInput(const TR3300HandlerWorld &world, int stringNumber, int monoblockNumber, int level,
                        int deviceType, const std::function<void(TDeviceInput &)> &fill = {})
    {
        return StoredDeviceInput(world.R3300(), deviceType, stringNumber, monoblockNumber, level,
                                 [&](TDeviceInput &input) {
                                     input.SetDeviceName("S" + std::to_string(stringNumber) + "M" +
                                                         std::to_string(monoblockNumber));
                                     if (fill)
                                         fill(input);
                                 });
    }

    static void Limits(TDeviceInput &input, float low, float high)
    {
        input.SetFloatLimitLow(low);
        input.SetFloatLimitHigh(high);
    }

    // Works for impedance inputs only: the cast is to a reference, so any other input type throws
    // std::bad_cast and does not go on without a baseline.
    static void OhmicLimits(TDeviceInput &input, float low, float high, float baseline)
    {
        Limits(input, low, high);
        dynamic_cast<TDeviceInputImpedance &>(input).SetBaseline(baseline);
    }

    // Through the world's store hook, with the program stopped.
    static void StoreInputs(const TR3300HandlerWorld &world)
    {
        // String 2 appears twice to show that string numbers are reported once. String 10 tells
        // numeric order from text order, in which "10" would come before "2".
        for (const int stringNumber : {1, 2, 2, 10})
            AddInput(world, stringNumber, 0, StringLevel, StringVoltage);
        // The one input with an idle limit, and the one whose id is kept. Its float limits and
        // those of monoblock 2 below differ, so that a mean can be told from either value.
        FBlock11 = AddInput(world, 1, 1, BlockLevel, BlockVoltage, [](TDeviceInput &input) {
            Limits(input, 2.0f, 2.5f);
            input.SetIdleLimitLow(IdleLow11);
        });
        AddInput(world, 1, 2, BlockLevel, BlockVoltage, [](TDeviceInput &input) { Limits(input, 2.25f, 2.75f); });
        // Two inputs for the same place and type make a lookup of string 2, monoblock 1 ambiguous.
        // With the two on string 1 they bring the monoblock-voltage count to 4, the number the
        // step checks expect.
        AddInput(world, 2, 1, BlockLevel, BlockVoltage);
        AddInput(world, 2, 1, BlockLevel, BlockVoltage);
        // These two are the whole ohmic count of 2. The one on monoblock 1 is where the limit
        // suggestion for string 1 is expected.
        AddInput(world, 1, 1, BlockLevel, Ohmic, [](TDeviceInput &input) { OhmicLimits(input, 3, 5, 4); });
        AddInput(world, 1, 2, BlockLevel, Ohmic, [](TDeviceInput &input) { OhmicLimits(input, 5, 7, 6); });
        // The refusal text in BatteryTypeRefusals quotes this manufacturer and model, so a change
        // here must be made there too.
        FUsedBattery = Stored<TBatteryType>([](TBatteryType &type) {
            type.SetManufacturer("Acme");
            type.SetModel("Long Life 12");
        });
        // Stored ahead of the controller, which needs this record's id for its connection.
        const int link = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(1);
            info.SetEnabled(false);
            info.SetMonitorType(3);
        });
        FUnknownModel = Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName("Elsewhere");
            controller.SetConnectionInfoID(link);
            controller.SetMonitorType(3);
        });
    }

    static void StoreSite(const TR3300HandlerWorld &world)
    {
        // This reference is what makes the battery type count as used, and so what the refused
        // deletion in BatteryTypeRefusals rests on.
        Stored<TSiteInfo>([&](TSiteInfo &site) {
            site.SetR3300ID(world.R3300());
            site.SetBatteryTypeID(FUsedBattery);
        });
    }
};

// Every name of the family, sent as the call table says with well-typed
// parameters, against the simulated R3300 where the call reaches the
// controller; after each the next call on the connection gets its own reply.
} // namespace

// Gives code outside the unnamed namespace the same stored data without the site record. The
// battery type is still stored, but no site made here refers to it.
void R3300StringCallStore(TR3300HandlerWorld &world)
{
    R3300StringCalls::StoreWithoutSite(world);
}

// Expects a world already filled by one of the store steps, since the replies are compared with
// its inputs and with FBlock11. The lambdas refer to locals of this function, so the runner must
// finish every case before it returns and must not keep the table.
void R3300StringCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = R3300StringCalls;
    // Gives RPC_GETIMPEDANCELIMITSTABLE rows to return; its case expects a list that is not empty.
    context.World.R3300Simulator().SetImpedanceLimitsTable(Slave, {10, 20, 35});
    // Gives monoblock 3 a time other than zero, which the RPC_READIMPEDANCETIME case asks for and
    // checks.
    context.World.R3300Simulator().SetImpedanceInfo(Slave, 3, 86400 * 10, 250);
    const int c = context.World.R3300();
    // Carries the new battery type's id from one case to the next: the list case finds it, then
    // the get and delete cases send it.
    int saved = 0;

    // Each entry holds a call's name, the writer of its parameters and the reader of its reply.
    // Empty braces mean no parameters, and a null reader marks a call without a reply. The order
    // matters for the first four: the type must be saved before it can be listed, and listed
    // before its id is known. Deleting it last leaves the battery types as they were.
    const TCallCases cases = {
        {"SAVEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("Volta", "Table One").get()); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"GETBATTYPES", {},
         [&](auto &r) {
             TBatteryTypes types;
             r.GetItems(types);
             // The save replies with a boolean and no id, so the id is looked up by model name. If
             // the name is missing, the id stays 0 and the check below fails.
             for (const TBatteryType *type : types.Records())
                 if (type->GetModel() == "Table One")
                     saved = type->GetBatteryTypeID();
             EXPECT_GT(saved, 0);
         }},
        {"GETBATTERYTYPE", [&](auto &w) { w.AddInteger(saved); },
         [](auto &r) {
             const std::unique_ptr<TItem> type = r.GetItem();
             ASSERT_TRUE(dynamic_cast<TBatteryType *>(type.get()));
             EXPECT_EQ(static_cast<TBatteryType &>(*type).GetManufacturer(), "Volta");
         }},
        {"DELETEBATTERYTYPE", [&](auto &w) { w.AddInteger(saved); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_GET_STRING_DETAILS",
         [&](auto &w) {
             w.AddInteger(c);
             // Asked for in descending order on purpose: the reply has to follow the request and
             // not the string numbers.
             w.AddIntegers(ListOf({2, 1}));
         },
         [&](auto &r) {
             TStringDetails details;
             r.GetItems(details);
             // Stops before the rows are indexed if the count is wrong. ASSERT returns from this
             // lambda only, so the remaining cases still run.
             ASSERT_EQ(details.Count(), 2);
             EXPECT_EQ(Rows(details)[0]->GetStringNumber(), 2);
             EXPECT_EQ(Rows(details)[1]->GetStringNumber(), 1);
             // String 1 has inputs on monoblocks 1 and 2, hence two, although each of them has
             // both a voltage and an ohmic input.
             EXPECT_EQ(Rows(details)[1]->GetMonoblockCount(), 2);
         }},
        {"RPC_GET_STRING_DETAILS_FOR_MONITOR", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) {
             // Nothing is asserted about the content here; the case covers that the call is
             // answered with a list of this type. Several readers below do the same.
             TStringDetails details;
             r.GetItems(details);
         }},
        {"GETNUMOFSTRINGS", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) {
             TIntegerList numbers;
             r.GetIntegers(numbers);
             EXPECT_EQ(Values(numbers), (std::vector<int>{1, 2, 10}));
         }},
        {"GETSTRINGANDMONOBLOCKFORSITE", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) {
             TIntegerList strings, monoblocks;
             // Two lists in one reply, strings first. They must be read in the order they were
             // sent.
             r.GetIntegers(strings);
             r.GetIntegers(monoblocks);
         }},
        {"RPC_GETDEVICEINPUTID",
         [&](auto &w) {
             // The parameters go controller, string, monoblock, device type. String 1, monoblock 1
             // has a single voltage input, so the answer is its id.
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(1);
             w.AddInteger(TFixture::BlockVoltage);
         },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), TFixture::FBlock11); }},
        {"RPC_GET_SUPPORTED_MEASUREMENT_TYPES",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddIntegers(ListOf({1}));
             w.AddInteger(-2);
         },
         [](auto &r) {
             TSupportedMeasurementTypes types;
             r.GetItems(types);
             EXPECT_GT(types.Count(), 0);
         }},
        {"RPC_COUNTS_MEASUREMENT_TYPE",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(TFixture::Ohmic);
         },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 2); }},
        {"RPC_HAS_MEASUREMENT_TYPE",
         [&](auto &w) {
             w.AddInteger(c);
             // The fixture stores types 1, 3 and 5, so type 7 has no input and the answer is
             // false.
             w.AddInteger(7);
         },
         [](auto &r) { EXPECT_FALSE(r.GetBoolean()); }},
        {"GETSITEIMPEDANCE", [&](auto &w) { w.AddInteger(c); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_GETSITEPOSTTEMPERATURE", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) { EXPECT_FALSE(r.GetBoolean()); }},
        {"GETSITEMINMAXIMPEDANCE", [&](auto &w) { w.AddInteger(c); }, [](auto &r) { r.GetBoolean(); }},
        {"RPC_GETINPUTCONFIGURATIONS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(0);
             w.AddInteger(0);
         },
         [](auto &r) {
             TInputConfigurations configurations;
             r.GetItems(configurations);
         }},
        {"RPC_GETINPUTSSTATUS", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) {
             TInputStates states;
             r.GetItems(states);
         }},
        {"GETSTRINGLIMITS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddIntegers(ListOf({1}));
         },
         [](auto &r) {
             TStringLimits limits;
             r.GetItems(limits);
             EXPECT_EQ(limits.Count(), 1);
         }},
        {"RPC_GETIMPEDANCELIMITSTABLE", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) {
             TIntegerItems items;
             r.GetItems(items);
             EXPECT_GT(items.Count(), 0);
         }},
        {"RPC_GETMBIMPEDANCESLIMITSUGESTION",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(2);
             // With no records sent, the reply holds the suggestion alone, hence a count of 1.
             // TheLimitSuggestionFollowsTheRecordsReceived covers the case with records.
             w.AddItems(TMBImpedances());
         },
         [](auto &r) {
             TMBImpedances impedances;
             r.GetItems(impedances);
             EXPECT_EQ(impedances.Count(), 1);
         }},
        {"RPC_GETMBIDLEVOLTAGELIMIT",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
         },
         [](auto &r) { EXPECT_DOUBLE_EQ(r.GetDouble(), TFixture::IdleLow11); }},
        {"RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", [&](auto &w) { w.AddInteger(c); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_CHECKALLSTRINGSINFLOAT", [&](auto &w) { w.AddInteger(c); }, [](auto &r) { r.GetBoolean(); }},
        {"RPC_FORCEIMPEDANCE",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(1);
             w.AddInteger(1);
         },
         nullptr},
        {"RPC_READIMPEDANCETIME",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(3);
         },
         [](auto &r) {
             // The reply is a date followed by a double. The double is read as well, though only
             // the date is checked.
             EXPECT_GT(r.GetDateTime().Value, 0);
             r.GetDouble();
         }},
    };
    // The caller decides how the cases are sent and what follows each one; the table itself sends
    // nothing.
    run(cases);
}

namespace {

TEST_F(R3300StringCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    R3300StringCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        // Ties the table to the server's list of operations: an operation added there without a
        // case here, or a case for a name outside the list, fails this line.
        EXPECT_EQ(CallsOf(cases), NamesOf(R3300StringOperations()));
        // In step: the next call's reply is its own.
        RunCallCases(*FClient, cases, [&](const TCallCase &) { EXPECT_EQ(CountInputs(BlockVoltage), 4); });
    });
}

// The string views of the R3300's stored inputs, at their edges.
TEST_F(R3300StringCalls, StringsAndInputsAtTheirEdges)
{
    // Every string number once, in numeric order, though string 2 has two
    // voltage inputs.
    TIntegerList strings;
    FClient->Call("GETNUMOFSTRINGS", [](auto &w) { w.AddInteger(R3300()); }, [&](auto &r) { r.GetIntegers(strings); });
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 2, 10}));

    // An id is answered only for exactly one match. Both no match and more than one give -1, so
    // the second row must not get the first of its two inputs.
    const struct {
        int String, Monoblock, Type, Expected;
    } ids[] = {
        {1, 1, BlockVoltage, FBlock11},
        {2, 1, BlockVoltage, -1}, // two inputs match
        {1, 9, BlockVoltage, -1}, // none does
    };
    for (const auto &id : ids) {
        SCOPED_TRACE(testing::Message() << "string " << id.String << " monoblock " << id.Monoblock);
        FClient->Call(
            "RPC_GETDEVICEINPUTID",
            [&](auto &w) {
                w.AddInteger(R3300());
                w.AddInteger(id.String);
                w.AddInteger(id.Monoblock);
                w.AddInteger(id.Type);
            },
            [&](auto &r) { EXPECT_EQ(r.GetInteger(), id.Expected); });
    }

    // String 1 answers with the idle limit of its first monoblock. String 10 has no
    // monoblock-voltage input and string 2 has two without an idle limit; both answer NotSet.
    const struct {
        int String;
        double Expected;
    } idle[] = {{1, IdleLow11}, {10, NotSet}, {2, NotSet}};
    for (const auto &each : idle) {
        SCOPED_TRACE(testing::Message() << "string " << each.String);
        FClient->Call(
            "RPC_GETMBIDLEVOLTAGELIMIT",
            [&](auto &w) {
                w.AddInteger(R3300());
                w.AddInteger(each.String);
            },
            [&](auto &r) { EXPECT_DOUBLE_EQ(r.GetDouble(), each.Expected); });
    }
}

// An empty list of strings asks for the whole controller in one pass: each
// type once, counted over every string.
TEST_F(R3300StringCalls, AnEmptyStringListDescribesEveryString)
{
    // Reduces each reply record to type, string and count, so that whole replies can be compared
    // as plain vectors.
    const auto supported = [&](const TIntegerList &strings) {
        TSupportedMeasurementTypes types;
        FClient->Call(
            "RPC_GET_SUPPORTED_MEASUREMENT_TYPES",
            [&](auto &w) {
                w.AddInteger(R3300());
                w.AddIntegers(strings);
                w.AddInteger(-2);
            },
            [&](auto &r) { r.GetItems(types); });
        std::vector<std::vector<int>> described;
        for (const TSupportedMeasurementType *type : types.Records())
            described.push_back({type->GetDeviceType(), type->GetDeviceString(), type->GetDeviceCount()});
        return described;
    };
    // The expected counts come from StoreInputs: monoblock voltage 2 on string 1 plus 2 on string
    // 2, string voltage 1 + 2 + 1 on strings 1, 2 and 10, and ohmic 2 on string 1.
    const std::vector<std::vector<int>> every = supported(TIntegerList());
    // A list holding just -2 has to mean the same as an empty one. -2 is also the string number
    // the records carry when they cover all strings.
    EXPECT_EQ(every, supported(ListOf({-2})));
    // The set drops equal triples, so a size smaller than the reply's means that a description was
    // repeated.
    std::set<std::vector<int>> found(every.begin(), every.end());
    EXPECT_TRUE(found.contains({BlockVoltage, -2, 4}));
    EXPECT_TRUE(found.contains({StringVoltage, -2, 4}));
    EXPECT_TRUE(found.contains({Ohmic, -2, 2}));
    EXPECT_EQ(every.size(), found.size()) << "a type described twice";
}

// The suggestion comes after the records the client sent, which come back
// in their order with their values.
TEST_F(R3300StringCalls, TheLimitSuggestionFollowsTheRecordsReceived)
{
    TMBImpedances sent;
    // Descending numbers show that the records are neither sorted nor rebuilt. The base
    // impedances, 80 and 70, tell the two apart by value as well.
    for (const int monoblock : {8, 7}) {
        TMBImpedance &record = *sent.Add();
        record.SetMBNum(monoblock);
        record.SetStringNum(4);
        record.SetBaseImpedance(static_cast<float>(monoblock) * 10);
        record.EndUpdate();
    }
    TMBImpedances replied;
    FClient->Call(
        "RPC_GETMBIMPEDANCESLIMITSUGESTION",
        [&](auto &w) {
            w.AddInteger(R3300());
            w.AddInteger(1);
            w.AddInteger(2);
            w.AddItems(sent);
        },
        [&](auto &r) { r.GetItems(replied); });
    // Two records sent plus one suggestion. The rows below are indexed without further checks, so
    // a wrong count has to end the test here.
    ASSERT_EQ(replied.Count(), 3);
    const auto records = Rows(replied);
    EXPECT_EQ(records[0]->GetMBNum(), 8);
    EXPECT_FLOAT_EQ(records[0]->GetBaseImpedance(), 80);
    EXPECT_EQ(records[1]->GetMBNum(), 7);
    EXPECT_FLOAT_EQ(records[1]->GetBaseImpedance(), 70);
    // The suggestion for string 1, at its first ohmic input, with the mean
    // float limits of its two monoblock-voltage inputs.
    EXPECT_EQ(records[2]->GetStringNum(), 1);
    EXPECT_EQ(records[2]->GetMBNum(), 1);
    // Low limits 2.0 and 2.25 average 2.125, high limits 2.5 and 2.75 average 2.625. All of these
    // are exact in binary.
    EXPECT_FLOAT_EQ(records[2]->GetLowLimitVoltage(), 2.125f);
    EXPECT_FLOAT_EQ(records[2]->GetHighLimitVoltage(), 2.625f);
}

// The reads that reach the controller answer for the R3302 as well.
TEST_F(R3300StringCalls, ControllerReadsAnswerForTheR3302)
{
    const int r3302 = World().R3302();
    // The members name the concrete stream types because a struct member cannot hold a generic
    // lambda directly; std::function picks the matching instantiation.
    const struct {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
        std::function<void(TCvParamRIndyCompression &)> Reply;
    } cases[] = {
        {"GETSTRINGLIMITS",
         [&](auto &w) {
             w.AddInteger(r3302);
             w.AddIntegers(ListOf({1}));
         },
         [](auto &r) {
             TStringLimits limits;
             r.GetItems(limits);
             EXPECT_EQ(limits.Count(), 1);
         }},
        {"RPC_GETINPUTSSTATUS", [&](auto &w) { w.AddInteger(r3302); },
         [](auto &r) {
             TInputStates states;
             r.GetItems(states);
         }},
        {"RPC_GETINPUTCONFIGURATIONS",
         [&](auto &w) {
             w.AddInteger(r3302);
             w.AddInteger(5);
             w.AddInteger(6);
         },
         [](auto &r) {
             TInputConfigurations configurations;
             r.GetItems(configurations);
         }},
        // No stored string can be other than floating.
        {"RPC_CHECKALLSTRINGSINFLOAT", [&](auto &w) { w.AddInteger(r3302); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Call);
        // The wrapper runs the case's reader and then compares the parameters read with the number
        // received, so a reply longer than its reader expects fails even where the content is not
        // checked.
        FClient->Call(each.Call, each.Request, [&](TCvParamRIndyCompression &r) {
            each.Reply(r);
            EXPECT_EQ(r.ParamsRead(), r.ParamCount());
        });
        EXPECT_EQ(CountInputs(BlockVoltage), 4);
    }
}

// A model the server does not know, or no controller at all, is not
// floating; the R3300's answer is its own.
TEST_F(R3300StringCalls, OnlyAKnownModelCanBeFloating)
{
    // One id has a stored controller record and the other has none. Both must answer false, and
    // neither may end in an error reply.
    for (const int controller : {FUnknownModel, 987654}) {
        SCOPED_TRACE(controller);
        FClient->Call("RPC_CHECKALLSTRINGSINFLOAT", [&](auto &w) { w.AddInteger(controller); },
                      [](auto &r) { EXPECT_FALSE(r.GetBoolean()); });
    }
}

// The engine's refusals reach the client as they stand, and nothing is
// stored or deleted; so does a record sent where a number belongs.
TEST_F(R3300StringCalls, BatteryTypeRefusals)
{
    // Gives the duplicate case something to collide with: "OHM" and "brick" differ from this
    // record by case alone and must still be refused. The record stays in the shared world after
    // the test.
    FClient->Call("SAVEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("Ohm", "Brick").get()); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    // Taken after the save above, so that every later comparison includes the new type.
    const std::vector<std::string> before = BatteryTypes();

    // An empty refusal text means that some error must come back but its wording is not checked.
    // That is used for the two requests whose parameter has the wrong kind.
    const struct {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
        std::string Refusal;
    } cases[] = {
        {"SAVEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("", "Brick 2").get()); },
         "Manufacturer name cannot be blank."},
        {"SAVEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("Ohm", "").get()); }, "Model name cannot be blank."},
        {"SAVEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("OHM", "brick").get()); },
         "Battery type already exists"},
        {"DELETEBATTERYTYPE", [](auto &w) { w.AddInteger(FUsedBattery); },
         "Cannot delete battery \"Acme\" model \"Long Life 12\" because it is used in system North"},
        {"DELETEBATTERYTYPE", [](auto &w) { w.AddItem(BatteryType("Ohm", "Brick").get()); }, ""},
        {"SAVEBATTERYTYPE", [](auto &w) { w.AddInteger(FUsedBattery); }, ""},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Call + (": " + each.Refusal));
        // A call that succeeds gives no error text and so becomes an empty string, which the
        // assertion below turns into a failure.
        const std::string error =
            ErrorReply([&] { FClient->Call(each.Call, each.Request, [](auto &r) { r.GetBoolean(); }); }).value_or("");
        ASSERT_FALSE(error.empty());
        if (!each.Refusal.empty()) {
            // Compares the end of the message only, so text in front of the engine's wording is
            // allowed.
            EXPECT_TRUE(error.ends_with(each.Refusal)) << error;
        }
        // Shows two things at once: the refused call changed no battery type, and the connection
        // still answers normally after an error reply.
        EXPECT_EQ(BatteryTypes(), before);
    }

    // A key nothing has answers a missing record.
    FClient->Call("GETBATTERYTYPE", [](auto &w) { w.AddInteger(987654); },
                  [](auto &r) { EXPECT_EQ(r.GetItem(), nullptr); });
}

// The impedance test starts on the R3300 in the order controller, string,
// test type, monoblock; the call is one-way, so the next call gets its own
// reply at once.
TEST_F(R3300StringCalls, AnImpedanceTestReachesTheController)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    // The index counts from zero, so string 3 is expected in the register as 2. The value -2 has
    // no index of its own and is expected as 0xFFFF.
    const struct {
        int String, Type, Monoblock;
        std::uint16_t Register;
    } cases[] = {
        {3, 2, 7, 2},      // string 3 goes out as its index
        {-2, 2, 7, 0xFFFF}, // every string
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.String);
        // A start value that neither case expects, so the register must be written again in each
        // round for the wait below to succeed.
        simulator.SetHoldingRegisters(Slave, R3300_HOLDING_FORCE_STRING_IMPEDANCE, {0x1234});
        FClient->Call("RPC_FORCEIMPEDANCE", [&](auto &w) {
            w.AddInteger(R3300());
            w.AddInteger(each.String);
            w.AddInteger(each.Type);
            w.AddInteger(each.Monoblock);
        });
        EXPECT_EQ(CountInputs(Ohmic), 2);
        // The call returns without a reply, so the register may change later than the client gets
        // here. Polling is needed, as a single read could come too early.
        EXPECT_TRUE(WaitFor([&] {
            return simulator.HoldingRegisters(Slave, R3300_HOLDING_FORCE_STRING_IMPEDANCE, 1)[0] == each.Register;
        }));
    }
}

// The monoblock number reaches the controller whole: one beyond 16 bits is
// refused, never read as the monoblock its low bits name.
TEST_F(R3300StringCalls, TheImpedanceTimeOfAMonoblockBeyondSixteenBitsIsRefused)
{
    World().R3300Simulator().SetImpedanceInfo(Slave, 3, 86400 * 20, 250);
    const auto read = [&](int monoblock) {
        TDateTime time;
        FClient->Call(
            "RPC_READIMPEDANCETIME",
            [&](auto &w) {
                w.AddInteger(R3300());
                w.AddInteger(monoblock);
            },
            [&](auto &r) {
                time = r.GetDateTime();
                r.GetDouble();
            });
        return time;
    };
    // Shows first that monoblock 3 can be read, so the refusal that follows cannot be put down to
    // missing data.
    EXPECT_GT(read(3).Value, 0);
    // 65536 + 3 is 0x10003, whose low 16 bits are 3. Cut to 16 bits, it would fetch the valid time
    // of monoblock 3 and give no error.
    EXPECT_NE(ErrorReply([&] { read(65536 + 3); }).value_or(""), "");
    EXPECT_EQ(CountInputs(Ohmic), 2);
}

// Two requests while the action queue is busy leave one limits download,
// which then runs and hands the controller's limits jobs to the job manager.
TEST_F(R3300StringCalls, TwoLimitUpdatesForOneControllerQueueOneAction)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    // Counts the log lines that name an action. The comma closes the name, so an action whose name
    // merely begins with this one is not counted.
    const auto timings = [&](const std::string &action) {
        const std::string log = World().Daemon().Log();
        const std::string line = "Name=" + action + ",";
        int count = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    const std::string update = "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE";
    const std::string version = "ACTION_GET_MONITOR_FIRMWARE_VERSION";
    // The daemon and its log are shared by the suite, and the call table also requests a limits
    // update. The checks therefore use differences from these counts and not absolute numbers.
    const int updatesBefore = timings(update);
    const int versionsBefore = timings(version);

    // The firmware-version action holds the queue while its read waits.
    simulator.ClearRequests();
    // The delay is the time in which both update requests have to arrive. The request record is
    // cleared just before, so the wait below cannot be satisfied by an older version read.
    simulator.Script(
        {.Function = 4, .Slave = Slave, .Count = -1, .DelayMs = 1200, .Address = R3300_INPUT_VERSION_INFO});
    FClient->Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(R3300()); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    // Once the simulator has seen the read, the version action is running and no longer just
    // queued. Sent earlier, the updates might not find the queue busy.
    ASSERT_TRUE(WaitFor([&] { return std::ranges::any_of(simulator.Requests(), ReadsVersionInfo); }));
    for (int i = 0; i < 2; ++i)
        FClient->Call("RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", [](auto &w) { w.AddInteger(R3300()); },
                      [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    // Without this check the test could pass or fail for the wrong reason: if an update had
    // already run, the two requests would not have been waiting together.
    ASSERT_EQ(timings(update), updatesBefore) << "the queue was not held";
    // Ends the delay, so the second version action below is not held up as well.
    simulator.ClearScripts();

    ASSERT_TRUE(WaitFor([&] { return timings(update) > updatesBefore; }));
    // A later action runs after any update still waiting.
    FClient->Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(R3300()); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    // The two version requests of this test account for the +2. Once the second has been logged,
    // an additional update queued before it would have been logged too, which makes the exact
    // count below conclusive.
    ASSERT_TRUE(WaitFor([&] { return timings(version) == versionsBefore + 2; }));
    EXPECT_EQ(timings(update), updatesBefore + 1);

    TCvMemoryDownloadQueueItems jobs;
    // The reply is the list of jobs followed by a date, and both are read.
    FClient->Call("RPC_GETMEMORYDOWNLOADMANAGERITEMS", [](auto &w) { w.AddDateTime(TDateTime()); },
                  [&](auto &r) {
                      r.GetItems(jobs);
                      r.GetDateTime();
                  });
    constexpr int LimitsDownload = 4;
    int limitsJobs = 0;
    // The list is not limited to this test's work, so jobs are matched by controller and by
    // download type.
    for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
        if (job->GetR3300ID() == R3300() && job->GetDownloadType() == LimitsDownload)
            ++limitsJobs;
    EXPECT_GT(limitsJobs, 0);
}

} // namespace
