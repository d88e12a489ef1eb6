#pragma once

#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace settings {
// The COM number of West; the daemon's [SERIAL PORTS] maps it to the serial
// simulator's pseudo-terminal.
inline constexpr int WestComPort = 7;
inline constexpr int WestBaudRate = 19200;
inline constexpr int Slave = TR3300HandlerWorld::R3300Slave;
// Every connection's retries and connect time-out (ms); its time-out is
// TR3300HandlerWorld::TimeOutMs.
inline constexpr int Retries = 1;
inline constexpr int ConnectTimeOut = 1000;
// What the controllers' clocks read until a test sets them: each read
// answers this time.
inline constexpr const char *SimulatorClock = "2026-06-01 12:00:00";
// The controllers' own discovery ports, where the searches look for them.
inline constexpr int FoundR3300Port = 10001;
inline constexpr int ProbePort = 30718;
inline constexpr int MdnsPort = 5353;
// How long an operator's search collects R3302 answers.
inline constexpr int CollectTimeMs = 1000;
// The firmware the world's R3300 controllers report.
inline constexpr const char *HardwareVersion = "3.1.0";
inline constexpr const char *SoftwareVersion = "5.4.2";
// Each R3300 holds Strings strings of BlocksPerString monoblocks.
inline constexpr int Strings = 2;
inline constexpr int BlocksPerString = 12;
// The R3302's software version, one that a new system may have.
inline constexpr const char *R3302SoftwareVersion = scenario::SupportedR3302Version;
} // namespace settings

// What the world stores beside the controllers, by key.
struct TSettingsSeed {
    // The site records of North, West and South.
    int NorthSite = 0;
    int WestSite = 0;
    int SouthSite = 0;
    // Two battery types: "Ampera" "AX-100" and "Ampera" "AX-200".
    std::array<int, 2> BatteryTypes{};
    // One failure type per category: "Fuse blown" (general), "Swollen case"
    // (monoblock), "String open" (string).
    int GeneralFailure = 0;
    int MonoblockFailure = 0;
    int StringFailure = 0;
    // North's site log: a general comment, the replacement of monoblock 7
    // of string 1 and the replacement of string 2, in that order, the
    // entries dated LogDay + 0, 1 and 2 days at 10:00. Restored after each
    // test; a restore may give an entry a new key.
    std::vector<int> NorthLogs;
    TDateTime LogDay;
};

