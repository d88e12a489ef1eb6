#include "server/jobs/tests/DownloadWorkerFixture.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteStatus.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/engine/tests/BusRecorder.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uLimitsDownload.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/actions/uServerActions.h"
#include "server/state/uStatusCache.h"
#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using json = nlohmann::json;
using TTransducer = TR3300Simulator::TTransducer;

constexpr int Limits = 4, Mapping = 5;
constexpr float NoValue = -1000000;
constexpr int MonoblockVoltage = 1, AmbientTemperature = 2, StringVoltage = 3, StringCurrent = 4, OhmicValue = 5,
              PostTemperature = 7, OhmicBaseline = 12;

// An input's eight limits: float, idle, charge, discharge, each high then low.
using TBands = std::array<float, 8>;

TBands Bands(const TDeviceInput &input)
{
    return {input.GetFloatLimitHigh(), input.GetFloatLimitLow(), input.GetIdleLimitHigh(), input.GetIdleLimitLow(),
            input.GetChgLimitHigh(),   input.GetChgLimitLow(),   input.GetDchgLimitHigh(), input.GetDchgLimitLow()};
}

TBands Same(float high, float low)
{
    return {high, low, high, low, high, low, high, low};
}

// Float from one pair, charge and discharge from another, the idle low limit.
TBands Voltage(TR3300Simulator::TLimitPair floatPair, TR3300Simulator::TLimitPair chargeDischarge, float idleLow)
{
    const auto f = [](double value) { return static_cast<float>(value); };
    return {f(floatPair.High),        f(floatPair.Low),        NoValue, idleLow, f(chargeDischarge.High),
            f(chargeDischarge.Low), f(chargeDischarge.High), f(chargeDischarge.Low)};
}

constexpr TR3300Simulator::TLimitPair None{NoValue, NoValue};

bool NoWarnings(const TDeviceInput &input)
{
    for (const float warning : {input.GetWarnFloatHigh(), input.GetWarnFloatLow(), input.GetWarnChgHigh(),
                                input.GetWarnChgLow(), input.GetWarnDchgHigh(), input.GetWarnDchgLow(),
                                input.GetWarnIdleHigh(), input.GetWarnIdleLow()})
        if (warning != NoValue)
            return false;
    return true;
}

// Entry e of the controller's monoblock voltage limit table.
TR3300Simulator::TLimitPair TableEntry(int e)
{
    return {10 + e / 10.0, 13 + e / 10.0};
}

// An R3300 on the simulator whose monoblock bus speaks protocol II (so that
// its strings have ohmic inputs), with a full monoblock voltage limit table
// and an ohmic limit table whose limit 3 is 20 %, and the limits and
// mapping downloads of its jobs.
class LimitsDownloads : public DownloadWorker {
protected:
    LimitsDownloads()
    {
        FSimulator.SetBusProtocolII(Slave, true);
        std::vector<std::optional<TR3300Simulator::TLimitPair>> table;
        for (int e = 1; e <= 16; ++e)
            table.emplace_back(TableEntry(e));
        FSimulator.SetMBLimitsTable(Slave, table);
        FSimulator.SetImpedanceLimitsTable(Slave, {0, 0, 20});
    }

    // The workers end before the message record goes.
    ~LimitsDownloads() override
    {
        FManager.reset();
        FServices.CloseJobs();
    }

    // String `string` of monoblocks first to last on the simulator: current
    // transducer and temperature sensor at the string's channel, a
    // post-temperature sensor on each monoblock (all measured by the
    // controller itself, monoblock mb at channel mb) whose extended
    // configuration takes voltage entry 1 and ohmic limit 3, and the
    // string's limits; its idle low limit is 11 V plus a tenth per string
    // number.
    void ConfigureString(int string, int first, int last)
    {
        FSimulator.SetStringConfig(Slave, string, first, last, TTransducer{0, string}, TTransducer{0, string});
        FSimulator.SetStringPostTemperaturePresent(Slave, string, true);
        std::vector<TR3300Simulator::TModulePlace> places;
        for (int mb = first; mb <= last; ++mb) {
            places.push_back({0, mb, true});
            FSimulator.SetMBConfigEx(Slave, mb, {.Zbase = 4000, .ZLimit = 3, .ChargeDischarge = 1, .Float = 1});
        }
        FSimulator.SetModuleMappings(Slave, first, places);
        FSimulator.SetStringLimits(Slave, string,
                                   {.Low = 52, .High = 56, .FloatMin = 54, .MBVariation = 0.5,
                                    .MBMinIdle = IdleLow(string), .PostTempVariation = 2.5});
        FSimulator.SetCurrentTransducer(Slave, string, 30.5, -80.25, 2.5, -1.5);
        FSimulator.SetTemperatureSensor(Slave, string, 40, 5);
    }

