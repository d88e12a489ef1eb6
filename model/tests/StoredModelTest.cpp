#include "uKroFrameworkClasses.h"
#include "uModelClasses.h"
#include "uPersistedClasses.h"
#include "uRecordRoundTrip.h"

#include <gtest/gtest.h>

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
