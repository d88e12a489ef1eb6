/*
 * Merges the findings of repeated check passes into one list of those that each pass found.
 * AccumulatePass looks a finding up with FindReading, which compares by IsSameReading, and raises
 * its Count; DropUnconfirmed then removes what the pass missed. Both have to run in that order
 * after each pass.
 */
#include "model/measurements/uReadingStatusResult.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TReadingStatusResult, TReadingStatusResult_RulesBase, "ReadingStatusResult",
                        "ReadingStatusResultID", 1, TReadingStatusResult_FIELDS)

bool TReadingStatusResult::IsSameReading(const TReadingStatusResult &other) const
{
    return GetR3300ID() == other.GetR3300ID() && GetStringNumber() == other.GetStringNumber() &&
           GetMonoblockNumber() == other.GetMonoblockNumber() && GetReadingType() == other.GetReadingType();
}

TReadingStatusResult *TReadingStatusResults::FindReading(const TReadingStatusResult &finding) const
{
    for (TReadingStatusResult *kept : Records())
        if (kept->IsSameReading(finding))
            return kept;
    return nullptr;
}

void TReadingStatusResults::AccumulatePass(const TReadingStatusResults &passResults, int pass)
{
    for (const TReadingStatusResult *finding : passResults.Records()) {
        // In pass 2 a Count of 1 becomes 2, and a second hit sees 2 < 2 as false and leaves it.
        // This relies on DropUnconfirmed having removed findings with a lower Count: a leftover
        // Count of 1 in pass 3 could rise twice.
        if (TReadingStatusResult *kept = FindReading(*finding)) {
            // A reading found twice in one pass (a faulty monoblock that is
            // also beyond its voltage limits) still counts that pass once.
            if (kept->GetCount() < pass)
                kept->SetCount(kept->GetCount() + 1);
        } else if (pass == 1) {
            TReadingStatusResult *copy = Add();
            TItemUpdate bracket(*copy, false);
            copy->Assign(*finding);
            // Set after Assign, so that the Count the finding came with does not survive.
            copy->SetCount(1);
        }
    }
}

void TReadingStatusResults::DropUnconfirmed(int passes)
{
    // Runs from the end, so a deletion does not shift the indexes still to be visited.
    for (int index = Count() - 1; index >= 0; --index)
        if (GetItem(index)->GetCount() != passes)
            Delete(index);
}

} // namespace model