    static float IdleLow(int string) { return static_cast<float>(11 + string / 10.0); }

    // The inputs of the configured strings, created as for a new controller;
    // the controller's software is then stored as `software`.
    void CreateInputs(const std::string &software)
    {
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(FServices, FR3300, strings);
        TVeltoServerEngine(FServices).Connections().CreateDeviceInputs(FR3300, strings, false);
        StoreSoftware(software);
    }

    void StoreSoftware(const std::string &software)
    {
        Change<TCvR3300>(FR3300, [&](TCvR3300 &r3300) { r3300.SetSoftwareVersion(software); });
        Announce("IMLEVENT_R3300UPDATED", FR3300);
    }

    // Every input of the controller as the database holds it.
    TDeviceInputs &StoredInputs(int r3300Id, TDeviceInputs &inputs)
    {
        TVeltoServerEngine engine(FServices);
        TIntegerList keys;
        engine.DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys, true);
        engine.DeviceInputs().GetDeviceInputsByID(keys, &inputs, true);
        return inputs;
    }

    // The stored input of the controller (FR3300 for 0); a test fails
    // without one.
    const TDeviceInput &Input(int type, int string, int mb, int r3300 = 0)
    {
        const int id = r3300 == 0 ? FR3300 : r3300;
        FStored.Clear();
        StoredInputs(id, FStored);
        const TDeviceInput *input = FindDeviceInputByType(FStored, id, string, mb, type);
        if (!input) {
            ADD_FAILURE() << "no input of type " << type << " on string " << string << " monoblock " << mb;
            static const std::unique_ptr<TDeviceInput> none = TDeviceInput::Create();
            return *none;
        }
        return *input;
    }

    // Changes the stored input and has the device-input store take it.
    void ChangeInput(int type, int string, int mb, const std::function<void(TDeviceInput &)> &change, int r3300 = 0)
    {
        TDeviceInputs inputs;
        TVeltoServerEngine engine(FServices);
        engine.DeviceInputs().GetDeviceInputsForMBString(r3300 == 0 ? FR3300 : r3300, string, inputs, type);
        for (TDeviceInput *input : inputs.Records())
            if (input->GetMBNum() == mb) {
                {
                    TItemUpdate bracket(*input);
                    change(*input);
                }
                engine.DeviceInputs().SaveDeviceInput(*input, true);
            }
    }

    // Runs one job of the type on the string through a job manager of its
    // own and answers it once it is done.
    std::optional<TListedJob> Run(int type, int string = String, int r3300 = 0)
    {
        FMessages.Clear();
        Start();
        Request(type, r3300, false, 0, string);
        return Outcome(2);
    }

    // The same until the job has been handed back for a retry.
    std::optional<TListedJob> RunToRetry(int type, int string = String, int r3300 = 0)
    {
        FMessages.Clear();
        Start();
        Request(type, r3300, false, 0, string);
        std::optional<TListedJob> found;
        WaitFor(
            [&] {
                const std::vector<TListedJob> jobs = Listing();
                if (jobs.size() == 1 && jobs[0].State == 0 && jobs[0].Attempt == 1 &&
                    Manager().GetActiveThreadCount() == 0)
                    found = jobs[0];
                return found.has_value();
            },
            30s);
        return found;
    }

    // Back to no manager and an empty queue, for the next job.
    void Reset()
    {
        FManager.reset();
        ClearLog();
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
    }

    std::vector<std::string> Announced(const std::string &first, const std::string &last, int r3300 = 0) const
    {
        const std::string id = std::to_string(r3300 == 0 ? FR3300 : r3300);
        return {first + ":" + id, last + ":" + id};
    }

    std::string StatusOf(int string)
    {
        const std::unique_ptr<TSiteStatus> status = TSiteStatus::Create();
        status->EndUpdate();
        return FServices.StatusCache().GetItem(FR3300, string, 2, status.get()) ? status->GetStatus() : "none";
    }

    static constexpr const char *Begin = "MLEVENT_MONOBLOCK_LIMITS_UPDATED_BEGIN";
    static constexpr const char *Finished = "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED";

    // The limits downloads' messages.
    TBusRecorder FMessages{[](const std::string &name) {
        return name.starts_with("MLEVENT_MONOBLOCK_LIMITS_UPDATED") || name.starts_with("MLEVENT_CONNECTION_STRING");
    }};
    TDeviceInputs FStored;
};

