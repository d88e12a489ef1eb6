#pragma once

// Table-driven round trips of record classes: every plain field set to a
// value that differs from its neighbours' (within its width), then written
// and read back through record XML or the database, and compared field by
// field. Each round trip runs twice, with every Boolean flipped.

#include "KroShare/uItem.h"
#include "testing/uScratchDatabase.h"

#include <functional>

using namespace kroshare;

// Gives every plain field but the key (and a second key, PKEY2) a sample
// value; a value a rule refuses leaves the field as it was. Booleans
// alternate, starting with true for an odd seed.
void FillWithSampleValues(TItem &item, int seed = 1);

// Every plain field of the two records is equal (the key too when withKey).
void ExpectSameFields(const TItem &expected, const TItem &actual, bool withKey = true);

// A filled record of the class comes back from record XML with its class,
// state and values.
void ExpectXmlRoundTrip(TItemClass itemClass);

// A filled record of the class is saved and loaded back equal; needs the
// database access of TStoredClassesDatabase.
void ExpectStoredRoundTrip(TItemClass itemClass);

// A scratch database with the given classes registered and their schema
// built in it, the process's database access pointed at it for the life of
// the object.
class TStoredClassesDatabase {
public:
    TStoredClassesDatabase(TScratchDatabase::TKind kind, const TItemClassList &classes,
                           const std::function<void()> &registerClasses);
    ~TStoredClassesDatabase();
    TStoredClassesDatabase(const TStoredClassesDatabase &) = delete;
    TStoredClassesDatabase &operator=(const TStoredClassesDatabase &) = delete;

    const TScratchDatabase &Database() const { return FDatabase; }

private:
    TScratchDatabase FDatabase;
};
