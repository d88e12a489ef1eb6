#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/rules/uSHIDLookup.h"
#include "model/uModelNamespace.h"

namespace model {

// Gives R3300 inputs the scope-hierarchy ids by which the rest of the
// system addresses a string or a monoblock: every distinct (controller,
// string, monoblock) triple gets the next number in order of first
// appearance, from 1, and the string-level inputs of a string (monoblock 0)
// and the inputs of one monoblock share theirs. No state: safe from any
// thread on lists that thread owns.
class TR3300SHIDGenerator {
public:
    TR3300SHIDGenerator() = delete;

    // Numbers the inputs in list order, afresh for each call.
    static void GenerateSHIDs(TDeviceInputs &deviceInputs);
    // The id of the triple within the lookups, added when new.
    static int GenerateSHID(TSHIDLookups &lookups, int r3300ID, int stringNumber, int monoblockNumber);
    // The last lookup of the triple; when there is none, a new one whose key
    // and id are the number of lookups with it.
    static TSHIDLookup &GetLookup(TSHIDLookups &lookups, int r3300ID, int stringNumber, int monoblockNumber);
};

} // namespace model
