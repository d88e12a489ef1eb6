#pragma once

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

// A user the world stores, with the password it logs in with.
struct TDaemonUser {
    std::string Name;
    std::string Password;
    int UserID = 0;
    int PasswordID = 0;
};

// The running monitoring server as its clients meet it: the program
// CvMonitorServer on a server-kind scratch database, a simulated R3300
// (slave 1 on TCP) and a simulated R3302, each on a loopback address of its
// own and stored as a controller with its connection settings, and users of
// the three seeded levels. The first start of the program builds and seeds
// the database; the controllers and users are stored while it is stopped,
// and the second start finds them. A suite that needs records of its own
// stores them through the world's store hook, which runs at the same stop
// with the database access open, so the program need not stop again.
//
// The test's thread only; one world at a time (the daemon fixture sets the
// process's machine key).
class TR3300HandlerWorld {
public:
    static constexpr int R3300Slave = 1;
    static constexpr int TimeOutMs = 3000;
    static constexpr auto Limit = std::chrono::seconds(30);

    // Runs with the program stopped and this process's database access open,
    // after the controllers and users are stored; the program's next start
    // finds what it stores.
    using TStoreHook = std::function<void(TR3300HandlerWorld &)>;

    // The settings go into CvMonitorServer.ini, e.g. {"AUTO CLEAR", "ENABLED", "Yes"}.
    explicit TR3300HandlerWorld(std::vector<TServerDaemon::TSetting> settings = {}, TStoreHook store = {})
        : TR3300HandlerWorld(TOptionsGiven{}, DaemonOptions(std::move(settings)), std::move(store))
    {
    }
    // With the daemon fixture's options, e.g. its report server; their
    // Settings go into CvMonitorServer.ini.
    static std::unique_ptr<TR3300HandlerWorld> WithOptions(TServerDaemon::TOptions options, TStoreHook store = {})
    {
        return std::unique_ptr<TR3300HandlerWorld>(new TR3300HandlerWorld(TOptionsGiven{}, std::move(options), std::move(store)));
    }

private:
    struct TOptionsGiven {};
    TR3300HandlerWorld(TOptionsGiven, TServerDaemon::TOptions options, TStoreHook store)
        : FR3300Simulator(TR3300SimulatorOptions{.Address = FR3300Address.Text()}),
          FDaemon(FDatabase, std::move(options))
    {
        FDaemon.Start();
        FDaemon.Stop();
        StoreControllersAndUsers(store);
        FDaemon.Start();
    }

public:
    TServerDaemon &Daemon() { return FDaemon; }
    const TScratchDatabase &Database() const { return FDatabase; }
    TR3300Simulator &R3300Simulator() { return FR3300Simulator; }
    // The R3300 simulator's loopback address, where its TCP port listens.
    const std::string &R3300Address() const { return FR3300Address.Text(); }
    TR3302Simulator &R3302Simulator() { return FR3302Simulator; }

    // Keys of the stored controllers and their connection settings.
    int R3300() const { return FR3300; }
    int R3300Link() const { return FR3300Link; }
    int R3302() const { return FR3302; }
    int R3302Link() const { return FR3302Link; }

    const TDaemonUser &Guest() const { return FGuest; }
    const TDaemonUser &User() const { return FUser; }
    const TDaemonUser &Admin() const { return FAdmin; }

    // A connection logged in over TLS-SRP; a notification connection
    // receives the server's messages instead of making calls.
    std::unique_ptr<TCvClientConnection> LogIn(const TDaemonUser &user, bool notification = false)
    {
        return LogIn(user.Name, user.Password, notification);
    }
    std::unique_ptr<TCvClientConnection> LogIn(const std::string &name, const std::string &password,
                                               bool notification = false)
    {
        const std::string hash = GetPasswordHash(UpperCase(name), password);
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, name, hash);
        transport->Connect("127.0.0.1", FDaemon.Port(), Limit);
        auto client = std::make_unique<TCvClientConnection>(std::move(transport));
        client->SetReadTimeout(Limit);
        client->Login({name, hash, notification, false, {}});
        return client;
    }
    std::unique_ptr<TCvClientConnection> LogInAsGlobal() { return LogIn("GLOBAL", FDaemon.GlobalPassword()); }