// The Systems view's world: the monitoring server (TServerDaemon through
// TR3300HandlerWorld) on a server-kind scratch database of the local
// Firebird server holding three DISABLED systems:
// - "North", an R3300 on TCP to the world's R3300 simulator (slave 1);
// - "West", an R3300 on COM WestComPort (WestBaudRate, no parity, one stop
//   bit), which the daemon's [SERIAL PORTS] maps to the pseudo-terminal of
//   a second R3300 simulator (slave 1);
// - "South", an R3302 on the world's R3302 simulator;
// each with a site record (description, reference, address, charger fields,
// a battery type), the battery types, failure types and site log of
// TSettingsSeed, and the users Guest, User and Admin of the seeded access
// levels: User holds 1401 and 1405-1407 of the 14xx actions, Guest none of
// them, both ACTION_MEMORY_DOWNLOAD_FORCE. The simulators report the stored
// names, the world's firmware versions, Strings strings of BlocksPerString
// monoblocks (R3300; the R3302s their fixture's two) and the SimulatorClock.
//
// Two more controllers wait on the network, stored nowhere: "Harbour", an
// R3300 on TCP port 10001 answering probes on UDP 30718, and "Hill", an
// R3302 answering service queries on UDP 5353, each on a loopback address
// of its own. The daemon's [MONITOR SEARCH] keys make those two addresses
// its adapters, so an operator's search (RPC_MONITOR_SEARCH) and, in the
// laptop edition, the background search find them and nothing else.
//
// Per test: a TLoggedInClient as Admin on the test's TFakeClock (which the
// client's RunUntil moves on), TScriptedDialogs in the dialog slot, dates
// shown in the en_GB forms, a program folder (VELTO_HOME) with the shipped
// error-code catalogue. TearDown puts back what tests change: the three
// systems' records (the connections disabled), North's site log, the
// simulators' names, clocks, scripts and replies; systems a test added are
// deleted. A deleted system is not brought back: a test that deletes one
// adds its own.
//
// The suite's tests run in one process (WHOLE_SUITES) on the test's thread,
// which is the window thread.
class SettingsWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { SetUpSettingsWorld(); }
    // With daemon settings of a suite's own (e.g. {"SERVER", "LAPTOP_MODE",
    // "Yes"}), written after the world's, and records of its own stored
    // after the seed.
    static void SetUpSettingsWorld(std::vector<TServerDaemon::TSetting> settings = {},
                                   const TR3300HandlerWorld::TStoreHook &more = {})
    {
        FProgramFolder = std::make_unique<TTempFolder>();
        if (const char *saved = std::getenv("VELTO_HOME"))
            FSavedHome = saved;
        ::setenv("VELTO_HOME", FProgramFolder->Path().c_str(), 1);
        std::filesystem::copy_file(std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy" /
                                       ErrorCodesFileName,
                                   FProgramFolder->Path() / ErrorCodesFileName);

        FWestSimulator = std::make_unique<TR3300Simulator>(
            TR3300SimulatorOptions{.Transport = TR3300SimulatorTransport::Serial});

        FHarbourAddress = std::make_unique<TLoopbackAddress>(std::vector<int>{settings::FoundR3300Port});
        FHarbourSimulator = std::make_unique<TR3300Simulator>(TR3300SimulatorOptions{
            .Address = FHarbourAddress->Text(), .Port = settings::FoundR3300Port, .ProbePort = settings::ProbePort});
        FHillSimulator = std::make_unique<TR3302Simulator>(TR3302SimulatorOptions{.MdnsPort = settings::MdnsPort});

        TServerDaemon::TOptions options;
        options.Settings.push_back(
            {"SERIAL PORTS", "COM" + std::to_string(settings::WestComPort), FWestSimulator->SerialDevice()});
        options.Settings.push_back(
            {"MONITOR SEARCH", "ADAPTERS", FHarbourAddress->Text() + "," + FHillSimulator->Address()});
        options.Settings.push_back({"MONITOR SEARCH", "HOST_ADDRESSES", ""});
        options.Settings.push_back({"MONITOR SEARCH", "R3302_COLLECT_TIME", std::to_string(settings::CollectTimeMs)});
        for (TServerDaemon::TSetting &setting : settings)
            options.Settings.push_back(std::move(setting));
        SetUpTestSuiteWithOptions(std::move(options), [more](TR3300HandlerWorld &world) {
            StoreSeed(world);
            if (more)
                more(world);
        });
        SetSimulatorsAsStored();
    }
    static void TearDownTestSuite()
    {
        R3300HandlerCalls::TearDownTestSuite();
        FWestSimulator.reset();
        FHarbourSimulator.reset();
        FHarbourAddress.reset();
        FHillSimulator.reset();
        FSnapshot.reset();
        if (FSavedHome)
            ::setenv("VELTO_HOME", FSavedHome->c_str(), 1);
        else
            ::unsetenv("VELTO_HOME");
        FSavedHome.reset();
        FProgramFolder.reset();
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
        LogInAs(Admin());
        if (!FSnapshot)
            FSnapshot = std::make_unique<TSnapshot>(TakeSnapshot());
    }
    void TearDown() override
    {
        if (!Client || FLoggedInAs != Admin().Name)
            LogInAs(Admin());
        RestoreRecords();
        SetSimulatorsAsStored();
        Client.reset();
        ClearClientDialogs();
    }

    // Logs the client out and in again as the user.
    void LogInAs(const TDaemonUser &user)
    {
        Client.reset();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
        FLoggedInAs = user.Name;
    }

    // ---- the systems ----
    static int North() { return World().R3300(); }
    static int NorthLink() { return World().R3300Link(); }
    static int West() { return FWest; }
    static int WestLink() { return FWestLink; }
    static int South() { return World().R3302(); }
    static int SouthLink() { return World().R3302Link(); }
    static const TSettingsSeed &Seed() { return FSeed; }

    // ---- the controllers ----
    static TR3300Simulator &NorthSimulator() { return World().R3300Simulator(); }
    static TR3300Simulator &WestSimulator() { return *FWestSimulator; }
    static TR3302Simulator &SouthSimulator() { return World().R3302Simulator(); }
    // The controllers on the network that no system names.
    static TR3300Simulator &HarbourSimulator() { return *FHarbourSimulator; }
    static const std::string &HarbourAddress() { return FHarbourAddress->Text(); }
    static TR3302Simulator &HillSimulator() { return *FHillSimulator; }

    // ---- the users ----
    static const TDaemonUser &Guest() { return World().Guest(); }
    static const TDaemonUser &User() { return World().User(); }
    static const TDaemonUser &Admin() { return World().Admin(); }

    // The client's program folder (VELTO_HOME).
    static const std::filesystem::path &ProgramFolder() { return FProgramFolder->Path(); }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;

