#include "reportserver/uReportDataGenerator.h"
#include "reportserver/uReportLauncherThreadInfo.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uReportDatabase.h"
#include "testing/uTestGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace reportserver;

namespace {

using namespace std::chrono_literals;
using TSteadyTime = std::chrono::steady_clock::time_point;

// The log as it arrives, each line with the moment it came, in place of the
// fixture's capture (the sink is process-wide: one at a time). The thread
// that logs a line containing the text to hold at waits at the gate until
// the test opens it. Thread-safe: lines arrive from any thread and are read
// under one lock.
class TTimedLog {
public:
    struct TLine {
        std::string Message;
        TKroLogType Level;
        TSteadyTime At;
    };

    explicit TTimedLog(std::string holdAt = {})
    {
        {
            const std::lock_guard guard(Lock());
            Store().clear();
            HoldAt() = std::move(holdAt);
        }
        Gate().Reset();
        KroLogSetSink(&Append);
    }
    ~TTimedLog()
    {
        KroLogSetSink(nullptr);
        Gate().Open();
    }
    TTimedLog(const TTimedLog &) = delete;
    TTimedLog &operator=(const TTimedLog &) = delete;

    static TTestGate &Gate()
    {
        static TTestGate gate;
        return gate;
    }

    static bool WaitFor(std::string_view text, std::chrono::milliseconds limit = 60s)
    {
        std::unique_lock guard(Lock());
        return Arrived().wait_for(guard, limit, [&] {
            return std::ranges::any_of(Store(), [&](const TLine &line) { return line.Message.find(text) != std::string::npos; });
        });
    }

    // The lines at the level that contain the text, in order.
    static std::vector<TLine> Containing(std::string_view text, TKroLogType level)
    {
        const std::lock_guard guard(Lock());
        std::vector<TLine> found;
        for (const TLine &line : Store())
            if (line.Level == level && line.Message.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    static std::mutex &Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::condition_variable &Arrived()
    {
        static std::condition_variable arrived;
        return arrived;
    }
    static std::vector<TLine> &Store()
    {
        static std::vector<TLine> lines;
        return lines;
    }
    static std::string &HoldAt()
    {
        static std::string text;
        return text;
    }
    static void Append(const std::string &entry, TKroLogType level)
    {
        // Entries read TAB + thread name + TAB + message.
        const auto tab = entry.find('\t', 1);
        std::string message = tab == std::string::npos ? entry : entry.substr(tab + 1);
        bool hold = false;
        {
            const std::lock_guard guard(Lock());
            hold = !HoldAt().empty() && message.find(HoldAt()) != std::string::npos;
            Store().push_back({std::move(message), level, std::chrono::steady_clock::now()});
            Arrived().notify_all();
        }
        if (hold)
            Gate().Pass();
    }
};

constexpr double Minute = 1.0 / 1440.0;
constexpr int CurrentVersion = 3;

// Three minutes at -20 A from the start as the string's voltage and current
// recorded them: enough to compute a discharge summary from.
std::vector<TReportSample> Discharging(TDateTime start, float rest, float low)
{
    std::vector<TReportSample> samples;
    for (int minute = 0; minute <= 4; ++minute)
        samples.push_back({start + minute * Minute, minute == 0 || minute == 4 ? rest : low});
    return samples;
}

// A controller with one string of two blocks, its string voltage and
// current recorded in a discharge at `start`.
struct TSeededString {
    int Site = 0;
    TReportDischargeStringInputs Inputs;
    int VoltageHeader = 0;
    int CurrentHeader = 0;
};

// The report database with the suite's services, their direct-SQL path and
// device-input store on it, for the whole program: the schema is built once per process.
class ReportDataGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterReportServerClasses();
        FDatabase = std::make_unique<TReportDatabase>();
        FServices = std::make_unique<TServerServices>(ServerParameters());
        const TFbConnectionParams &params = FDatabase->Database().Params();
        Services().Database().Init(params.Database, params.User, params.Password);
    }

    static void TearDownTestSuite()
    {
        FServices.reset();
        FDatabase.reset();
    }