// ---- the register set ----

TEST_F(LimitsDownloads, TheStoredSoftwareChoosesTheRegisterSet)
{
    ConfigureString(1, 1, 2);
    CreateInputs("v2.3.59");
    const struct {
        const char *Software;
        bool Older;
    } cases[] = {
        {"v2.3.59", true},
        {"2.3.60", false},
        {"v5.4.2", false},
        {"v2.2.99", true},
        {"no version", true}, // compares equal
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Software);
        ChangeInput(StringVoltage, 1, 0, [](TDeviceInput &input) { input.SetFloatLimitHigh(NoValue); });
        StoreSoftware(c.Software);
        {
            TVeltoServerEngine engine(FServices);
            EXPECT_EQ(TLimitsDownload::IsLegacyRegister(engine, FR3300), c.Older);
        }
        const std::optional<TListedJob> job = Run(Limits);
        ASSERT_TRUE(job);
        // Only the newer register set writes the string's own limits.
        EXPECT_EQ(Input(StringVoltage, 1, 0).GetFloatLimitHigh(), c.Older ? NoValue : 56);
        EXPECT_EQ(Logged("[LimitsDownload]Updating limits for String:1 MBNum:1"), c.Older ? 0u : 1u);
        EXPECT_EQ(Logged("Updating limits for String:1 MBNum:1"), 1u);
        Reset();
    }
    TVeltoServerEngine engine(FServices);
    EXPECT_TRUE(TLimitsDownload::IsLegacyRegister(engine, 999)) << "a controller the engine does not list";
}

// ---- the older register set ----

TEST_F(LimitsDownloads, TheOlderRegisterSetTakesTheTableEntriesOfEachMonoblocksIndexes)
{
    ConfigureString(1, 1, 4);
    const struct {
        int Mb;
        int ChargeDischarge, Float;
        TR3300Simulator::TLimitPair ChargeDischargeLimits, FloatLimits;
    } monoblocks[] = {
        {1, 1, 16, TableEntry(1), TableEntry(16)}, // the first and the last entry
        {2, 0, 2, None, TableEntry(2)},            // index 0: no limits
        {3, 17, 0, None, None},                    // beyond the table
        {4, 5, 5, TableEntry(5), TableEntry(5)},
    };
    for (const auto &m : monoblocks)
        FSimulator.SetMBLimitIndexes(Slave, m.Mb, m.ChargeDischarge, m.Float);
    CreateInputs("v2.3.59");
    // What the controller does not give is reset.
    ChangeInput(MonoblockVoltage, 1, 1, [](TDeviceInput &input) {
        input.SetWarnFloatHigh(14);
        input.SetIdleLimitHigh(15);
    });
    FOptions.LimitsLogging = true;

    const std::optional<TListedJob> job = Run(Limits);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 0);
    EXPECT_EQ(job->Progress, 100);
    for (const auto &m : monoblocks) {
        SCOPED_TRACE(m.Mb);
        const TDeviceInput &input = Input(MonoblockVoltage, 1, m.Mb);
        EXPECT_EQ(Bands(input), Voltage(m.FloatLimits, m.ChargeDischargeLimits, IdleLow(1)));
        EXPECT_TRUE(NoWarnings(input));
        EXPECT_EQ(Bands(Input(OhmicValue, 1, m.Mb)), Same(NoValue, NoValue)) << "the older set writes no ohmic limits";
    }
    EXPECT_EQ(StatusOf(1), "Unknown");
    EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished));
    EXPECT_EQ(Logged("MBLimitsTable[0]=10.10,13.10"), 1u);
    EXPECT_EQ(Logged("MBLimitsTable[15]=11.60,14.60"), 1u);
    EXPECT_EQ(Logged("Determining limits for string:1 MB:3"), 1u);
    EXPECT_EQ(Logged("[Memory]Limits memory. String 1. Memory download queue item completed duration"), 1u);
}

