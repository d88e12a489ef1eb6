/*
 * Checks the calls that read stored and live measurement data of an R3300: headers, samples,
 * summaries and the controller's own memories. The suite's set-up stores one fixed set of records
 * and simulator memories, and keeps the resulting keys in static fields that the expectations are
 * built from. A test then logs a client in, writes a request, reads the reply with the matching
 * list class and compares keys, values or counts. A table of well-typed cases, one per call, is
 * reachable through two global functions, one that stores the data and one that hands out the
 * cases; the storing has to come first, as the cases read the keys it leaves. The remaining tests
 * take single calls to their limits: windows, ranges, unknown keys, wrong types and empty results.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvProtocolErrors.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCVirtualSiteOperations.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/uAltOODB.h"
#include "testing/uTestSupport.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Device type numbers: StoredInput picks the record class by them and also writes them into the
// record as text.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
// Times here are day numbers with the time of day as the fraction, so a minute is a fraction of a
// day and can be added straight to a start time.
constexpr double OneMinute = 60 * OneSecond;

// Collects the primary keys in list order and keeps repeats, so comparing the result with a vector
// also checks the order of a reply.
template <class TList>
std::vector<int> Keys(const TList &list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.GetItem(i)->GetPrimaryKey());
    return keys;
}

// Drops order and repeats, for replies whose order is not part of what is checked. Two vectors
// such as {F20, F10} and {F10, F20} become equal.
std::set<int> KeySet(const std::vector<int> &keys)
{
    return {keys.begin(), keys.end()};
}

using TWrite = std::function<void(TCvParamWIndyCompression &)>;

// The handler's world with string 1 of the R3300 stored: its voltage input
// and one monoblock input. The monoblock input has discharges of 10 and 20
// minutes, a plain discharge header and a charge header, an hour apart,
// samples of both discharges and two summaries; the string input has a
// discharge with samples. The report window is 60 s, so that a search
// beyond the default 15 s shows the setting is read. The simulated R3300
// holds two capacity memories and a recharge memory of string 1.
class VirtualSiteDataCalls : public R3300HandlerCalls {
    // The class sits in an unnamed namespace, so code elsewhere reaches it through these two
    // global functions. They need friendship because StoreRecords is private and CallCases
    // protected. The qualified names require both functions to be declared before this point.
    friend void ::VirtualSiteDataCallStore(TR3300HandlerWorld &world, int r3300Id, int slave);
    friend void ::VirtualSiteDataCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    // The table of every call of the family, each well-typed, on what the
    // suite stores.
    static void CallCases(const TCallCaseContext &context, const TRunCallCases &run);

    static constexpr double Base = 46000.5; // noon
    // 06:00 on the day of Base, six hours before the first discharge.
    static constexpr double SummaryTime = 46000.25;
    // 17:00, five hours after Base and two after the last header of the monoblock input, which
    // starts at 15:00.
    static constexpr double StringDischarge = Base + 5.0 / 24;
    // Must equal the "60" given to SetUpTestSuite below; the window test derives its offsets from
    // this number while the server reads the setting.
    static constexpr int ReportWindowSeconds = 60;

    // Runs once for the suite and hands the base fixture the setting and a callback that fills the
    // world. The callback takes the world as a parameter instead of asking World(), which is not
    // yet the suite's at that moment.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"REPORTS", "REPORT_EVENT_GROUP_TIME_WINDOW", "60"}},
                                          [](TR3300HandlerWorld &world) {
                                              VirtualSiteDataCallStore(world, world.R3300(),
                                                                       TR3300HandlerWorld::R3300Slave);
                                          });
    }

    // A new connection for each test, so one that a failed call left out of step cannot spoil the
    // next test. Tests that need another user replace FClient themselves.
    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    // An answered call that shows the connection in step.
    void ExpectInStep()
    {
        // Asks for something with a known answer: the sample ids of F10. Bytes left over from an
        // earlier call would be read as this reply and give other keys or an error. It relies on
        // the samples of F10 staying as StoreRecords wrote them.
        std::vector<int> keys;
        FClient->Call(
            "RPC_GETDEVICEINPUTDETAILIDS", [](auto &w) { w.AddInteger(F10); },
            [&](auto &r) {
                TIntegerList list;
                r.GetIntegers(list);
                keys = Values(list);
            });
        EXPECT_EQ(keys, (std::vector<int>{FSample10a, FSample10b}));
    }

    // For calls that reply with bare integers. The result stays empty if the reply reader does not
    // run.
    std::vector<int> HeaderIds(const char *call, const TWrite &request)
    {
        std::vector<int> keys;
        FClient->Call(call, request, [&](auto &r) {
            TIntegerList list;
            r.GetIntegers(list);
            keys = Values(list);
        });
        return keys;
    }

    // For calls that reply with header records, which are reduced here to their keys in the order
    // received.
    std::vector<int> Headers(const char *call, const TWrite &request)
    {
        std::vector<int> keys;
        FClient->Call(call, request, [&](auto &r) {
            TDeviceInputDataHeaders headers;
            r.GetItems(headers);
            keys = Keys(headers);
        });
        return keys;
    }

    // The string's voltage input as the client holds it.
    static std::unique_ptr<TItem> StringInput()
    {
        // Carries the stored input's key along with the same type, string 1, monoblock 0 and level
        // 2 that StoreRecords uses. The caller owns the record; the tests pass StringInput().get()
        // straight to AddItem, where the temporary lives until the end of that statement.
        return DeviceInputRecord(FController, StringVoltage, 1, 0, 2,
                                 [](TDeviceInput &input) { input.SetDeviceInputID(FStringInput); });
    }

    // The controller the inputs belong to.
    static inline int FController = 0;
    // Zero until StoreRecords has run. They are static because the records are stored once for the
    // suite, and because that lets request lambdas without captures read them when the request is
    // written.
    static inline int FStringInput = 0, FInput = 0;
    // The discharges of 10 and 20 minutes, a plain discharge header, a
    // charge header, the string input's discharge.
    static inline int F10 = 0, F20 = 0, FPlain = 0, FCharge = 0, FString = 0;
    // Sample keys are chosen in StoreRecords, unlike the header, input and summary keys, which are
    // read back after storing.
    static inline int FSample10a = 0, FSample10b = 0, FSample20 = 0;
    // The summaries of 06:00 and 07:00, both of FInput.
    static inline int FSummaryA = 0, FSummaryB = 0;
    // Replaced by SetUp for each test; assigning a new login destroys the connection held before.
    std::unique_ptr<TCvClientConnection> FClient;

private:
    // Stores a device input of string 1 and returns its key. A monoblock number of 0 is used for
    // the input of the string as a whole.
    static int StoredInput(int r3300Id, int type, int monoblock, int level)
    {
        // The class depends on the device type, so the record is created through the class
        // registered for it and not as a plain TDeviceInput.
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(type)->Create();
        // The cast is unchecked: a type passed here must map to a class derived from TDeviceInput.
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(1);
        input.SetMBNum(monoblock);
        input.SetDeviceLevel(level);
        input.SetDeviceType(std::to_string(type));
        // Built from the same string and monoblock numbers as the fields above, so the two ways of
        // naming the place agree.
        input.SetConnectionString(EncodeMBConnString(1, monoblock));
        // Ends the update before the record is put into the store; the setters have to come before
        // this line.
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        // Read after the put, so that a key given on storing is the one returned.
        return record->GetPrimaryKey();
    }

    // Stores a header of the discharge class, which has a start and an end time and therefore a
    // duration. With Base and 10 minutes it runs from 12:00 to 12:10. The start date and the start
    // time get the same value.
    static int Discharge(int input, double start, int minutes)
    {
        return Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &header) {
            header.SetDeviceInputID(input);
            header.SetStartDate(TDateTime(start));
            header.SetMode(HeaderModeDischarge);
            header.SetStartTime(TDateTime(start));
            header.SetEndTime(TDateTime(start + minutes * OneMinute));
        });
    }

    // Stores a header of the base class, without start or end time. Such a header has a mode and a
    // date but no duration, which is what the minute filter test needs.
    static int PlainHeader(double start, const char *mode)
    {
        return Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(FInput);
            header.SetStartDate(TDateTime(start));
            header.SetMode(mode);
        });
    }

    // Samples under keys of their own, one second apart from the start.
    static void Samples(int header, double start, const std::vector<int> &keys)
    {
        // The sample at index i gets keys[i], the value 12 + i and a time i seconds after the
        // start. For F10 that is 12.0 at 12:00:00 under 910001 and 13.0 at 12:00:01 under 910002.
        TDeviceInputDataDetails list;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            TDeviceInputDataDetail &sample = *list.Add();
            sample.SetDeviceInputDataDetailID(keys[i]);
            sample.SetPKEY2(0);
            sample.SetValue(12.0F + static_cast<float>(i));
            sample.SetRecordedTime(TDateTime(start + static_cast<double>(i) * OneSecond));
            // Ties the sample to its header; the header must be stored first because its key is
            // needed here.
            sample.SetDeviceInputDataHeaderID(header);
            sample.EndUpdate();
        }
        // The lock is held until the function returns, which covers the put of the whole list.
        TKroItemAccessLock access;
        access->PutInstances(list);
    }

    // Runs before the world is the suite's.
    static void StoreRecords(int r3300Id)
    {
        // The order below matters: inputs first, then headers that carry the input keys, then
        // samples that carry the header keys. Summaries need the key of FInput only.
        FController = r3300Id;
        FStringInput = StoredInput(r3300Id, StringVoltage, 0, 2);
        FInput = StoredInput(r3300Id, BlockVoltage, 1, 3);
        // The four headers of FInput start at 12:00, 13:00, 14:00 and 15:00. The hour between them
        // is far wider than the 60 s report window, so a search around one start cannot meet
        // another.
        F10 = Discharge(FInput, Base, 10);
        F20 = Discharge(FInput, Base + 1.0 / 24, 20);
        FPlain = PlainHeader(Base + 2.0 / 24, HeaderModeDischarge);
        FCharge = PlainHeader(Base + 3.0 / 24, HeaderModeCharge);
        FString = Discharge(FStringInput, StringDischarge, 15);
        // Set by hand so that expectations can name them. The string's samples use 910004 to
        // 910006 and the table of cases repeats those numbers literally, so both places change
        // together.
        FSample10a = 910001, FSample10b = 910002, FSample20 = 910003;
        Samples(F10, Base, {FSample10a, FSample10b});
        Samples(F20, Base + 1.0 / 24, {FSample20});
        Samples(FString, StringDischarge, {910004, 910005, 910006});
        // Stores a summary of FInput with a minimum and maximum half a unit either side of the
        // average: 12.5 gives 12.0 and 13.0.
        const auto summary = [](double at, float average) {
            return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &s) {
                s.SetDeviceInputID(FInput);
                s.SetInputTime(TDateTime(at));
                s.SetMin(average - 0.5F);
                s.SetMax(average + 0.5F);
                s.SetAverage(average);
            });
        };
        // The second summary is an hour after the first on the same day, and the historic data
        // points case counts on both falling in that day.
        FSummaryA = summary(SummaryTime, 12.5F);
        FSummaryB = summary(SummaryTime + 1.0 / 24, 12.75F);
    }
};

} // namespace

// Fills both sources the calls read from: the records in the store and the memories the simulated
// controller answers with. StoreRecords also sets the keys used by the cases, so this has to run
// before VirtualSiteDataCallCases.
void VirtualSiteDataCallStore(TR3300HandlerWorld &world, int r3300Id, int slave)
{
    VirtualSiteDataCalls::StoreRecords(r3300Id);
    using TInput = TR3300Simulator::TMemoryInput;
    TR3300Simulator &simulator = world.R3300Simulator();
    // Two capacity memories of string 1. The one with trigger 5 is the older and is expected as
    // the archived memory; the one with trigger 6 is the current one, and its start is what the
    // discharge start call must return. The first samples differ (50.0 and 51.0) so that a test
    // can tell which memory was read.
    simulator.SetCapacityMemories(
        slave, 1,
        {{.TriggerId = 5, .Start = "2025-03-01 00:00:00", .State = MS_Triggered_Full,
          .Inputs = {TInput{MT_StringVoltage, 1, {50.0}}}},
         {.TriggerId = 6, .Start = "2025-03-02 00:00:00", .State = MS_Triggered_Full,
          .Inputs = {TInput{MT_StringVoltage, 1, {51.0, 51.5}}}}});
    // The recharge memory starts at 52.0, which neither capacity memory holds.
    simulator.SetChargeMemory(slave, 1,
                              {.Start = "2025-03-04 05:06:07",
                               .Inputs = {TInput{MT_StringVoltage, 1, {52.0, 53.04, 53.5}}}});
}

// Forwards to the class. The stored keys are read while the table is built, so a table built
// before the store has run would hold zeros.
void VirtualSiteDataCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    VirtualSiteDataCalls::CallCases(context, run);
}

namespace {

// Builds the table from small factories for requests and reply checks, then passes it to run.
// Several lambdas hold references to locals of this function, so run has to finish with the cases
// before it returns and must not keep them.
void VirtualSiteDataCalls::CallCases(const TCallCaseContext &, const TRunCallCases &run)
{
    const int c = FController;
    // Makes a request of one integer. The id is copied into the returned lambda, since the request
    // is written later than this call.
    const auto input = [](int id) { return [id](TCvParamWIndyCompression &w) { w.AddInteger(id); }; };
    const auto keys = [](std::initializer_list<int> list) {
        // Converts to a list at once: an initializer_list does not own its elements, and the array
        // behind it is gone by the time the returned lambda runs.
        return [l = ListOf(list)](TCvParamWIndyCompression &w) { w.AddIntegers(l); };
    };
    // Compares order as well as content; integerSet below is for id lists whose order is left
    // open.
    const auto integers = [](const std::vector<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TIntegerList list;
            r.GetIntegers(list);
            EXPECT_EQ(Values(list), expected);
        };
    };
    const auto integerSet = [](const std::set<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TIntegerList list;
            r.GetIntegers(list);
            EXPECT_EQ(KeySet(Values(list)), expected);
        };
    };
    // With ordered set, the keys must come in exactly the expected order; otherwise both sides are
    // reduced to sets.
    const auto headers = [](const std::vector<int> &expected, bool ordered) {
        return [expected, ordered](TCvParamRIndyCompression &r) {
            TDeviceInputDataHeaders list;
            r.GetItems(list);
            if (ordered) {
                EXPECT_EQ(Keys(list), expected);
            } else {
                EXPECT_EQ(KeySet(Keys(list)), KeySet(expected));
            }
        };
    };
    // Checks the order too, which the duration case depends on: it expects the latest sample
    // first.
    const auto details = [](const std::vector<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TDeviceInputDataDetails list;
            r.GetItems(list);
            EXPECT_EQ(Keys(list), expected);
        };
    };
    const auto summaries = [](const std::vector<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TDeviceInputSummarys list;
            r.GetItems(list);
            EXPECT_EQ(KeySet(Keys(list)), KeySet(expected));
        };
    };
    // Writes an input id and two times. The summary ids case sends 06:00 as both ends and still
    // expects the 07:00 summary, so that call does not cut at the exact instants. The header ids
    // case does: its range from 12:00 to 14:00 leaves out FPlain, which starts at 14:00.
    const auto inputRange = [](int id, double from, double to) {
        return [=](TCvParamWIndyCompression &w) {
            w.AddInteger(id);
            w.AddDateTime(TDateTime(from));
            w.AddDateTime(TDateTime(to));
        };
    };
    // The header found and its samples, as the client reads them.
    TDeviceInputDataHeaders live;

    // The order of the rows matters in one place: the live headers case fills the list that the
    // live data case sends back, so it has to run earlier.
    const TCallCases cases = {
        {"RPC_GETDEVICEINPUTHEADERIDS", input(FInput), integerSet({F10, F20, FPlain, FCharge})},
        {"RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE", inputRange(FInput, Base, Base + 2.0 / 24), integerSet({F10, F20})},
        // In the order asked for, each of its own class.
        {"RPC_GETDEVICEINPUTHEADERBYID", keys({F20, FCharge, F10}),
         [&](auto &r) {
             TDeviceInputDataHeaders list;
             r.GetItems(list);
             EXPECT_EQ(Keys(list), (std::vector<int>{F20, FCharge, F10}));
             // Stops this reader before GetItem is called on a list that is too short. The
             // assertion leaves the lambda, not the whole test.
             ASSERT_EQ(list.Count(), 3);
             // F20 was stored as a discharge header and must arrive as one, while FCharge, a plain
             // header, must not. A reply that flattened the records to the base class would pass
             // the key check and fail here.
             EXPECT_TRUE(dynamic_cast<const TDischargeSummaryHeader *>(list.GetItem(0)));
             EXPECT_FALSE(dynamic_cast<const TDischargeSummaryHeader *>(list.GetItem(1)));
         }},
        {"RPC_GETDEVICEINPUTSBYFILTER",
         [](auto &w) {
             // The range is a day either side of Base and the two zeros leave the minutes
             // unfiltered, so the mode alone keeps FCharge out.
             w.AddInteger(FInput);
             w.AddDateTime(TDateTime(Base - 1));
             w.AddDateTime(TDateTime(Base + 1));
             w.AddParam(HeaderModeDischarge);
             w.AddInteger(0);
             w.AddInteger(0);
         },
         headers({F10, F20, FPlain}, false)},
        {"RPC_GET_DEVICE_INPUTS_HEADERS",
         [](auto &w) {
             // Two inputs in one request: the expected headers come from both, with FString
             // belonging to the string input.
             w.AddIntegers(ListOf({FInput, FStringInput}));
             w.AddDateTime(TDateTime(Base - 1));
             w.AddDateTime(TDateTime(Base + 1));
             w.AddParam(HeaderModeDischarge);
         },
         headers({F10, F20, FPlain, FString}, false)},
        {"RPC_GETDEVICEINPUTDETAILIDS", input(F10), integers({FSample10a, FSample10b})},
        {"RPC_GETDEVICEINPUTDETAILBYID", keys({FSample20, FSample10a}), details({FSample20, FSample10a})},
        {"RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", keys({F10, F20}),
         [&](auto &r) {
             // Compared as a set, so the samples of the two headers may come in either order.
             TDeviceInputDataDetails list;
             r.GetItems(list);
             EXPECT_EQ(KeySet(Keys(list)), (std::set<int>{FSample10a, FSample10b, FSample20}));
         }},
        {"RPC_GETDEVICEINPUTDATAHEADERANDDETAILS",
         [](auto &w) {
             // Looks 20 s after the start of F10. That is beyond the default of 15 s and within
             // the 60 s set for the suite, so the header is found only if the setting is applied.
             w.AddInteger(FInput);
             w.AddDateTime(TDateTime(Base + 20 * OneSecond));
             w.AddDateTime(TDateTime(0.0));
             w.AddParam(HeaderModeDischarge);
         },
         [&](auto &r) {
             // The reply holds the header first and the samples after it, and must be read in that
             // order.
             const std::unique_ptr<TItem> header = r.GetItem();
             ASSERT_TRUE(header);
             EXPECT_EQ(header->GetPrimaryKey(), F10);
             TDeviceInputDataDetails list;
             r.GetItems(list);
             EXPECT_EQ(Keys(list), (std::vector<int>{FSample10a, FSample10b}));
         }},
        // The string's discharge, latest sample first.
        {"GETPOSSIBLEDISCHARGEDURATIONS",
         [&](auto &w) {
             // Names the input by controller and string number, not by its key. The time is the
             // exact start of the string's discharge.
             w.AddInteger(c);
             w.AddDateTime(TDateTime(StringDischarge));
             w.AddIntegers(ListOf({1}));
             w.AddInteger(0);
             w.AddParam(HeaderModeDischarge);
         },
         details({910006, 910005, 910004})},
        {"RPC_GETDEVICEINPUTSUMMARYIDS", inputRange(FInput, SummaryTime, SummaryTime),
         integerSet({FSummaryA, FSummaryB})},
        {"RPC_GETDEVICEINPUTSUMMARIESBYID", keys({FSummaryB, FSummaryA}),
         [&](auto &r) {
             // The keys were asked for as B, A, so this also checks that the reply keeps the order
             // of the request.
             TDeviceInputSummarys list;
             r.GetItems(list);
             EXPECT_EQ(Keys(list), (std::vector<int>{FSummaryB, FSummaryA}));
         }},
        {"RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
         [](auto &w) {
             // FSummaryB lies exactly on the end of the range and is expected, so the end is
             // included here, unlike in the header range calls.
             w.AddIntegers(ListOf({FInput}));
             w.AddDateTime(TDateTime(SummaryTime));
             w.AddDateTime(TDateTime(SummaryTime + 1.0 / 24));
         },
         summaries({FSummaryA, FSummaryB})},
        {"RPC_GET_HISTORIC_DATA_POINTS",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
             w.AddInteger(-3);
             w.AddDateTime(TDateTime(SummaryTime));
         },
         [](auto &r) {
             TDataPointWithLimits points;
             r.GetItems(points);
             EXPECT_EQ(points.Count(), 2) << "one point per summary of the day";
         }},
        // The archived capacity memory, the current one, then the recharge
        // memory.
        {"RPC_GETDEVICEINPUTRTHEADERS", [](auto &w) { w.AddItem(StringInput().get()); },
         [&](auto &r) {
             // Read into the list outside the lambda, because the next case needs a live header to
             // ask for its samples.
             r.GetItems(live);
             std::vector<std::pair<int, std::string>> read;
             for (int i = 0; i < live.Count(); ++i)
                 read.emplace_back(live.GetItem(i)->GetPrimaryKey(), live.GetItem(i)->GetMode());
             // The current capacity memory and the recharge memory both have key 0, so the mode is
             // compared along with the key to tell them apart.
             EXPECT_EQ(read, (std::vector<std::pair<int, std::string>>{
                                 {5, HeaderModeCapacityFull}, {0, HeaderModeCapacityFull}, {0, HeaderModeChargeFull}}));
         }},
        {"RPC_GETDEVICEINPUTRTDATA",
         [&](auto &w) {
             w.AddItem(StringInput().get());
             // Index 2 is the recharge memory, the last of the three headers. Without the live
             // headers from the case before there is nothing valid to send, so the request is left
             // after its first item.
             ASSERT_EQ(live.Count(), 3);
             w.AddItem(live.GetItem(2));
         },
         [](auto &r) {
             TDeviceInputDataDetails list;
             r.GetItems(list);
             std::vector<float> values;
             for (int i = 0; i < list.Count(); ++i)
                 values.push_back(list.GetItem(i)->GetValue());
             // The whole memory block, the samples first.
             ASSERT_GE(values.size(), 3U);
             // 53.04 has no exact float value, hence the tolerance. The first two samples are
             // enough to recognise the recharge memory.
             EXPECT_NEAR(values[0], 52.0F, 1e-3);
             EXPECT_NEAR(values[1], 53.04F, 1e-3);
         }},
        {"RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR",
         [&](auto &w) {
             w.AddInteger(c);
             w.AddInteger(1);
         },
         [](auto &r) {
             // The start of the memory with trigger 6, the later of the two, and not that of the
             // archived one.
             EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", r.GetDateTime()), "2025-03-02 00:00:00");
         }},
    };

    run(cases);
}

// None of these calls needs a right: every level is answered alike.
TEST_F(VirtualSiteDataCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    // The same table is run for three logins, with the same expected replies for each.
    const struct {
        const TDaemonUser &User;
        const char *Level;
    } callers[] = {{World().Guest(), "Guest"}, {World().User(), "User"}, {World().Admin(), "Admin"}};
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.Level);
        // The connection has to be replaced before the table is run, because both the cases and
        // ExpectInStep use FClient.
        FClient = World().LogIn(caller.User);
        VirtualSiteDataCallCases({World(), *FClient}, [&](const TCallCases &cases) {
            // Ties the table to the registered operations: an operation added without a case here,
            // or a case for a call outside the family, fails this line.
            EXPECT_EQ(CallsOf(cases), NamesOf(VirtualSiteDataOperations()));
            // Every call of the family takes a request and gives a reply.
            for (const TCallCase &each : cases)
                EXPECT_TRUE(each.Request && each.Reply) << each.Call;
            // ExpectInStep goes in as the check that belongs to a case, so a reply read too short
            // or too far is reported next to the call that caused it.
            RunCallCases(*FClient, cases, [&](const TCallCase &) { ExpectInStep(); });
        });
    }
}

// Each live header names its own memory: the samples read for it are the
// ones the controller holds in that memory.
TEST_F(VirtualSiteDataCalls, LiveSamplesAreReadFromTheMemoryTheHeaderNames)
{
    TDeviceInputDataHeaders live;
    FClient->Call("RPC_GETDEVICEINPUTRTHEADERS", [](auto &w) { w.AddItem(StringInput().get()); },
                  [&](auto &r) { r.GetItems(live); });
    ASSERT_EQ(live.Count(), 3);
    // In header order: the memory with trigger 5, the one with trigger 6, then the recharge
    // memory. The second and third headers share key 0, so reading by key alone would return the
    // wrong samples for one of them.
    const double firstSamples[] = {50.0, 51.0, 52.0};
    for (int i = 0; i < live.Count(); ++i) {
        SCOPED_TRACE(testing::Message() << "header " << i);
        // No memory starts with -1, so a reader that did not get as far as a sample cannot pass.
        float first = -1;
        FClient->Call(
            "RPC_GETDEVICEINPUTRTDATA",
            [&](auto &w) {
                w.AddItem(StringInput().get());
                w.AddItem(live.GetItem(i));
            },
            [&](auto &r) {
                TDeviceInputDataDetails list;
                r.GetItems(list);
                ASSERT_GE(list.Count(), 1);
                first = list.GetItem(0)->GetValue();
            });
        EXPECT_NEAR(first, firstSamples[i], 1e-3);
    }
    // A stored header's mode names no live memory.
    TDeviceInputDataHeaders stored;
    // FString is a real header of the same string, but its mode is that of a stored discharge.
    FClient->Call("RPC_GETDEVICEINPUTHEADERBYID", [](auto &w) { w.AddIntegers(ListOf({FString})); },
                  [&](auto &r) { r.GetItems(stored); });
    ASSERT_EQ(stored.Count(), 1);
    // ErrorReply gives an optional text; without an error it becomes an empty string, and the
    // comparison fails.
    EXPECT_NE(ErrorReply([&] {
                  FClient->Call(
                      "RPC_GETDEVICEINPUTRTDATA",
                      [&](auto &w) {
                          w.AddItem(StringInput().get());
                          w.AddItem(stored.GetItem(0));
                      },
                      [](auto &) {});
              }).value_or(""),
              "");
    // The refused call must have left nothing unread on the connection.
    ExpectInStep();
}

// A parameter of another type than the call reads is the reader's error,
// and the connection stays in step.
TEST_F(VirtualSiteDataCalls, AWronglyTypedParameterIsTheReadersError)
{
    // The rows put text where an integer is read, an integer where a list, a text or a record is
    // read, text where a list is read, and a boolean where an integer is read.
    const struct {
        const char *Call;
        TWrite Request;
    } cases[] = {
        {"RPC_GETDEVICEINPUTHEADERIDS", [](auto &w) { w.AddParam("one"); }},
        {"RPC_GETDEVICEINPUTHEADERBYID", [](auto &w) { w.AddInteger(F10); }},
        {"RPC_GETDEVICEINPUTSBYFILTER",
         [](auto &w) {
             // The three parameters before the mode are valid, so the error arises in the middle
             // of a request, with two more parameters still behind it.
             w.AddInteger(FInput);
             w.AddDateTime(TDateTime(Base - 1));
             w.AddDateTime(TDateTime(Base + 1));
             w.AddInteger(0); // the mode
             w.AddInteger(0);
             w.AddInteger(0);
         }},
        {"RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", [](auto &w) { w.AddParam("1,2"); }},
        {"RPC_GETDEVICEINPUTRTHEADERS", [](auto &w) { w.AddInteger(FStringInput); }},
        {"RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR",
         [](auto &w) {
             // The controller is right and the string number is the boolean, so the error comes
             // from the second parameter.
             w.AddInteger(World().R3300());
             w.AddBoolean(true);
         }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Call);
        // An empty reply reader is enough here, as an error is expected in place of a reply.
        EXPECT_NE(ErrorReply([&] { FClient->Call(each.Call, each.Request, [](auto &) {}); }).value_or(""), "");
        ExpectInStep();
    }
}

// The header search looks the report window either side of the time, for
// the mode asked for; with none found the reply is an empty header and no
// samples.
TEST_F(VirtualSiteDataCalls, HeaderAndDetailsAreFoundWithinTheReportWindowOnly)
{
    // The offsets are counted from the start of F10: 59 s either side finds it, 61 s does not.
    // Exactly 60 s is not among the rows. The last row is right on the start but asks for charges,
    // and the one charge header starts three hours later.
    const struct {
        double OffsetSeconds;
        const char *Mode;
        bool Found;
    } cases[] = {
        {ReportWindowSeconds - 1, HeaderModeDischarge, true},
        {1 - ReportWindowSeconds, HeaderModeDischarge, true},
        {ReportWindowSeconds + 1, HeaderModeDischarge, false},
        {-ReportWindowSeconds - 1, HeaderModeDischarge, false},
        {0, HeaderModeCharge, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << each.OffsetSeconds << " s, mode " << each.Mode);
        // Starts at -1 because 0 is a valid result for both values when nothing is found.
        int key = -1;
        int samples = -1;
        FClient->Call(
            "RPC_GETDEVICEINPUTDATAHEADERANDDETAILS",
            [&](auto &w) {
                w.AddInteger(FInput);
                w.AddDateTime(TDateTime(Base + each.OffsetSeconds * OneSecond));
                w.AddDateTime(TDateTime(Base));
                w.AddParam(each.Mode);
            },
            [&](auto &r) {
                const std::unique_ptr<TItem> header = r.GetItem();
                // An item must arrive in the not-found rows too; its key of 0 is what marks it as
                // empty.
                ASSERT_TRUE(header);
                key = header->GetPrimaryKey();
                TDeviceInputDataDetails list;
                r.GetItems(list);
                samples = list.Count();
            });
        EXPECT_EQ(key, each.Found ? F10 : 0);
        EXPECT_EQ(samples, each.Found ? 2 : 0);
    }
}

// Both minute bounds set keep the discharges of at least the minimum and
// less than the maximum whole minutes, and no header without a duration;
// one bound 0 filters nothing.
TEST_F(VirtualSiteDataCalls, TheFilterKeepsDischargesByTheirWholeMinutes)
{
    // The 10 to 20 row keeps F10, as 10 is at least the minimum, and drops F20, as 20 is not less
    // than the maximum; raising the maximum to 21 lets F20 in. The 11 to 20 row misses both. An
    // empty mode matches both modes stored, and the last row shows that a charge header without a
    // duration drops out once both bounds are set.
    const struct {
        const char *Mode;
        int Minimum, Maximum;
        std::set<int> Expected;
    } cases[] = {
        {"", 0, 0, {F10, F20, FPlain, FCharge}},
        {"", 0, 20, {F10, F20, FPlain, FCharge}},
        {"", 10, 0, {F10, F20, FPlain, FCharge}},
        {"", 10, 20, {F10}},
        {"", 10, 21, {F10, F20}},
        {"", 11, 20, {}},
        {HeaderModeDischarge, 0, 0, {F10, F20, FPlain}},
        {HeaderModeCharge, 0, 0, {FCharge}},
        {HeaderModeCharge, 1, 100, {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << "mode '" << each.Mode << "' " << each.Minimum << ".." << each.Maximum);
        const std::vector<int> keys = Headers("RPC_GETDEVICEINPUTSBYFILTER", [&](auto &w) {
            w.AddInteger(FInput);
            // A day either side of Base covers the four headers of FInput, so differences between
            // the rows come from the mode and the minutes.
            w.AddDateTime(TDateTime(Base - 1));
            w.AddDateTime(TDateTime(Base + 1));
            w.AddParam(each.Mode);
            w.AddInteger(each.Minimum);
            w.AddInteger(each.Maximum);
        });
        EXPECT_EQ(KeySet(keys), each.Expected);
    }
}

// A header starting at the range's start is in it, one starting at its end
// is not.
TEST_F(VirtualSiteDataCalls, TheDateRangeIncludesItsStartAndExcludesItsEnd)
{
    // F10 starts at 12:00 and F20 at 13:00. The range 12:00 to 13:00 therefore gives F10 alone,
    // and moving both ends one second later swaps it for F20. A range of no length is empty even
    // though F10 starts on it.
    const struct {
        double From, To;
        std::set<int> Expected;
    } cases[] = {
        {Base, Base + 1.0 / 24, {F10}},
        {Base + 1.0 / 24, Base + 2.0 / 24, {F20}},
        {Base + OneSecond, Base + 1.0 / 24 + OneSecond, {F20}},
        {Base, Base, {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << each.From << ".." << each.To);
        const std::vector<int> keys = HeaderIds("RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE", [&](auto &w) {
            w.AddInteger(FInput);
            w.AddDateTime(TDateTime(each.From));
            w.AddDateTime(TDateTime(each.To));
        });
        EXPECT_EQ(KeySet(keys), each.Expected);
    }
}

// The header, sample and summary records calls load the keys given, in
// their order, repeated ones too; a key that does not load fails the whole
// call rather than answering the others.
TEST_F(VirtualSiteDataCalls, RecordsCallsLoadTheKeysGivenAndFailWholeOnOneThatDoesNotLoad)
{
    // Must stay different from the keys in the store; the sample keys set by hand run from 910001
    // to 910006.
    constexpr int unknown = 987654;
    // The lists are out of stored order, and two of them repeat a key, so a reply that was sorted
    // or had repeats removed would not match.
    const struct {
        const char *Call;
        std::vector<int> Known;
    } cases[] = {
        {"RPC_GETDEVICEINPUTHEADERBYID", {FCharge, F10, FCharge}},
        {"RPC_GETDEVICEINPUTDETAILBYID", {FSample10b, FSample20, FSample10a}},
        {"RPC_GETDEVICEINPUTSUMMARIESBYID", {FSummaryB, FSummaryA, FSummaryB}},
    };
    // The keys are copied into the returned lambda, which makes it independent of the vector
    // passed in.
    const auto send = [](const std::vector<int> &keys) {
        return [keys](TCvParamWIndyCompression &w) {
            TIntegerList list;
            for (const int key : keys)
                list.Add(key);
            w.AddIntegers(list);
        };
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Call);
        std::vector<int> loaded;
        FClient->Call(each.Call, send(each.Known), [&](auto &r) {
            // The reply has to be read with the list class of the records it carries, chosen here
            // by call name. A call added to the table falls into the summaries branch unless it
            // gets a branch of its own.
            const std::string call = each.Call;
            if (call == "RPC_GETDEVICEINPUTHEADERBYID") {
                TDeviceInputDataHeaders headers;
                r.GetItems(headers);
                loaded = Keys(headers);
            } else if (call == "RPC_GETDEVICEINPUTDETAILBYID") {
                TDeviceInputDataDetails details;
                r.GetItems(details);
                loaded = Keys(details);
            } else {
                TDeviceInputSummarys summaries;
                r.GetItems(summaries);
                loaded = Keys(summaries);
            }
        });
        EXPECT_EQ(loaded, each.Known);

        // The unknown key goes in second, for example {FCharge, 987654, F10, FCharge}, so there
        // are loadable keys before and after it. The insertion needs at least one known key in the
        // row.
        std::vector<int> withUnknown = each.Known;
        withUnknown.insert(withUnknown.begin() + 1, unknown);
        // Turns true if the reply reader runs, which would mean that the call answered with part
        // of the records.
        bool replied = false;
        const std::string error =
            ErrorReply([&] { FClient->Call(each.Call, send(withUnknown), [&](auto &) { replied = true; }); })
                .value_or("");
        EXPECT_NE(error, "");
        EXPECT_FALSE(replied);
        ExpectInStep();
    }
}

// Strings without a discharge of the mode starting at the time give no
// durations.
TEST_F(VirtualSiteDataCalls, PossibleDischargeDurationsAreEmptyWithoutAMatchingHeader)
{
    // The first three rows change one thing against the request that succeeds in the table of
    // cases: the time by an hour, the mode, or the string number. The last row sends an empty list
    // of strings, which must give an empty reply and not an error.
    const struct {
        const char *Name;
        double Time;
        std::vector<int> Strings;
        const char *Mode;
    } cases[] = {
        {"another time", StringDischarge + 1.0 / 24, {1}, HeaderModeDischarge},
        {"another mode", StringDischarge, {1}, HeaderModeCharge},
        {"another string", StringDischarge, {2}, HeaderModeDischarge},
        {"no string", StringDischarge, {}, HeaderModeDischarge},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Name);
        // Tells an empty reply, which sets 0, from a reader that did not run.
        int count = -1;
        FClient->Call(
            "GETPOSSIBLEDISCHARGEDURATIONS",
            [&](auto &w) {
                w.AddInteger(World().R3300());
                w.AddDateTime(TDateTime(each.Time));
                TIntegerList strings;
                for (const int number : each.Strings)
                    strings.Add(number);
                w.AddIntegers(strings);
                w.AddInteger(0);
                w.AddParam(each.Mode);
            },
            [&](auto &r) {
                TDeviceInputDataDetails list;
                r.GetItems(list);
                count = list.Count();
            });
        EXPECT_EQ(count, 0);
    }
}

} // namespace
