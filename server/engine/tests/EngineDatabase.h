#pragma once

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uVeltoServerOODB.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;
using namespace server;

// A new database of the whole schema with the process's database access on
// it, and a query layer to use it through.
class EngineDatabase : public ::testing::Test {
protected:
    EngineDatabase()
        : FDatabase(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
              RegisterFrameworkClasses();
              RegisterModelClasses();
          })
    {
    }

    // Runs the calls in one transaction of the layer.
    template <typename TCalls>
    void InTransaction(TCalls calls)
    {
        TOODBTransaction transaction(FOODB);
        calls(FOODB);
    }

    TStoredClassesDatabase FDatabase;
    TVeltoServerOODB FOODB;
};