    static TReportDatabase &Db() { return *FDatabase; }

    static TSeededString AddString(const std::string &name, TDateTime start)
    {
        TSeededString seeded;
        seeded.Site = Db().AddR3300Site(name);
        seeded.Inputs = Db().AddDischargeStrings(
            seeded.Site, {{.Number = 1, .Monoblocks = 2, .DischargeThreshold = -5.0}})[0];
        seeded.VoltageHeader = Db().AddDataHeader(seeded.Inputs.StringInput, start, "D", Discharging(start, 54.0F, 50.0F));
        seeded.CurrentHeader = Db().AddDataHeader(seeded.Inputs.CurrentInput, start, "D", Discharging(start, 0.0F, -20.0F));
        return seeded;
    }

    // The store takes the inputs seeded since its last load.
    static void Reload() { Services().DeviceInputs().Reload(); }

    // Runs the walk at full speed to its end.
    static void RunToTheEnd()
    {
        const TReportDataGenerator generator(Services(), true);
        ASSERT_TRUE(TLogCapture::WaitFor("Report Data upgrade complete", 1, std::chrono::seconds(60)));
    }

    static std::optional<TReportStoredHeader> Stored(int input, int key)
    {
        for (const TReportStoredHeader &header : Db().StoredHeaders(input))
            if (header.Key == key)
                return header;
        return std::nullopt;
    }

    static TServerServices &Services() { return *FServices; }

    TLogCapture FLog;
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    // The suite's services, over the database above, so made after it and
    // freed before it.
    static inline std::unique_ptr<TServerServices> FServices;
};

TEST_F(ReportDataGenerator, PlainHeadersBecomeSummariesUnderNewKeysWithTheirSamples)
{
    const TDateTime start = EncodeDateTime(2026, 3, 10, 10, 0, 0, 0);
    const TSeededString seeded = AddString("Upgraded", start);
    Reload();
    RunToTheEnd();

    const std::vector<TReportStoredHeader> headers = Db().StoredHeaders(seeded.Inputs.StringInput);
    ASSERT_EQ(headers.size(), 1U);
    const TReportStoredHeader &summary = headers[0];
    EXPECT_NE(summary.Key, seeded.VoltageHeader);
    EXPECT_EQ(summary.ClassName, "TDischargeSummaryHeader");
    EXPECT_EQ(summary.Mode, "D");
    EXPECT_GE(summary.Version, CurrentVersion);
    EXPECT_EQ(summary.StartDate, start);
    EXPECT_NE(summary.StartTime.Value, 0.0);
    EXPECT_EQ(summary.Samples, 5);
    EXPECT_EQ(Logged("Updated discharge for monitor " + std::to_string(seeded.Site) + " string 1", kltVerbose).size(),
              1U);

    // The current's header is of another input: it stays as it was.
    const std::optional<TReportStoredHeader> current = Stored(seeded.Inputs.CurrentInput, seeded.CurrentHeader);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->ClassName, "TDeviceInputDataHeader");
    EXPECT_EQ(current->Samples, 5);
}

TEST_F(ReportDataGenerator, OutdatedSummariesAreRecalculatedInPlaceAndCurrentOnesLeft)
{
    const TDateTime start = EncodeDateTime(2026, 3, 12, 10, 0, 0, 0);
    const TSeededString seeded = AddString("Recalculated", start);
    const TDateTime later = start + 1.0;
    const int outdated = Db().AddDischargeSummaryHeader(seeded.Inputs.StringInput, later, 2, Discharging(later, 54.0F, 50.0F));
    Db().AddDataHeader(seeded.Inputs.CurrentInput, later, "D", Discharging(later, 0.0F, -20.0F));
    const TDateTime evaluatedStart = start + 2.0;
    const int evaluated = Db().AddEvaluatedDischargeHeader(seeded.Inputs.StringInput, evaluatedStart, 600, 12.5F);
    const std::optional<TReportStoredHeader> before = Stored(seeded.Inputs.StringInput, evaluated);
    Reload();
    RunToTheEnd();

    const std::optional<TReportStoredHeader> recalculated = Stored(seeded.Inputs.StringInput, outdated);
    ASSERT_TRUE(recalculated);
    EXPECT_GE(recalculated->Version, CurrentVersion);
    EXPECT_NE(recalculated->StartTime.Value, 0.0);
    EXPECT_EQ(recalculated->Samples, 5);

    const std::optional<TReportStoredHeader> kept = Stored(seeded.Inputs.StringInput, evaluated);
    ASSERT_TRUE(kept && before);
    EXPECT_EQ(kept->Version, before->Version);
    EXPECT_EQ(kept->StartTime, before->StartTime);
    EXPECT_EQ(kept->EndTime, before->EndTime);
    EXPECT_EQ(Logged("Updated discharge for monitor " + std::to_string(seeded.Site) + " string 1", kltVerbose).size(),
              2U);
}

