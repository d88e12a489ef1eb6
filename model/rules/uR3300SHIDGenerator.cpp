/*
 * Writes scope-hierarchy ids into device inputs by way of a lookup list that grows as new triples
 * turn up. GenerateSHIDs keeps that list for one call only, so an id has meaning just within the
 * inputs numbered together.
 */
#include "model/rules/uR3300SHIDGenerator.h"

namespace model {

void TR3300SHIDGenerator::GenerateSHIDs(TDeviceInputs &deviceInputs)
{
    TSHIDLookups lookups;
    for (TDeviceInput *input : deviceInputs.Records())
        input->SetScopeHierarchyId(
            GenerateSHID(lookups, input->GetR3300ID(), input->GetMBStringNum(), input->GetMBNum()));
}

int TR3300SHIDGenerator::GenerateSHID(TSHIDLookups &lookups, int r3300ID, int stringNumber, int monoblockNumber)
{
    return GetLookup(lookups, r3300ID, stringNumber, monoblockNumber).GetSHID();
}

TSHIDLookup &TR3300SHIDGenerator::GetLookup(TSHIDLookups &lookups, int r3300ID, int stringNumber,
                                            int monoblockNumber)
{
    // Searched from the end, so neighbouring inputs with the same new triple match at the first
    // step.
    for (int i = lookups.Count() - 1; i >= 0; --i) {
        TSHIDLookup &lookup = *lookups.GetItem(i);
        if (lookup.GetR3300ID() == r3300ID && lookup.GetStringNumber() == stringNumber &&
            lookup.GetMonoblockNumber() == monoblockNumber)
            return lookup;
    }
    TSHIDLookup &lookup = *lookups.Add();
    TItemUpdate bracket(lookup, false);
    // Add has already run, so the count includes this lookup and the first id is 1.
    lookup.SetSHIDLookupID(lookups.Count());
    lookup.SetSHID(lookups.Count());
    lookup.SetR3300ID(r3300ID);
    lookup.SetStringNumber(stringNumber);
    lookup.SetMonoblockNumber(monoblockNumber);
    return lookup;
}

} // namespace model
