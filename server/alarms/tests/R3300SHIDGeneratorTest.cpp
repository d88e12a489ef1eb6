/*
 * Checks how scope hierarchy ids are handed out to device inputs. Each distinct place, made of
 * controller, string and monoblock, gets the next number from 1 on when it first appears, and
 * later inputs at that place share it. GenerateSHIDs numbers a whole input list; GenerateSHID and
 * GetLookup work on a lookup list that the caller keeps between calls.
 */
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/rules/uR3300SHIDGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model;

namespace {

struct TPlace {
    int R3300ID, String, Monoblock;
};

// Inputs at the places, in order; string-level ones where the monoblock is 0.
void AddInputs(TDeviceInputs &inputs, const std::vector<TPlace> &places)
{
    for (const TPlace &place : places) {
        TDeviceInput *input = inputs.Add(place.Monoblock == 0 ? &TDeviceInputStringVoltage::StaticClass()
                                                              : &TDeviceInputMonoblockVoltage::StaticClass());
        input->SetR3300ID(place.R3300ID);
        input->SetMBStringNum(place.String);
        input->SetMBNum(place.Monoblock);
        // A value that no numbering from 1 on can yield, so an input the generator passed over
        // would show in the comparison.
        input->SetScopeHierarchyId(-7);
        input->EndUpdate();
    }
}

std::vector<int> SHIDs(const TDeviceInputs &inputs)
{
    std::vector<int> ids;
    for (const TDeviceInput *input : inputs.Records())
        ids.push_back(input->GetScopeHierarchyId());
    return ids;
}

} // namespace

TEST(R3300SHIDGenerator, EachPlaceGetsTheNextIdAtItsFirstAppearance)
{
    const struct {
        const char *Name;
        std::vector<TPlace> Places;
        // In the second case block 2 comes first and gets 1, block 1 gets 2, block 2 again 1, and
        // the string itself, the third new place, gets 3: the order of appearance counts, not the
        // block number.
        std::vector<int> Ids;
    } cases[] = {
        {"monoblocks of one string", {{7, 1, 0}, {7, 1, 1}, {7, 1, 1}, {7, 1, 2}}, {1, 2, 2, 3}},
        {"a place that comes back", {{7, 1, 2}, {7, 1, 1}, {7, 1, 2}, {7, 1, 0}, {7, 1, 1}}, {1, 2, 1, 3, 2}},
        {"one monoblock number in two strings", {{7, 1, 3}, {7, 2, 3}, {7, 1, 3}}, {1, 2, 1}},
        {"one place on two controllers", {{7, 1, 1}, {8, 1, 1}, {8, 1, 0}, {7, 1, 1}, {8, 1, 1}}, {1, 2, 3, 1, 2}},
        {"no inputs", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceInputs inputs;
        AddInputs(inputs, c.Places);
        TR3300SHIDGenerator::GenerateSHIDs(inputs);
        EXPECT_EQ(SHIDs(inputs), c.Ids);
        // Each call numbers afresh.
        TR3300SHIDGenerator::GenerateSHIDs(inputs);
        EXPECT_EQ(SHIDs(inputs), c.Ids);
    }
}

// A caller's lookups go on from their count, each new one keyed by it.
TEST(R3300SHIDGenerator, LookupsAddedToACallersListAreKeyedByTheirCount)
{
    TSHIDLookups lookups;
    EXPECT_EQ(TR3300SHIDGenerator::GenerateSHID(lookups, 7, 1, 0), 1);
    EXPECT_EQ(TR3300SHIDGenerator::GenerateSHID(lookups, 7, 1, 4), 2);
    EXPECT_EQ(TR3300SHIDGenerator::GenerateSHID(lookups, 7, 1, 0), 1);
    ASSERT_EQ(lookups.Count(), 2);
    // With two lookups in the list, the unknown place 9/2/5 gets 3 both as its key and as its
    // SHID.
    const TSHIDLookup &added = TR3300SHIDGenerator::GetLookup(lookups, 9, 2, 5);
    EXPECT_EQ(lookups.Count(), 3);
    EXPECT_EQ(added.GetSHIDLookupID(), 3);
    EXPECT_EQ(added.GetSHID(), 3);
    EXPECT_EQ(added.GetR3300ID(), 9);
    EXPECT_EQ(added.GetStringNumber(), 2);
    EXPECT_EQ(added.GetMonoblockNumber(), 5);
    EXPECT_FALSE(added.Updating());
}