TEST_F(LimitsDownloads, TheOlderRegisterSetIsDoneWithAStringWithoutMonoblockVoltageInputs)
{
    ConfigureString(1, 1, 2);
    CreateInputs("v2.3.59");
    const std::optional<TListedJob> job = Run(Limits, 2);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 0);
    EXPECT_EQ(StatusOf(2), "Unknown");
    EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished));
    EXPECT_EQ(Logged("Updating limits for String:"), 0u);
}

// The server's stop ends the download between monoblocks: what is left
// waits for the next run.
TEST_F(LimitsDownloads, ADownloadStoppedBetweenMonoblocksIsRetriedLater)
{
    ConfigureString(1, 1, 3);
    for (const int mb : {1, 2, 3})
        FSimulator.SetMBLimitIndexes(Slave, mb, 1, 1);
    CreateInputs("v2.3.59");
    FOptions.LegacyMonoblockPause = 60s;
    Start();
    Request(Limits);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<TListedJob> jobs = Listing();
        return jobs.size() == 1 && jobs[0].Progress == 33;
    }));
    const int key = Listing()[0].Job;
    FManager.reset();

    std::unique_ptr<TCvMemoryDownloadQueueItem> job;
    {
        TKroItemAccessLock access;
        job = access->Get<TCvMemoryDownloadQueueItem>(key);
    }
    EXPECT_EQ(job->GetDownloadState(), 0);
    EXPECT_EQ(job->GetAttempt(), 1);
    EXPECT_EQ(Logged("Memory download item changed to IDLE. Limited Failed Attempt=0"), 1u);
    EXPECT_FLOAT_EQ(Input(MonoblockVoltage, 1, 1).GetFloatLimitHigh(), static_cast<float>(TableEntry(1).High));
    EXPECT_EQ(Input(MonoblockVoltage, 1, 2).GetFloatLimitHigh(), NoValue);
}

// ---- the newer register set ----

