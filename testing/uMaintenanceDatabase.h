#pragma once

#include "KroShare/uKroFrameworkClasses.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uStoredRecord.h"

#include <gtest/gtest.h>

#include <string>

using namespace kroshare;
using namespace model;

// A database of the whole schema on the local server, its records written
// through the item layer, so that the catalogue and the tables are those a
// server builds.
class MaintenanceDatabase : public ::testing::Test {
protected:
    // The item layer's first connection builds the schema.
    MaintenanceDatabase() { TKroItemAccessLock access; }

    const TFbConnectionParams &Params() const { return FDatabase.Database().Params(); }

    // A monitor with its socket connection.
    static int StoreMonitor(const std::string &siteName, bool deleted = false, int monitorType = 2,
                            bool connectionEnabled = true, const std::string &host = "10.0.0.1", int port = 502)
    {
        const int connection = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &socket) {
            socket.SetEnabled(connectionEnabled);
            socket.SetHost(host);
            socket.SetPort(port);
        });
        return Stored<TCvR3300>([&](TCvR3300 &monitor) {
            monitor.SetSiteName(siteName);
            monitor.SetDeleted(deleted);
            monitor.SetMonitorType(monitorType);
            monitor.SetConnectionInfoID(connection);
        });
    }

    TStoredClassesDatabase FDatabase{TScratchDatabase::TKind::Server, PersistedClasses(), [] {
                                         RegisterFrameworkClasses();
                                         RegisterModelClasses();
                                     }};
};
