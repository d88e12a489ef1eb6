#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One reading that the periodic check of a controller found outside its
// limits: the value with the limits it was compared with (-1000000 where
// only the other limit applies), the reading's measurement type and the
// string's state as text. A finding of type 1 whose value and limits are
// all -1000000 marks a faulty monoblock. Count is the number of passes of
// the check that found it. The key is 0. Transferred only.

#define TReadingStatusResult_FIELDS(F)  \
    F(Integer, ReadingStatusResultID)   \
    F(Integer, R3300ID)                 \
    F(Integer, StringNumber)            \
    F(Integer, MonoblockNumber)         \
    F(Single, ReadingValue)             \
    F(Single, LowLimit)                 \
    F(Single, HighLimit)                \
    F(Integer, ReadingType)             \
    F(String<64>, StringMode)           \
    F(Integer, Count)                   \
    F(DateTime, RecordedTimestamp)      \
    F(DateTime, MonitorTimestamp)

namespace model {

class TReadingStatusResult : public TItem {
    KRO_ITEM(TReadingStatusResult, TItem, TReadingStatusResult_FIELDS)

    // The same reading: controller, string, monoblock and reading type.
    bool IsSameReading(const TReadingStatusResult &other) const;
};
KRO_ITEM_RULES(TReadingStatusResult, TReadingStatusResult_FIELDS)

// The findings of a check. A finding is confirmed only when every pass of
// the check finds it again: after each pass, AccumulatePass then
// DropUnconfirmed.
class TReadingStatusResults : public TItems {
    KRO_ITEMS(TReadingStatusResults, TReadingStatusResult)

    // The kept finding of the same reading, or none.
    TReadingStatusResult *FindReading(const TReadingStatusResult &finding) const;

    // Takes the findings of pass number `pass` (1 = the first): a kept
    // finding counts the pass once, however often the pass found it again,
    // and keeps its values and times; a reading not kept yet is taken with
    // Count 1 in the first pass only.
    void AccumulatePass(const TReadingStatusResults &passResults, int pass);

    // Drops every finding that not each of the `passes` passes found.
    void DropUnconfirmed(int passes);
};

} // namespace model