TEST_F(ReportDataGenerator, HeadersOfADeletedControllerStayAsTheyWere)
{
    const TDateTime start = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);
    const TSeededString seeded = AddString("Deleted", start);
    // Deleted after the store loaded it: only the walk's own list of the
    // stored controllers leaves it out.
    Reload();
    Db().SetR3300Deleted(seeded.Site, true);
    RunToTheEnd();

    const std::optional<TReportStoredHeader> header = Stored(seeded.Inputs.StringInput, seeded.VoltageHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->ClassName, "TDeviceInputDataHeader");
    EXPECT_EQ(header->Samples, 5);
    EXPECT_EQ(Db().StoredHeaders(seeded.Inputs.StringInput).size(), 1U);
    Db().SetR3300Deleted(seeded.Site, false);
}

TEST_F(ReportDataGenerator, AtFullSpeedTheWalkStartsAtOnceAndCountsTheDischargeHeaders)
{
    AddString("Counted", EncodeDateTime(2026, 3, 16, 10, 0, 0, 0));
    Reload();
    RunToTheEnd();
    EXPECT_TRUE(Logged("Report Data Generator pausing", kltVerbose).empty());
    EXPECT_EQ(Logged("Report Data Generator running", kltVerbose).size(), 1U);
    const std::vector<std::string> counted = Logged("Report Data Generator processing ", kltVerbose);
    ASSERT_EQ(counted.size(), 1U);
    EXPECT_TRUE(counted[0].ends_with(" records")) << counted[0];
    EXPECT_TRUE(Logged("Error procecessing data header:", kltError).empty());
    EXPECT_TRUE(Logged("Report Data Generator exception - ", kltError).empty());
}

TEST_F(ReportDataGenerator, StoppingDuringTheFirstMinuteEndsTheThreadAtOnce)
{
    const TSeededString seeded = AddString("Paused", EncodeDateTime(2026, 3, 18, 10, 0, 0, 0));
    Reload();
    auto generator = std::make_unique<TReportDataGenerator>(Services(), false);
    ASSERT_TRUE(TLogCapture::WaitFor("Report Data Generator pausing"));
    const auto asked = std::chrono::steady_clock::now();
    generator.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_TRUE(Logged("Report Data Generator running", kltVerbose).empty());
    const std::optional<TReportStoredHeader> header = Stored(seeded.Inputs.StringInput, seeded.VoltageHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->ClassName, "TDeviceInputDataHeader");
}

