#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One triggered log of an R3302 as the controller lists it: one charge or
// one discharge of one string. The key is the log's position in the
// controller's list, from 1. TriggerID identifies the log (see
// uLogIdentifier.h); the recording it gives is stored with TriggerID in its
// header's DownloadID1 and StringIndex in DownloadID2, which is how a log
// already downloaded is recognised. Mode is "C" or "D" like a header's, or
// "?" for a log of another kind, which no download matches. A log still
// being written is never downloaded.

#define TR3302TriggeredMemoryInfo_FIELDS(F)  \
    F(Integer, R3302TriggeredMemoryInfoID)   \
    F(Integer, TriggerID)                    \
    F(Boolean, IsBeingWritten)               \
    F(DateTime, LocalEndTimestamp)           \
    F(DateTime, LocalStartTimestamp)         \
    F(Integer, StringIndex)                  \
    F(String<1>, Mode)

namespace model {

class TR3302TriggeredMemoryInfo : public TItem {
    KRO_ITEM(TR3302TriggeredMemoryInfo, TItem, TR3302TriggeredMemoryInfo_FIELDS)
};
KRO_ITEM_RULES(TR3302TriggeredMemoryInfo, TR3302TriggeredMemoryInfo_FIELDS)

class TR3302TriggeredMemoryInfoes : public TItems {
    KRO_ITEMS(TR3302TriggeredMemoryInfoes, TR3302TriggeredMemoryInfo)
};

} // namespace model