TEST_F(LimitsDownloads, TheNewerRegisterSetTakesEachMonoblocksExtendedConfiguration)
{
    ConfigureString(1, 1, 3);
    const struct {
        int Mb;
        TR3300Simulator::TMBConfigEx Config;
        TR3300Simulator::TLimitPair ChargeDischarge, Float;
        float Baseline;
        int LimitPercent;
        TBands Ohmic;
        float OhmicBaseline;
        TBands Post;
    } monoblocks[] = {
        // Ohmic limit 3 of the table is 20 %; entry 16 is the table's last.
        {1,
         {.Zbase = 4000, .ZLimit = 3, .ChargeDischarge = 1, .Float = 16, .PostTempMax = 45, .PostTempMin = 10},
         TableEntry(1),
         TableEntry(16),
         4000,
         20,
         Same(4800, 3200),
         4000,
         Same(45, 10)},
        // No ohmic limit 40: neither a percentage nor a baseline; index 0.
        {2,
         {.Zbase = 5000, .ZLimit = 40, .ChargeDischarge = 0, .Float = 2},
         None,
         TableEntry(2),
         5000,
         static_cast<int>(NoValue),
         Same(NoValue, NoValue),
         NoValue,
         Same(NoValue, NoValue)},
        // A baseline that is no reading gives no ohmic band.
        {3,
         {.Zbase = 0xFFFF, .ZLimit = 3, .ChargeDischarge = 16, .Float = 0, .PostTempMax = 50, .PostTempMin = 0},
         TableEntry(16),
         None,
         -1000500,
         20,
         Same(NoValue, NoValue),
         -1000500,
         Same(50, 0)},
    };
    for (const auto &m : monoblocks)
        FSimulator.SetMBConfigEx(Slave, m.Mb, m.Config);
    CreateInputs("v5.4.2");
    FOptions.LimitsLogging = true;
    FOptions.FileExportEnabled = true;

    const std::optional<TListedJob> job = Run(Limits);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 0);
    EXPECT_EQ(job->Progress, 100);
    for (const auto &m : monoblocks) {
        SCOPED_TRACE(m.Mb);
        EXPECT_EQ(Bands(Input(MonoblockVoltage, 1, m.Mb)), Voltage(m.Float, m.ChargeDischarge, IdleLow(1)));
        const auto &ohmic = static_cast<const TDeviceInputImpedance &>(Input(OhmicValue, 1, m.Mb));
        EXPECT_EQ(ohmic.GetBaseline(), m.Baseline);
        EXPECT_EQ(ohmic.GetLimitPercent(), m.LimitPercent);
        EXPECT_EQ(Bands(ohmic), m.Ohmic);
        EXPECT_EQ(static_cast<const TDeviceInputOhmicBaseline &>(Input(OhmicBaseline, 1, m.Mb)).GetBaseline(),
                  m.OhmicBaseline);
        EXPECT_EQ(Bands(Input(PostTemperature, 1, m.Mb)), m.Post);
    }

    const auto &voltage = static_cast<const TDeviceInputStringVoltage &>(Input(StringVoltage, 1, 0));
    EXPECT_EQ(Bands(voltage), (TBands{56, 54, NoValue, NoValue, NoValue, NoValue, NoValue, 52}));
    EXPECT_FLOAT_EQ(voltage.GetMBVariationLimit(), 0.5f);
    const auto &current = static_cast<const TDeviceInputCurrent &>(Input(StringCurrent, 1, 0));
    EXPECT_EQ(Bands(current), (TBands{2.5f, -1.5f, NoValue, NoValue, 30.5f, NoValue, NoValue, -80.25f}));
    EXPECT_EQ(current.GetDischargeThreshold(), -1.5);
    EXPECT_EQ(Bands(Input(AmbientTemperature, 1, 0)), Same(40, 5));

    EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished));
    EXPECT_TRUE(std::filesystem::exists(FFolder / "Exports" / "North" / "SITE STRUCTURE.xml"));
    // Once for each of the monoblock's four inputs.
    EXPECT_EQ(Logged("[LimitsDownload]Determining limits for string:1 MB:2"), 4u);
    EXPECT_EQ(Logged("[LimitsDownload]-ZLimit:40"), 4u);
    EXPECT_EQ(Logged("ImpedanceLimitsTable[2]=20"), 1u);
}

TEST_F(LimitsDownloads, AStringInputThatFailsIsLoggedAndTheNextFollows)
{
    ConfigureString(1, 1, 1);
    CreateInputs("v5.4.2");
    ChangeInput(StringCurrent, 1, 0, [](TDeviceInput &input) { input.SetConnectionString("Index=x"); });
    const int current = Input(StringCurrent, 1, 0).GetDeviceInputID();

    const std::optional<TListedJob> job = Run(Limits);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 0);
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("Failed to update string limits for device: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Message.find("Failed to update string limits for device: " + std::to_string(current) +
                                    " string:1 type:TDeviceInputCurrent:"),
              std::string::npos)
        << lines[0].Message;
    EXPECT_EQ(lines[0].Level, kltException);
    EXPECT_EQ(Bands(Input(StringCurrent, 1, 0)), Same(NoValue, NoValue));
    EXPECT_EQ(Bands(Input(AmbientTemperature, 1, 0)), Same(40, 5));
}

// ---- failures ----