private:
    // ---- the seed, stored with the program stopped ----

    static void StoreSeed(TR3300HandlerWorld &world)
    {
        // Disabled, with settings that pass the Systems view's checks.
        for (const int link : {world.R3300Link(), world.R3302Link()})
            Change<TConnectionInfoSocket>(link, [](TConnectionInfoSocket &info) {
                info.SetEnabled(false);
                info.SetRetries(settings::Retries);
                info.SetConnectTimeOut(settings::ConnectTimeOut);
            });
        FWestLink = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &port) {
            port.SetPort(settings::WestComPort);
            port.SetBaudRate(settings::WestBaudRate);
            port.SetParity(1);
            port.SetStopBits(1);
            port.SetEnabled(false);
            port.SetMonitorType(1);
            port.SetTimeOut(TR3300HandlerWorld::TimeOutMs);
            port.SetRetries(settings::Retries);
            port.SetConnectTimeOut(settings::ConnectTimeOut);
        });
        FWest = Stored<TCvR3300>([](TCvR3300 &r3300) {
            r3300.SetSiteName("West");
            r3300.SetConnectionInfoID(FWestLink);
            r3300.SetModBusAddress(settings::Slave);
            r3300.SetMonitorType(1);
        });

        FSeed.BatteryTypes[0] = Stored<TBatteryType>([](TBatteryType &type) {
            type.SetManufacturer("Ampera");
            type.SetModel("AX-100");
        });
        FSeed.BatteryTypes[1] = Stored<TBatteryType>([](TBatteryType &type) {
            type.SetManufacturer("Ampera");
            type.SetModel("AX-200");
        });
        const auto failure = [](const char *name, TFailureTypeCatagory category) {
            return Stored<TFailureType>([&](TFailureType &type) {
                type.SetFailureName(name);
                type.SetFailureDescription(std::string(name) + " (seeded)");
                type.SetLogType(category);
            });
        };
        FSeed.GeneralFailure = failure("Fuse blown", ftcGeneral);
        FSeed.MonoblockFailure = failure("Swollen case", ftcMonoblock);
        FSeed.StringFailure = failure("String open", ftcString);

        const auto site = [](int r3300, const std::string &name, int batteryType) {
            return Stored<TSiteInfo>([&](TSiteInfo &info) {
                info.SetR3300ID(r3300);
                info.SetDescription(name + " battery room");
                info.SetUserDefined1("REF-" + name);
                info.SetUserDefined2("1 " + name + " Road");
                info.SetUserDefined3("Chargetec");
                info.SetUserDefined4("CT-" + name);
                info.SetBatteryTypeID(batteryType);
                info.SetBatteryWarrantyPeriod(60);
            });
        };
        FSeed.NorthSite = site(world.R3300(), "North", FSeed.BatteryTypes[0]);
        FSeed.WestSite = site(FWest, "West", FSeed.BatteryTypes[1]);
        FSeed.SouthSite = site(world.R3302(), "South", FSeed.BatteryTypes[0]);

        FSeed.LogDay = TDateTime(std::floor(LocalDateTimeFromSystem(std::chrono::system_clock::now()).Value) - 10);
        FSeed.NorthLogs.clear();
        const auto log = [&](int day, TFailureTypeCatagory kind, const std::function<void(TSiteLog &)> &fill) {
            FSeed.NorthLogs.push_back(Stored<TSiteLog>([&](TSiteLog &entry) {
                entry.SetR3300ID(world.R3300());
                entry.SetTimestamp(TDateTime(FSeed.LogDay.Value + day + 10.0 / 24));
                entry.SetLogType(kind);
                entry.SetUpsManufacturer("Chargetec");
                entry.SetUpsModel("CT-North");
                fill(entry);
            }));
        };
        log(0, ftcGeneral, [](TSiteLog &entry) {
            entry.SetComment("Annual inspection, all strings");
            entry.SetStringNumber(-2);
            entry.SetMonoblockNumber(-3);
        });
        log(1, ftcMonoblock, [](TSiteLog &entry) {
            entry.SetComment("Monoblock 7 replaced");
            entry.SetStringNumber(1);
            entry.SetMonoblockNumber(7);
            entry.SetFailureTypeId(FSeed.MonoblockFailure);
            entry.SetBatteryTypeId(FSeed.BatteryTypes[0]);
            entry.SetBatchCode("B-2026-07");
            entry.SetWarranty(true);
        });
        log(2, ftcString, [](TSiteLog &entry) {
            entry.SetComment("String 2 replaced");
            entry.SetStringNumber(2);
            entry.SetMonoblockNumber(-3);
            entry.SetFailureTypeId(FSeed.StringFailure);
            entry.SetBatteryTypeId(FSeed.BatteryTypes[1]);
            entry.SetBatchCode("B-2026-08");
        });
    }

    // ---- the simulators ----

    // Names, firmware, strings and clocks as the world stores them, every
    // request answered.
    static void SetSimulatorsAsStored()
    {
        const std::pair<TR3300Simulator *, const char *> r3300s[] = {
            {&NorthSimulator(), "North"}, {FWestSimulator.get(), "West"}, {FHarbourSimulator.get(), "Harbour"}};
        for (const auto &[simulator, name] : r3300s) {
            scenario::Answer(*simulator);
            scenario::SetName(*simulator, name);
            scenario::SetFirmware(*simulator, settings::HardwareVersion, settings::SoftwareVersion);
            scenario::SetStrings(*simulator, settings::Strings, settings::BlocksPerString);
            scenario::SetClock(*simulator, settings::SimulatorClock);
            scenario::SetProbeAnswer(*simulator);
        }
        const std::pair<TR3302Simulator *, const char *> r3302s[] = {{&SouthSimulator(), "South"},
                                                                     {FHillSimulator.get(), "Hill"}};
        for (const auto &[simulator, name] : r3302s) {
            scenario::Answer(*simulator);
            simulator->ResetReplies();
            scenario::SetIdentity(*simulator, {.Name = name, .SoftwareVersion = settings::R3302SoftwareVersion});
        }
        scenario::SetMdnsAnswer(*FHillSimulator);
    }

    // ---- what TearDown puts back ----

    struct TSystemSnapshot {
        int R3300 = 0;
        std::string Controller, Connection, Site;  // record XML
    };
    struct TSnapshot {
        std::vector<int> Present;  // every system the suite starts with
        std::vector<TSystemSnapshot> Systems;
        std::vector<std::string> NorthLogs;  // record XML, in order, without keys
    };

    template <typename T>
    static std::unique_ptr<T> FromXml(const std::string &text)
    {
        std::unique_ptr<TItem> item = TItemPersistence_XML::AsItem(text);
        return std::unique_ptr<T>(static_cast<T *>(item.release()));
    }
    static std::string Xml(const TItem *item) { return item ? TItemPersistence_XML::AsString(item) : std::string(); }

    static TSystemSnapshot SystemSnapshot(int r3300)
    {
        TCvServerModule calls = ServerCalls();
        const std::unique_ptr<TCvR3300> controller = calls.GetR3300(r3300);
        const std::unique_ptr<TConnectionInfo> connection =
            calls.GetConnectionInfo(controller->GetConnectionInfoID());
        const std::unique_ptr<TSiteInfo> site = calls.GetSiteInfoForR3300(r3300);
        return {r3300, Xml(controller.get()), Xml(connection.get()), Xml(site.get())};
    }

    static TDateTime LogsFrom() { return TDateTime(FSeed.LogDay.Value - 3650); }
    static TDateTime LogsTo() { return TDateTime(FSeed.LogDay.Value + 3650); }

    static TSnapshot TakeSnapshot()
    {
        TSnapshot snapshot;
        TCvR3300s present;
        ServerCalls().GetR3300s(present);
        for (const TCvR3300 *r3300 : present.Records())
            snapshot.Present.push_back(r3300->GetR3300ID());
        for (const int r3300 : {North(), West(), South()})
            snapshot.Systems.push_back(SystemSnapshot(r3300));
        TSiteLogs logs;
        ServerCalls().GetSiteLogs(North(), LogsFrom(), LogsTo(), logs);
        for (const TSiteLog *log : logs.Records())
            snapshot.NorthLogs.push_back(Xml(log));
        return snapshot;
    }

    static void RestoreRecords()
    {
        TCvServerModule calls = ServerCalls();
        TCvR3300s present;
        calls.GetR3300s(present);
        // Systems a test added go, their connections disabled first.
        for (const TCvR3300 *r3300 : present.Records()) {
            if (std::ranges::find(FSnapshot->Present, r3300->GetR3300ID()) != FSnapshot->Present.end())
                continue;
            if (std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(r3300->GetConnectionInfoID());
                link && link->GetEnabled()) {
                {
                    TItemUpdate bracket(*link);
                    link->SetEnabled(false);
                }
                calls.SaveConnectionInfo(*link);
            }
            calls.DeleteR3300(r3300->GetR3300ID());
        }
        for (const TSystemSnapshot &system : FSnapshot->Systems) {
            if (!present.GetItemByPrimaryKey(system.R3300))
                continue;
            const TSystemSnapshot now = SystemSnapshot(system.R3300);
            if (now.Connection != system.Connection)
                calls.SaveConnectionInfo(*FromXml<TConnectionInfo>(system.Connection));
            if (now.Controller != system.Controller || now.Site != system.Site) {
                auto bundle = TR3300AndConnection::Create();
                bundle->EndUpdate();
                bundle->SetR3300(FromXml<TCvR3300>(system.Controller));
                bundle->SetConnectionInfo(FromXml<TConnectionInfo>(system.Connection));
                if (!system.Site.empty())
                    bundle->SetSiteInfo(FromXml<TSiteInfo>(system.Site));
                int result = 0;
                calls.UpdateSite(*bundle, result);
            }
        }
        RestoreNorthLogs(calls);
    }

    static void RestoreNorthLogs(TCvServerModule &calls)
    {
        TSiteLogs logs;
        calls.GetSiteLogs(North(), LogsFrom(), LogsTo(), logs);
        std::vector<std::string> now;
        for (const TSiteLog *log : logs.Records())
            now.push_back(Xml(log));
        if (now == FSnapshot->NorthLogs)
            return;
        for (const TSiteLog *log : logs.Records())
            calls.DeleteSiteLog(log->GetSiteLogID());
        FSeed.NorthLogs.clear();
        for (const std::string &text : FSnapshot->NorthLogs) {
            const std::unique_ptr<TSiteLog> log = FromXml<TSiteLog>(text);
            {
                TItemUpdate bracket(*log);
                log->SetSiteLogID(0);
            }
            calls.SaveSiteLog(*log);
        }
        TSiteLogs saved;
        calls.GetSiteLogs(North(), LogsFrom(), LogsTo(), saved);
        FSnapshot->NorthLogs.clear();
        for (const TSiteLog *log : saved.Records()) {
            FSeed.NorthLogs.push_back(log->GetSiteLogID());
            FSnapshot->NorthLogs.push_back(Xml(log));
        }
    }

    static inline std::unique_ptr<TTempFolder> FProgramFolder;
    static inline std::optional<std::string> FSavedHome;
    static inline std::unique_ptr<TR3300Simulator> FWestSimulator;
    static inline std::unique_ptr<TLoopbackAddress> FHarbourAddress;
    static inline std::unique_ptr<TR3300Simulator> FHarbourSimulator;
    static inline std::unique_ptr<TR3302Simulator> FHillSimulator;
    static inline int FWest = 0;
    static inline int FWestLink = 0;
    static inline TSettingsSeed FSeed;
    static inline std::unique_ptr<TSnapshot> FSnapshot;

    std::string FLoggedInAs;
};
