#pragma once

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/uServerClasses.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// A new database of the whole schema with the process's item access and the
// test's direct-SQL path on it, and an engine. The device-input store is
// loaded on request (LoadStore) and closed with the test's services. A server database is given
// to the direct-SQL path as the server's start gives it, "LOCALHOST:/path".
// The engine's services are over the process's settings, or over those
// given, which must outlive the fixture.
class EngineDataDatabase : public ::testing::Test {
protected:
    explicit EngineDataDatabase(TScratchDatabase::TKind kind = TScratchDatabase::TKind::Embedded,
                                const TServerParameters &settings = ServerParameters())
        : FDatabase(kind, PersistedClasses(),
                    [] {
                        RegisterFrameworkClasses();
                        RegisterModelClasses();
                        RegisterServerClasses();
                    }),
          FServices(settings)
    {
        SetDirectPath(true);
    }

    // The direct-SQL path set up on the database, or not set up at all.
    void SetDirectPath(bool ready)
    {
        FServices.CloseDatabase();
        if (!ready)
            return;
        const TFbConnectionParams &params = FDatabase.Database().Params();
        const std::string server = "localhost:";
        const std::string path = params.Database.starts_with(server)
                                     ? "LOCALHOST:" + params.Database.substr(server.size())
                                     : params.Database;
        FServices.Database().Init(path, params.User, params.Password);
    }

    // The store made afresh from what is stored now (it loads by the
    // direct-SQL path, which must be set up).
    TDeviceInputControl &LoadStore()
    {
        FServices.CloseDeviceInputs();
        return FServices.DeviceInputs();
    }

    template <typename T>
    static std::unique_ptr<T> Loaded(int key)
    {
        TKroItemAccessLock access;
        return access->Get<T>(key);
    }

    static int Count(TItemClass itemClass)
    {
        TKroItemAccessLock access;
        return static_cast<int>(
            access->ExecSQLAggregate("SELECT COUNT(*) FROM " + access->ClassNameToTable(itemClass)).AsInteger());
    }

    static int StoreController()
    {
        return Stored<TCvR3300>([](TCvR3300 &controller) { controller.SetSiteName("Site"); });
    }

    // A committed input of the class of its device type, its connection
    // text naming its string and monoblock.
    static int AddInput(int r3300Id, int stringNumber, int monoblockNumber, int level, int deviceType,
                        const std::string &name = "")
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(monoblockNumber);
        input.SetDeviceLevel(level);
        input.SetDeviceType(std::to_string(deviceType));
        input.SetDeviceName(name);
        input.SetConnectionString(EncodeMBConnString(stringNumber, monoblockNumber));
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    TStoredClassesDatabase FDatabase;
    // Before everything that borrows them; their links to the database go
    // before it.
    TServerServices FServices;
    TVeltoServerEngine FEngine{FServices};
};