// An R3302 on its simulator, stored with its inputs as its configuration
// gives them: two strings, the first with four monoblocks that have ohmic
// values and baselines, the first of them an ohmic rise too.
class R3302LimitsDownloads : public LimitsDownloads {
protected:
    R3302LimitsDownloads()
    {
        const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FR3302Simulator.Address());
            info.SetPort(FR3302Simulator.Port(TR3302Listener::Http));
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(5000);
        });
        FLakeside = AddR3300("Lakeside", link);
        Announce("IMLEVENT_CIUPDATED", link);
        Announce("IMLEVENT_R3300UPDATED", FLakeside);
        FServices.SetR3302PoolClass([](const TServerServices &services) {
            TR3302LinkSettings settings;
            settings.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, settings);
        });
        FConfiguration = json::parse(TR3302Simulator::FixtureText("configuration.json"));
        for (json &item : FConfiguration["scope_hierarchy_items"])
            if (item["sh_id"] == 11)
                item["measurement_type_ids"].push_back(28);
        FConfiguration["measurement_types"].push_back({{"id", 28}, {"short_name", "Ohmic rise"}});
        SetConfiguration();
        FLimits = json::parse(TR3302Simulator::FixtureText("limits.json"));
        // 24.5 % rounds to 24: halves go to the even number.
        FLimits["ohmic_limits"].push_back({{"crit_high", 24.5},
                                           {"crit_low", nullptr},
                                           {"warn_high", nullptr},
                                           {"warn_low", nullptr},
                                           {"sh_id", 11},
                                           {"measurement_type_id", 28},
                                           {"string_state", 5}});
        FR3302Simulator.SetReply("GET", R3302SimPath::Limits, FLimits);
        TIntegerValuePairs counts, stored;
        TVeltoServerEngine(FServices).DeviceInputs().SynchVeltoToR3302(FLakeside, true, counts, stored);
        // String 1's newest continuous log: the baselines' averages.
        FR3302Simulator.SetContinuousLog(1, 1700006400,
                                         "Continuous log;string 1;1700006400\n"
                                         ",11|9|1,11|9|2,11|9|3,12|9|3\n"
                                         "1700006400,4100,4300,4200,3900\n");
        // String 2 has no continuous logs.
        FR3302Simulator.SetReply("GET", R3302SimPath::ContinuousList,
                                 {{"strings", {{{"string_index", 1}, {"utc_timestamps", {1699920000, 1700006400}}}}}});
    }

    ~R3302LimitsDownloads() override
    {
        FServices.CloseR3302Pool();
    }

    void SetConfiguration() { FR3302Simulator.SetReply("GET", R3302SimPath::Configuration, FConfiguration); }

    TR3302Simulator FR3302Simulator;
    json FConfiguration;
    json FLimits;
    int FLakeside = 0;
};

TEST_F(R3302LimitsDownloads, AFailingLimitsDownloadIsHandedBackForARetry)
{
    ConfigureString(1, 1, 1);
    FSimulator.SetMBLimitIndexes(Slave, 1, 1, 1);
    FSimulator.SetMBConfigEx(Slave, 1, {.ChargeDischarge = 1, .Float = 1});
    CreateInputs("v5.4.2");
    const TItemClass input = &TDeviceInput::StaticClass();
    const struct {
        const char *Name;
        std::string Software; // R3300; empty: the R3302
        const char *Reason;
    } cases[] = {
        {"older register set", "v2.3.59", "Limited Failed"},
        {"newer register set", "v5.4.2", "Failed to download Monitor Limits"},
        {"R3302", "", "Failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<TListedJob> job;
        if (c.Software.empty()) {
            FR3302Simulator.SetReply("GET", R3302SimPath::Configuration, json::object(), 500);
            job = RunToRetry(Limits, -2, FLakeside);
            SetConfiguration();
        } else {
            StoreSoftware(c.Software);
            // No input can be saved with a float high limit.
            const TRefusedRows refused(input, TRefusedRows::Column(input, "FloatLimitHigh") + " = -1000000");
            job = RunToRetry(Limits);
        }
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 1);
        EXPECT_EQ(Logged("Memory download exception: "), 1u);
        EXPECT_EQ(Logged(std::string("Memory download item changed to IDLE. ") + c.Reason + " Attempt=0"), 1u);
        EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished, c.Software.empty() ? FLakeside : FR3300));
        Reset();
    }
}

// ---- R3302 ----

