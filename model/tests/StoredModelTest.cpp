#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

// Every stored class of the model and the framework, filled, saved to a new
// database of the whole persisted-class list and loaded back equal.
TEST(StoredModel, EveryPersistedClassRoundTrips)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (TItemClass itemClass : PersistedClasses())
        ExpectStoredRoundTrip(itemClass);
}
