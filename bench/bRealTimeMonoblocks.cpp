// A client's live monoblock view of a 240-monoblock lithium string (block
// voltage and temperature per monoblock, 30 modules) served from a fresh
// real-time cache entry: calls per second of
// GetRealTimeDataPointsWithLimitsForMonoblocks from 8 threads, each with its
// own engine. The yardstick is the plain copy out of the same cache entry
// (GetRealTimeDataPointsForMonoblocks) from 8 threads, so the ratio is what
// attaching the limits costs on top of serving the cached points.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uRealTimeCacheSite.h"
#include "server/uServerClasses.h"
#include "server/settings/uServerParameters.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uStoredRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Monoblocks = 240;
constexpr int BlocksPerModule = 8;
constexpr int StringNumber = 1;
constexpr int Threads = 8;
// Block voltage and temperature per monoblock, four module values per module.
constexpr int PointsPerCall = 2 * Monoblocks + 4 * Monoblocks / BlocksPerModule;

// Settings and services of the benchmark's own, the database with the
// controller and its inputs, the controller registry and the device-input
// store loaded from it, the cache entry filled as a controller read fills it,
// and one engine per thread.
struct TSetup {
    TSetup()
        : Database(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
              RegisterFrameworkClasses();
              RegisterModelClasses();
              RegisterServerClasses();
          })
    {
        const int settings = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.2");
            info.SetPort(80);
            info.SetEnabled(true);
            info.SetMonitorType(2);
        });
        R3302 = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName("Bench");
            r3300.SetConnectionInfoID(settings);
            r3300.SetModBusAddress(247);
            r3300.SetMonitorType(2);
        });
        // Stored in one go: each lock of the item access may open a connection.
        TDeviceInputs inputs;
        const auto add = [&](int type, int monoblock, int level, float low, float high) {
            auto &input = static_cast<TDeviceInput &>(*inputs.Add(TAltOODB::DeviceTypeToItemClass(type)));
            input.SetR3300ID(R3302);
            input.SetMBStringNum(StringNumber);
            input.SetMBNum(monoblock);
            input.SetDeviceLevel(level);
            input.SetDeviceType(std::to_string(type));
            input.SetDeviceName("String 1 input " + std::to_string(type) + "/" + std::to_string(monoblock));
            input.SetConnectionString(EncodeMBConnString(StringNumber, monoblock));
            input.SetFloatLimitLow(low);
            input.SetFloatLimitHigh(high);
            input.EndUpdate();
        };
        for (int monoblock = 1; monoblock <= Monoblocks; ++monoblock) {
            add(1, monoblock, 3, 3.0f, 3.5f);
            add(7, monoblock, 3, 5.0f, 40.0f);
        }
        for (int first = 1; first <= Monoblocks; first += BlocksPerModule)
            add(70, first, 4, -1000000, 0.1f);
        {
            TKroItemAccessLock access;
            access->PutInstances(inputs);
        }

        const TFbConnectionParams &params = Database.Database().Params();
        Services.Database().Init(params.Database, params.User, params.Password);
        Services.CloseDeviceInputs();
        TDeviceInputControl &store = Services.DeviceInputs();
        Services.CloseControllers();
        if (Services.Controllers().GetMonitorType(R3302) != 2)
            throw std::runtime_error("the registry does not know the controller");

        TDeviceInputs stored;
        store.GetDeviceInputsForMBString(R3302, StringNumber, stored);
        Services.CloseRealTimeCache();
        TIntegerList strings;
        strings.Add(StringNumber);
        const std::shared_ptr<TRealTimeCacheSite> entry =
            Services.RealTimeCache().GetSiteCache("SUMMARY", R3302, strings);
        TRealTimeDataLock lock(*entry);
        for (int monoblock = 1; monoblock <= Monoblocks; ++monoblock) {
            const auto point = [&](int type, int input, double value) {
                TDataPoint &added = *lock.Data().Add();
                added.SetMeasurementType(type);
                added.SetR3300ID(R3302);
                added.SetStringNumber(StringNumber);
                added.SetMonoblockNumber(monoblock);
                added.SetDeviceInputId(input);
                added.SetValue(value);
                added.SetTimestamp(Now());
                added.EndUpdate();
            };
            point(1, inputs.GetItem(2 * (monoblock - 1))->GetDeviceInputID(), 3.3 + monoblock % 7 * 0.01);
            point(7, inputs.GetItem(2 * (monoblock - 1) + 1)->GetDeviceInputID(), 20 + monoblock % 5);
        }
        TEngineRealTime::AddR3302MBRealTimeModuleSum(stored, lock.Data());
        entry->SetTimestamp(Now());

        for (int thread = 0; thread < Threads; ++thread)
            Engines.push_back(std::make_unique<TVeltoServerEngine>(Cache, Services));
    }
    ~TSetup()
    {
        Engines.clear();
        Services.CloseRealTimeCache();
        Services.CloseControllers();
        Services.CloseDeviceInputs();
        Services.CloseDatabase();
    }

    TServerParameters Settings;
    TServerServices Services{Settings};
    TStoredClassesDatabase Database;
    int R3302 = 0;
    TGlobalDataCache Cache;
    std::vector<std::unique_ptr<TVeltoServerEngine>> Engines;
};

std::unique_ptr<TSetup> Setup;

void SetUp(const benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    Setup = std::make_unique<TSetup>();
}

void TearDown(const benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    Setup.reset();
}

void BM_RealTimeMonoblockPointsWithLimits(benchmark::State &state)
{
    TVeltoServerEngine &engine = *Setup->Engines[static_cast<std::size_t>(state.thread_index())];
    for (auto _ : state) {
        TDataPointWithLimits out;
        engine.RealTime().GetRealTimeDataPointsWithLimitsForMonoblocks(Setup->R3302, StringNumber, 2, out);
        if (out.Count() != PointsPerCall - Monoblocks / BlocksPerModule) // type 72 has no input here
            state.SkipWithError(("wrong number of points: " + std::to_string(out.Count())).c_str());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_RealTimeMonoblockPointsCopy");
}

void BM_RealTimeMonoblockPointsCopy(benchmark::State &state)
{
    TVeltoServerEngine &engine = *Setup->Engines[static_cast<std::size_t>(state.thread_index())];
    for (auto _ : state) {
        TDataPoints out;
        engine.RealTime().GetRealTimeDataPointsForMonoblocks(Setup->R3302, StringNumber, out);
        if (out.Count() != PointsPerCall)
            state.SkipWithError(("wrong number of points: " + std::to_string(out.Count())).c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_RealTimeMonoblockPointsWithLimits)
    ->Threads(Threads)
    ->Setup(SetUp)
    ->Teardown(TearDown)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTimeMonoblockPointsCopy)
    ->Threads(Threads)
    ->Setup(SetUp)
    ->Teardown(TearDown)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