TEST_F(R3302LimitsDownloads, LimitsNamesVersionsAndTheBaselinesOfSubTypeZero)
{
    FConfiguration["system_info"]["software_version"] = "2.5.0";
    FConfiguration["scope_hierarchy_items"][2]["name"] = "Block A";
    SetConfiguration();
    FOptions.FileExportEnabled = true;
    const struct {
        const char *Name;
        int SubType;
        bool BaselineOption;
        bool Baselines;
    } cases[] = {
        {"sub-type 0", 0, true, true},
        {"sub-type 1", 1, true, false},
        {"baselines off", 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const int mb : {1, 2})
            ChangeInput(
                OhmicValue, 1, mb,
                [](TDeviceInput &input) {
                    auto &ohmic = static_cast<TDeviceInputImpedance &>(input);
                    ohmic.SetBaseline(NoValue);
                    ohmic.SetLimitPercent(0);
                },
                FLakeside);
        Change<TCvR3300>(FLakeside, [&](TCvR3300 &r3300) { r3300.SetMonitorSubType(c.SubType); });
        FOptions.Baseline = c.BaselineOption;

        const std::optional<TListedJob> job = Run(Limits, -2, FLakeside);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 0);
        EXPECT_EQ(job->Progress, 100);
        EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished, FLakeside));

        const TDeviceInput &block = Input(MonoblockVoltage, 1, 1, FLakeside);
        EXPECT_EQ(block.GetDeviceName(), "Block A");
        EXPECT_FLOAT_EQ(block.GetFloatLimitHigh(), 14.4f);
        EXPECT_EQ(TVeltoServerEngine(FServices).Sites().GetR3300(FLakeside)->GetSoftwareVersion(), "2.5.0");

        const auto &ohmic = static_cast<const TDeviceInputImpedance &>(Input(OhmicValue, 1, 1, FLakeside));
        EXPECT_EQ(ohmic.GetBaseline(), c.Baselines ? 4200 : NoValue);
        EXPECT_EQ(ohmic.GetLimitPercent(), c.Baselines ? 24 : 0);
        if (c.Baselines) {
            EXPECT_EQ(ohmic.GetLimit(), 7500) << "its own float high limit";
        }
        const auto &second = static_cast<const TDeviceInputImpedance &>(Input(OhmicValue, 1, 2, FLakeside));
        EXPECT_EQ(second.GetBaseline(), c.Baselines ? 3900 : NoValue) << "a monoblock without ohmic rise";
        EXPECT_EQ(Logged("[Limits][Baseline]Using summary:1700006400 for string:1 baseline"), c.Baselines ? 1u : 0u);
        EXPECT_EQ(Logged("[Limits][Baseline]Failed to update baseline for string:2:No summary downloads available"),
                  c.Baselines ? 1u : 0u);
        EXPECT_TRUE(std::filesystem::exists(FFolder / "Exports" / "North Substation" / "SITE STRUCTURE.xml"));
        Reset();
    }
}

// ---- the mapping ----

