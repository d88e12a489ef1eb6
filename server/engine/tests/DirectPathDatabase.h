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

// A new database of the whole schema, embedded or on the local server (the
// test's parameter), with the process's item access and the test's direct-SQL
// path both pointed at it. The server form is given as the server's start gives
// it, "LOCALHOST:/path".
class DirectPathDatabase : public ::testing::TestWithParam<TScratchDatabase::TKind> {
protected:
    DirectPathDatabase()
        : FDatabase(GetParam(), PersistedClasses(), [] {
              RegisterFrameworkClasses();
              RegisterModelClasses();
              RegisterServerClasses();
          })
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        FServices.Database().Init(DirectPath(), params.User, params.Password);
    }

    std::string DirectPath() const
    {
        const std::string &path = FDatabase.Database().Params().Database;
        const std::string server = "localhost:";
        return path.starts_with(server) ? "LOCALHOST:" + path.substr(server.size()) : path;
    }

    // A committed controller record; with key 0 the database gives one.
    int StoreController(bool deleted = false, int key = 0)
    {
        auto controller = TCvR3300::Create();
        controller->SetR3300ID(key);
        controller->SetDeleted(deleted);
        controller->SetSiteName("Site " + std::to_string(key));
        controller->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*controller);
        return controller->GetR3300ID();
    }

    std::unique_ptr<TItem> Loaded(TItemClass itemClass, int key)
    {
        TKroItemAccessLock access;
        return access->GetInstance(itemClass, key);
    }

    TStoredClassesDatabase FDatabase;
    // Their links to the database go before it.
    TServerServices FServices{ServerParameters()};
};

// Runs a suite on an embedded database and on one of the local server.
#define VELTO_ON_BOTH_ROADS(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Embedded, Suite, ::testing::Values(TScratchDatabase::TKind::Embedded),          \
                             [](const auto &) { return std::string("Embedded"); });                         \
    INSTANTIATE_TEST_SUITE_P(LocalServer, Suite, ::testing::Values(TScratchDatabase::TKind::Server),         \
                             [](const auto &) { return std::string("LocalServer"); })