TEST_F(ReportDataGenerator, AHeaderReplacedAfterTheKeysWereReadIsSkippedQuietlyAndTheWalkGoesOn)
{
    const TDateTime start = EncodeDateTime(2026, 3, 20, 10, 0, 0, 0);
    const TSeededString first = AddString("Raced one", start);
    const TSeededString second = AddString("Raced two", start + 1.0);
    Reload();
    const TTimedLog log("Report Data Generator processing ");
    const TReportDataGenerator generator(Services(), true);
    // The walk holds its list of keys and has loaded none of the headers.
    ASSERT_TRUE(TTimedLog::Gate().WaitUntilEntered());

    // Another party (a report) replaces whichever of the two string headers
    // the walk would come to first, so that the other one comes after it.
    TVeltoServerEngine engine(Services());
    TIntegerList keys;
    engine.Jobs().GetAllDeviceInputHeaderIDsByMode(keys, "D");
    const bool firstFirst = keys.IndexOf(first.VoltageHeader) < keys.IndexOf(second.VoltageHeader);
    const TSeededString &raced = firstFirst ? first : second;
    const TSeededString &next = firstFirst ? second : first;
    const std::unique_ptr<TDeviceInput> input = engine.DeviceInputs().GetDeviceInputByID(raced.Inputs.StringInput);
    ASSERT_TRUE(input);
    TDeviceInputDataHeaders headers;
    headers.InsertItem(engine.Jobs().GetDeviceInputHeaderByID(raced.VoltageHeader));
    const int replacement = UpgradeDischargeHeader(engine, headers, 0, *input).GetPrimaryKey();
    ASSERT_NE(replacement, raced.VoltageHeader);
    TTimedLog::Gate().Open();
    ASSERT_TRUE(TTimedLog::WaitFor("Report Data upgrade complete"));

    EXPECT_TRUE(TTimedLog::Containing("Error procecessing data header:", kltError).empty());
    EXPECT_TRUE(TTimedLog::Containing("Report Data Generator exception - ", kltError).empty());
    const std::vector<TReportStoredHeader> racedHeaders = Db().StoredHeaders(raced.Inputs.StringInput);
    ASSERT_EQ(racedHeaders.size(), 1U);
    EXPECT_EQ(racedHeaders[0].Key, replacement);
    EXPECT_EQ(racedHeaders[0].Samples, 5);

    const std::vector<TReportStoredHeader> nextHeaders = Db().StoredHeaders(next.Inputs.StringInput);
    ASSERT_EQ(nextHeaders.size(), 1U);
    EXPECT_NE(nextHeaders[0].Key, next.VoltageHeader);
    EXPECT_EQ(nextHeaders[0].ClassName, "TDischargeSummaryHeader");
    EXPECT_EQ(TTimedLog::Containing("Updated discharge for monitor " + std::to_string(next.Site) + " string 1",
                                    kltVerbose).size(),
              1U);
}

TEST_F(ReportDataGenerator, SlowlyTheWalkWaitsFirstAndThenAfterEveryHeader)
{
    AddString("Slow", EncodeDateTime(2026, 3, 22, 10, 0, 0, 0));
    Reload();
    constexpr TReportDataGeneratorPauses Pauses{.First = 600ms, .AfterHeader = 100ms};
    const TTimedLog log;
    {
        const TReportDataGenerator generator(Services(), false, Pauses);
        ASSERT_TRUE(TTimedLog::WaitFor("Report Data upgrade complete"));
    }
    const auto at = [](std::string_view text) {
        const std::vector<TTimedLog::TLine> lines = TTimedLog::Containing(text, kltVerbose);
        EXPECT_EQ(lines.size(), 1U) << text;
        return lines.empty() ? TSteadyTime() : lines[0].At;
    };
    const std::vector<TTimedLog::TLine> counted = TTimedLog::Containing("Report Data Generator processing ", kltVerbose);
    ASSERT_EQ(counted.size(), 1U);
    const int headers = std::stoi(counted[0].Message.substr(std::string_view("Report Data Generator processing ").size()));
    ASSERT_GE(headers, 2);

    const auto first = at("Report Data Generator running") - at("Report Data Generator pausing");
    EXPECT_GE(first, Pauses.First);
    EXPECT_LT(first, Pauses.First + 5s);
    // Every header, the last included, is followed by its pause.
    const auto walk = at("Report Data upgrade complete") - at("Report Data Generator processing ");
    EXPECT_GE(walk, headers * Pauses.AfterHeader) << headers << " headers";
    EXPECT_LT(walk, headers * (Pauses.AfterHeader + 2s)) << headers << " headers";
    EXPECT_TRUE(TTimedLog::Containing("Error procecessing data header:", kltError).empty());
}

} // namespace
