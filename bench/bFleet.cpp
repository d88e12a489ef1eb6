// The monitoring server against a fleet of simulated R3300 controllers on
// loopback (one fleet simulator process, one port per controller), with
// alarm polling on ([AUTO CLEAR] ENABLED): what the alarm path gives each
// controller and what the fleet costs the server. Each run starts the real
// program on a scratch database of its own with N controllers stored as
// sites, all alive or with every tenth one dead (its port refused, or
// accepting and never answering), lets it settle, then over a window of
// VELTO_FLEET_WINDOW_S seconds (default 120) raises one alarm in each of 20
// healthy controllers, spread over the first half, and waits for their
// stored events (at most another window). Counters:
//   poll_interval_s  the median over the healthy controllers of each one's
//                    median time between two alarm-status reads in the
//                    window (a controller read fewer than twice counts the
//                    window's length, a lower bound; polled_share says how
//                    many were read twice)
//   alarm_median_s, alarm_worst_s  from the raise to the stored event, of
//                    20 (an alarm never stored counts the time waited, a
//                    lower bound; alarms_stored says how many were)
//   threads, rss_mb  of the server at the window's end (/proc/<pid>/status)
// The runs take minutes each, so they are registered only when
// VELTO_FLEET_BENCH is set (scripts/bench fleet); VELTO_FLEET_SIZES lists
// the fleet sizes (default "10,100,1000").

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uR3300Fleet.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Slave = 1;
constexpr int AlarmCount = 20;
// A controller that takes more than one of the alarms (a fleet of fewer
// than 20 healthy ones) raises each next one beside those before.
constexpr int AlarmIndexes[] = {3, 7, 10};
constexpr int TimeOutMs = 3000;