private:
    static TServerDaemon::TOptions DaemonOptions(std::vector<TServerDaemon::TSetting> settings)
    {
        TServerDaemon::TOptions options;
        options.Settings = std::move(settings);
        return options;
    }

    // Runs with the program stopped, through this process's own database
    // access, which it closes again; the store hook runs last, with the
    // access still open.
    void StoreControllersAndUsers(const TStoreHook &store)
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            FR3300Link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                info.SetHost(FR3300Address.Text());
                info.SetPort(FR3300Simulator.Port());
                info.SetEnabled(true);
                info.SetMonitorType(1);
                info.SetTimeOut(TimeOutMs);
            });
            FR3300 = Stored<TCvR3300>([&](TCvR3300 &r3300) {
                r3300.SetSiteName("North");
                r3300.SetConnectionInfoID(FR3300Link);
                r3300.SetModBusAddress(R3300Slave);
                r3300.SetMonitorType(1);
            });
            FR3302Link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                info.SetHost(FR3302Simulator.Address());
                info.SetPort(FR3302Simulator.Port(TR3302Listener::Http));
                info.SetEnabled(true);
                info.SetMonitorType(2);
                info.SetTimeOut(TimeOutMs);
            });
            FR3302 = Stored<TCvR3300>([&](TCvR3300 &r3302) {
                r3302.SetSiteName("South");
                r3302.SetConnectionInfoID(FR3302Link);
                r3302.SetMonitorType(2);
            });
            TGlobalDataCache cache;
            const TServerServices services(ServerParameters());
            TVeltoServerEngine engine(cache, services);
            FGuest = AddUser(engine, "Visitor", "Guest", "V1sitor-pw");
            FUser = AddUser(engine, "Worker", "User", "W0rker-pw");
            FAdmin = AddUser(engine, "Chief", "Admin", "Ch1ef-pw");
        }
        if (store)
            store(*this);
        FinalizeDBAccess();
    }

    static TDaemonUser AddUser(TVeltoServerEngine &engine, const std::string &name, const std::string &level,
                               const std::string &password)
    {
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(engine.Users().GetAccessLevelIdByName(level));
        user->EndUpdate();
        engine.Users().SaveUser(*user);
        TDaemonUser added{user->GetUserName(), password, user->GetUserID(), user->GetUserPasswordID()};
        engine.Users().SaveUserPassword(added.PasswordID, GetPasswordHash(UpperCase(added.Name), password));
        return added;
    }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TLoopbackAddress FR3300Address{{}};
    TR3300Simulator FR3300Simulator;
    TR3302Simulator FR3302Simulator;
    TServerDaemon FDaemon;
    int FR3300Link = 0;
    int FR3300 = 0;
    int FR3302Link = 0;
    int FR3302 = 0;
    TDaemonUser FGuest, FUser, FAdmin;
};

// The notifications a connection receives, read on a thread of its own
// until the object goes.
class TPushedNotifications {
public:
    explicit TPushedNotifications(std::unique_ptr<TCvClientConnection> connection)
        : FConnection(std::move(connection)), FThread([this] {
              try {
                  FConnection->ReadNotifications([this](const TCvNotification &notification) {
                      const std::lock_guard guard(FLock);
                      FReceived.push_back({notification.Name, notification.Data});
                  });
              } catch (const std::exception &) {
                  // Aborted when the object goes.
              }
          })
    {
    }
    ~TPushedNotifications()
    {
        FConnection->Abort();
        FThread.join();
    }

    // Name and data of each notification so far, in their order.
    std::vector<std::pair<std::string, std::string>> Received() const
    {
        const std::lock_guard guard(FLock);
        return FReceived;
    }

private:
    const std::unique_ptr<TCvClientConnection> FConnection;
    mutable std::mutex FLock;
    std::vector<std::pair<std::string, std::string>> FReceived; // guarded by FLock
    std::thread FThread;
};

// Whether a request the R3300 simulator saw reads the controller's version
// information, as the version jobs do.
inline bool ReadsVersionInfo(const TR3300Request &request)
{
    return request.Function == 4 && request.Data.size() >= 2 &&
           (request.Data[0] << 8 | request.Data[1]) == R3300_INPUT_VERSION_INFO;
}

// One world for all tests of a suite: the program starts twice per suite,
// not per test.
class R3300HandlerCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FWorld = std::make_unique<TR3300HandlerWorld>(); }
    // A world whose suite stores records of its own through the store hook.
    static void SetUpTestSuite(std::vector<TServerDaemon::TSetting> settings, TR3300HandlerWorld::TStoreHook store)
    {
        FWorld = std::make_unique<TR3300HandlerWorld>(std::move(settings), std::move(store));
    }
    // A world on the daemon fixture's options.
    static void SetUpTestSuiteWithOptions(TServerDaemon::TOptions options, TR3300HandlerWorld::TStoreHook store = {})
    {
        FWorld = TR3300HandlerWorld::WithOptions(std::move(options), std::move(store));
    }
    static void TearDownTestSuite() { FWorld.reset(); }

    static TR3300HandlerWorld &World() { return *FWorld; }

    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
};