TEST_F(LimitsDownloads, TheMappingJobPlacesEachMonoblockOnItsModule)
{
    ConfigureString(1, 1, 4);
    ConfigureString(3, 10, 10);
    CreateInputs("v5.4.2");
    // Since the inputs were made the monoblocks have moved, and string 1
    // has lost monoblock 4, which so has no mapping entry.
    FSimulator.SetStringConfig(Slave, 1, 1, 3, TTransducer{0, 1}, TTransducer{0, 1});
    FSimulator.SetModuleMappings(Slave, 1, {{0, 12, true}, {3, 85, true}, {2, 44, true}, {0, 99, true}});
    FSimulator.SetModuleMappings(Slave, 10, {{2, 45, false}});
    const std::string fourth = Input(MonoblockVoltage, 1, 4).GetConnectionString();
    FLogMapping = true;

    const struct {
        int String;
        std::vector<std::pair<int, std::string>> Placed; // by monoblock
        int Written;
    } cases[] = {
        {1,
         {{1, "Index=1,MBIndex=1,Mon=0,Port=2,Pos=2,Chan=12"},
          {2, "Index=1,MBIndex=2,Mon=3,Port=1,Pos=5,Chan=85"},
          {3, "Index=1,MBIndex=3,Mon=2,Port=5,Pos=4,Chan=44"},
          {4, fourth}},
         12},
        // One monoblock: done once it is.
        {3, {{10, "Index=3,MBIndex=10,Mon=2,Port=5,Pos=5,Chan=45"}}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.String);
        const std::optional<TListedJob> job = Run(Mapping, c.String);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 0);
        EXPECT_EQ(job->Progress, 100);
        for (const auto &[mb, location] : c.Placed)
            for (const int type : {MonoblockVoltage, OhmicValue, PostTemperature})
                EXPECT_EQ(Input(type, c.String, mb).GetConnectionString(), location) << mb << " " << type;
        EXPECT_EQ(FMessages.Messages(), Announced("MLEVENT_CONNECTION_STRING_UPDATE_BEGIN",
                                                  "MLEVENT_CONNECTION_STRING_UPDATE_FINISHED"));
        // Each configured string by its own number.
        EXPECT_EQ(Logged("[ConnectionString]Processing string:1"), 1u);
        EXPECT_EQ(Logged("[ConnectionString]Processing string:3"), 1u);
        EXPECT_EQ(Logged("[ConnectionString]Processing string:2"), 0u);
        EXPECT_EQ(Logged("[ConnectionString]Write back DI count:" + std::to_string(c.Written)), 1u);
        Reset();
    }
    // The job of string 3 left string 1 as its own job had placed it.
    EXPECT_EQ(Input(OhmicValue, 1, 3).GetConnectionString(), "Index=1,MBIndex=3,Mon=2,Port=5,Pos=4,Chan=44");
}

// ---- the action ----

TEST_F(LimitsDownloads, TheForcedLimitsUpdateBringsEveryStringTheControllersLimits)
{
    ConfigureString(1, 1, 2);
    ConfigureString(2, 3, 4);
    for (const int mb : {1, 2, 3, 4})
        FSimulator.SetMBConfigEx(Slave, mb, {.Zbase = 4000, .ZLimit = 3, .ChargeDischarge = mb, .Float = 16});
    CreateInputs("v5.4.2");
    RegisterServerActions();
    RegisterMemoryDownloadWorker(FOptions);
    TCvJobManager &jobs = FServices.Jobs();
    jobs.SetOptions({.CacheRefresh = 0ms, .ShutdownWait = 20s});
    jobs.SetThreadPollInterval(0);
    jobs.SetMaxThreadCount(5);
    jobs.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return jobs.Active(); }));

    TCvActionQueue queue(FServices);
    queue.AddActionToQueue("ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE", false, std::to_string(FR3300) + ",0");
    TCvMemoryDownloadQueueItems listed;
    ASSERT_TRUE(WaitFor(
        [&] {
            listed.Clear();
            TDateTime since;
            jobs.AssignCurrentQueueItems(listed, since);
            return listed.Count() == 1 && listed.GetItem(0)->GetDownloadState() == 2 &&
                   jobs.GetActiveThreadCount() == 0;
        },
        30s));
    const TCvMemoryDownloadQueueItem &job = *listed.GetItem(0);
    EXPECT_EQ(job.GetDownloadType(), Limits);
    EXPECT_EQ(job.GetMonoblockStringIndex(), -2);
    EXPECT_FALSE(DecodeDelete(job.GetPriority()));
    for (const auto &[string, mb] : {std::pair{1, 1}, {1, 2}, {2, 3}, {2, 4}}) {
        SCOPED_TRACE(mb);
        EXPECT_EQ(Bands(Input(MonoblockVoltage, string, mb)), Voltage(TableEntry(16), TableEntry(mb), IdleLow(string)));
        EXPECT_EQ(static_cast<const TDeviceInputImpedance &>(Input(OhmicValue, string, mb)).GetLimitPercent(), 20);
    }
    for (const int string : {1, 2}) {
        EXPECT_EQ(Input(StringVoltage, string, 0).GetFloatLimitHigh(), 56);
        EXPECT_EQ(Bands(Input(AmbientTemperature, string, 0)), Same(40, 5));
    }
    EXPECT_EQ(FMessages.Messages(), Announced(Begin, Finished));
}

} // namespace
