#pragma once

// A monitoring server on a scratch database of its own holding one R3300
// system whose connection the server does not poll, so that what a
// benchmark stores for it beside is all the server has of it. The daemon is
// not started: the server holds every system's device inputs in memory from
// its start, so the benchmark stores its records first, then calls Start.
// The benchmark thread's only.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServer.h"
#include "client/foundation/uClientClasses.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"

#include <string>

using namespace kroshare;
using namespace model;

class TUnpolledSiteServer {
public:
    explicit TUnpolledSiteServer(const std::string &siteName)
        : FDatabase(TScratchDatabase::TKind::Server, PersistedClasses(),
                    [] {
                        RegisterFrameworkClasses();
                        RegisterModelClasses();
                    }),
          FDaemon(FDatabase.Database(), QuietDaemonOptions())
    {
        RegisterClientClasses();
        { TKroItemAccessLock access; } // builds the schema
        const int link = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(1);
            info.SetEnabled(false);
            info.SetMonitorType(1);
        });
        FSite = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(link);
            r3300.SetMonitorType(1);
        });
    }

    const TScratchDatabase &Database() const { return FDatabase.Database(); }
    TServerDaemon &Daemon() { return FDaemon; }
    const TServerDaemon &Daemon() const { return FDaemon; }
    int Site() const { return FSite; }

private:
    TStoredClassesDatabase FDatabase;
    TServerDaemon FDaemon;
    int FSite = 0;
};