enum class TDead { None, Refused, Silent };

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::chrono::seconds Window()
{
    const char *text = std::getenv("VELTO_FLEET_WINDOW_S");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

// A field of /proc/<pid>/status ("Threads", "VmRSS"), its first number.
double ProcessStatus(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

bool IsDead(int controller, TDead dead)
{
    return dead != TDead::None && controller % 10 == 9;
}

// The stored alarm's detail time, the controller's clock: now.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int EventCount(TVeltoServerEngine &engine, int site)
{
    TIntegerList keys;
    engine.Events().GetEventKeysForEventState(site, -2, keys, -2, "ALL");
    return keys.Count();
}

void BM_Fleet(benchmark::State &state, int count, TDead dead)
{
    const std::chrono::seconds window = Window();
    for (auto _ : state) {
        TR3300Fleet fleet(count);
        TScratchDatabase database(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        options.Settings = {{"AUTO CLEAR", "ENABLED", "Yes"}, {"LOG", "LogDebug", "FALSE"},
                            {"LOG", "LogVerbose", "FALSE"}};
        TServerDaemon daemon(database, options);
        daemon.Start();  // builds and seeds the database
        daemon.Stop();

        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = database.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        std::vector<int> sites;
        for (int k = 0; k < count; ++k) {
            const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                info.SetHost("127.0.0.1");
                info.SetPort(fleet.Port(k));
                info.SetEnabled(true);
                info.SetMonitorType(1);
                info.SetTimeOut(TimeOutMs);
            });
            sites.push_back(Stored<TCvR3300>([&](TCvR3300 &r3300) {
                r3300.SetSiteName("Fleet " + std::to_string(k));
                r3300.SetConnectionInfoID(link);
                r3300.SetModBusAddress(Slave);
                r3300.SetMonitorType(1);
            }));
            fleet.SetVersionInfo(k, Slave, "3.0.0", "5.4.2");
            if (IsDead(k, dead))
                fleet.SetMode(k, dead == TDead::Refused ? TR3300FleetMode::Refused : TR3300FleetMode::Silent);
        }
        std::vector<int> healthy;
        for (int k = 0; k < count; ++k)
            if (!IsDead(k, dead))
                healthy.push_back(k);
        // The alarms go to healthy controllers spread over the fleet.
        if (healthy.size() * std::size(AlarmIndexes) < AlarmCount)
            throw std::invalid_argument("a fleet of at least 7 healthy controllers takes the 20 alarms");
        std::vector<int> targets;
        for (int j = 0; j < AlarmCount; ++j)
            targets.push_back(healthy[static_cast<std::size_t>(j) * healthy.size() / AlarmCount]);

        TGlobalDataCache cache;
        TVeltoServerEngine engine(cache, BenchServices());

        daemon.Start();
        // Settling: the links open and the first rounds of polling pass.
        std::this_thread::sleep_for(std::min<std::chrono::seconds>(window / 4, 30s));

        const TClock::time_point start = TClock::now();
        const double startMs = fleet.ClockMs();
        std::vector<TClock::time_point> raised(AlarmCount), stored(AlarmCount);
        std::vector<int> before(AlarmCount);  // the controller's stored events at the raise
        std::vector<bool> done(AlarmCount, false);
        const auto check = [&](int upTo) {
            for (int j = 0; j < upTo; ++j)
                if (!done[j] && EventCount(engine, sites[static_cast<std::size_t>(targets[j])]) > before[j]) {
                    done[j] = true;
                    stored[j] = TClock::now();
                }
        };
        std::map<int, std::vector<int>> active;  // by controller
        int next = 0;
        const TClock::duration spacing = window / 2 / AlarmCount;
        while (TClock::now() < start + window) {
            if (next < AlarmCount && TClock::now() >= start + next * spacing) {
                const int k = targets[next];
                before[next] = EventCount(engine, sites[static_cast<std::size_t>(k)]);
                std::vector<int> &indexes = active[k];
                const int index = AlarmIndexes[indexes.size()];
                fleet.SetAlarmDetail(k, Slave, index,
                                     {.Category = 1, .Location = 2, .String = 1, .Time = Now(), .MBNum1 = 4,
                                      .MBNum2 = 4});
                indexes.push_back(index);
                fleet.SetActiveAlarms(k, Slave, indexes);
                raised[next] = TClock::now();
                ++next;
            }
            check(next);
            std::this_thread::sleep_for(250ms);
        }
        const TClock::time_point windowEnd = TClock::now();
        const pid_t pid = daemon.Pid();
        state.counters["threads"] = ProcessStatus(pid, "Threads");
        state.counters["rss_mb"] = ProcessStatus(pid, "VmRSS") / 1024;

        // The status reads of the window, per healthy controller.
        const std::vector<std::vector<double>> reads = fleet.AlarmStatusReads(healthy);
        const double windowMs = Seconds(windowEnd - start) * 1000;
        std::vector<double> intervals;
        int polledTwice = 0;
        for (const std::vector<double> &times : reads) {
            std::vector<double> gaps;
            for (std::size_t i = 1; i < times.size(); ++i)
                if (times[i - 1] >= startMs)
                    gaps.push_back(times[i] - times[i - 1]);
            if (gaps.empty()) {
                intervals.push_back(windowMs / 1000);
            } else {
                ++polledTwice;
                intervals.push_back(Median(gaps) / 1000);
            }
        }
        state.counters["poll_interval_s"] = Median(intervals);
        state.counters["polled_share"] = static_cast<double>(polledTwice) / static_cast<double>(reads.size());

        while (TClock::now() < windowEnd + window && std::count(done.begin(), done.end(), true) < AlarmCount) {
            check(AlarmCount);
            std::this_thread::sleep_for(250ms);
        }
        std::vector<double> latencies;
        for (int j = 0; j < AlarmCount; ++j)
            latencies.push_back(Seconds((done[j] ? stored[j] : TClock::now()) - raised[j]));
        state.counters["alarm_median_s"] = Median(latencies);
        state.counters["alarm_worst_s"] = *std::max_element(latencies.begin(), latencies.end());
        state.counters["alarms_stored"] = static_cast<double>(std::count(done.begin(), done.end(), true));
        state.counters["controllers"] = count;
        state.SetIterationTime(Seconds(TClock::now() - start));

        FinalizeDBAccess();
        daemon.Stop();
    }
}

std::vector<int> Sizes()
{
    const char *text = std::getenv("VELTO_FLEET_SIZES");
    std::stringstream list(text != nullptr && *text != '\0' ? text : "10,100,1000");
    std::vector<int> sizes;
    for (std::string item; std::getline(list, item, ',');)
        sizes.push_back(std::stoi(item));
    return sizes;
}

const bool Registered = [] {
    if (std::getenv("VELTO_FLEET_BENCH") == nullptr)
        return false;
    for (const int count : Sizes())
        for (const auto &[name, dead] : {std::pair{"alive", TDead::None}, std::pair{"refused10pct", TDead::Refused},
                                         std::pair{"silent10pct", TDead::Silent}})
            benchmark::RegisterBenchmark(("BM_Fleet/" + std::to_string(count) + "/" + name).c_str(), BM_Fleet, count,
                                         dead)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
