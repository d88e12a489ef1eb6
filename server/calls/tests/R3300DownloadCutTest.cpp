// A memory download of the running server whose database attachment is cut
// while it inserts the samples.

#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uIntegerList.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "testing/uAttachmentCut.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
constexpr int String = 1;
constexpr int Blocks = 4;
constexpr int Inputs = 3 + Blocks;
// A charge memory holds 50 samples of each input.
constexpr int PerInput = 50;
constexpr int ChargeDownload = 0;

// The tables and columns of the records the test reads, as the framework
// names them in the world's database.
struct TNames {
    std::string Samples, SampleHeader, SampleTime;
    std::string Headers, HeaderKey, HeaderMode;
    std::string Jobs, JobType, JobState, JobAttempt;
};

class R3300DownloadCut : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Jobs handed back for a retry run again a second later.
        FWorld = std::make_unique<TR3300HandlerWorld>(
            std::vector<TServerDaemon::TSetting>{{"DEBUGING", "DOWNLOAD_MGR_THREAD_INTERVAL", "1"}},
            [](TR3300HandlerWorld &world) { Store(world); });
    }
    static void TearDownTestSuite() { FWorld.reset(); }

    // The controller with string 1 of four monoblocks, a current transducer
    // and a temperature sensor, its clock at noon, and a full charge memory
    // of the string whose samples all differ.
    static void Store(TR3300HandlerWorld &world)
    {
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        simulator.SetSiteName(Slave, "North");
        simulator.SetBusProtocolII(Slave, true);
        simulator.SetStringConfig(Slave, String, 1, Blocks, TR3300Simulator::TTransducer{0, 1},
                                  TR3300Simulator::TTransducer{0, 1});
        simulator.SetClock(Slave, "2024-03-01 12:00:00");
        std::vector<TR3300Simulator::TMemoryInput> inputs;
        const auto memory = [&](int kind, int channel, double first, double step) {
            std::vector<std::optional<double>> samples;
            for (int i = 0; i < PerInput; ++i)
                samples.push_back(first + i * step);
            samples.resize(80);
            inputs.push_back({kind, channel, samples});
        };
        memory(MT_StringVoltage, String, 52, 0.1);
        memory(MT_StringCurrent, String, 20, -0.1);
        memory(MT_StringTemperature, String, 20, 0.1);
        for (int mb = 1; mb <= Blocks; ++mb)
            memory(MT_Voltage, mb, 13, 0.01);
        simulator.SetChargeMemory(Slave, String, {.Start = "2024-03-01 09:00:00", .Interval = 60, .Inputs = inputs});

        TKroItemAccessLock access;
        const auto field = [&](TItemClass itemClass, const char *name) {
            return access->PropertyNameToField(itemClass, name);
        };
        const TItemClass sample = &TDeviceInputDataDetail::StaticClass();
        const TItemClass header = &TDeviceInputDataHeader::StaticClass();
        const TItemClass job = &TCvMemoryDownloadQueueItem::StaticClass();
        FNames = {access->ClassNameToTable(sample), field(sample, "DeviceInputDataHeaderID"),
                  field(sample, "RecordedTime"),    access->ClassNameToTable(header),
                  field(header, "DeviceInputDataHeaderID"), field(header, "Mode"),
                  access->ClassNameToTable(job),    field(job, "DownloadType"),
                  field(job, "DownloadState"),      field(job, "Attempt")};
    }

    // The first column of the first row, on an attachment of the test's own.
    static std::int64_t Value(const std::string &sql)
    {
        TFbAttachment attachment = TFbAttachment::Attach(FWorld->Database().Params());
        TFbTransaction transaction(attachment);
        TFbStatement select(transaction, sql);
        select.Open(transaction);
        const std::int64_t value = select.Column(0).AsInteger();
        select.Close();
        transaction.Commit();
        return value;
    }

    static std::int64_t ChargeHeaders()
    {
        return Value("SELECT COUNT(*) FROM " + FNames.Headers + " WHERE " + FNames.HeaderMode + " = 'C'");
    }
    static std::int64_t Samples() { return Value("SELECT COUNT(*) FROM " + FNames.Samples); }
    // The charge job's state and attempts, as state * 10 + attempt; -1
    // while there is none.
    static std::int64_t ChargeJob()
    {
        return Value("SELECT COALESCE(MAX(" + FNames.JobState + " * 10 + " + FNames.JobAttempt + "), -1) FROM " +
                     FNames.Jobs + " WHERE " + FNames.JobType + " = " + std::to_string(ChargeDownload));
    }

    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
    static inline TNames FNames;
};

} // namespace

// The server's attachment that inserts the samples is cut half-way through:
// the job stores nothing, so that its retry does not take the memory for
// stored, and the retry stores every sample of the memory once.
TEST_F(R3300DownloadCut, ADownloadCutOffWhileInsertingItsSamplesIsStoredWholeByItsRetry)
{
    const std::unique_ptr<TCvClientConnection> client = FWorld->LogIn(FWorld->User());
    {
        // In the bulk insert's second round trip, past rows already sent.
        TAttachmentCut cut(FWorld->Database(), FNames.Samples, 250, FWorld->Daemon().Pid());
        client->Call(
            "RPC_FORCESITEMEMORYCHECK",
            [&](auto &w) {
                w.AddInteger(FWorld->R3300());
                w.AddInteger(String);
                w.AddIntegers(ListOf({ChargeDownload}));
                w.AddBoolean(false);
            },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ASSERT_TRUE(cut.Cut(60s));
    }
    // Handed back for its retry, which ran: done, or purged once done.
    ASSERT_TRUE(WaitFor(
        [] {
            const std::int64_t job = ChargeJob();
            return job >= 20 || job == -1;
        },
        60s))
        << ChargeJob();
    const std::string log = FWorld->Daemon().Log();
    EXPECT_NE(log.find("Failed to save the downloaded memories: "), std::string::npos);
    EXPECT_EQ(ChargeHeaders(), Inputs);
    EXPECT_EQ(Samples(), Inputs * PerInput);
    // Each header with its own samples, each sample once.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + FNames.Headers + " h WHERE (SELECT COUNT(DISTINCT s." +
                    FNames.SampleTime + ") FROM " + FNames.Samples + " s WHERE s." + FNames.SampleHeader + " = h." +
                    FNames.HeaderKey + ") = " + std::to_string(PerInput)),
              Inputs);
}
