#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <cstddef>
#include <utility>

namespace kroshare::KroFields {

// A field whose setter runs its rules hook and then stores the value: no
// comparison, no Changing, no modified flag, no state change.
template <typename TType>
struct Untracked : TType {
    static void Store(TItem &item, typename TType::TStorage &stored, typename TType::TValue value, int index,
                      const TItemClassInfo &declaring)
    {
        if (const TKroAnyFunction hook = declaring.Fields()[static_cast<std::size_t>(index)].Validator)
            reinterpret_cast<void (*)(TItem &, typename TType::TValue &)>(hook)(item, value);
        stored = std::move(value);
    }
};

} // namespace kroshare::KroFields

namespace model {

// One entry of the memory-download queue: which controller and string to
// download (DownloadType 0 charge, 1 discharge, 2 long-term, 3 ohmic value,
// 4 limits, 5 mapping), its packed priority, its state (DownloadState 0
// waiting, 1 active, 2 complete), its progress in percent (-1 also occurs)
// and how often it was tried. LastModified is the time of the last state or
// progress change.
//
// Progress moves often while a download runs, so ProgressState and
// LastModified are stored without the change protocol: setting them never
// flags the record modified nor touches the list's indexes. A save writes
// every field, so they are stored all the same.

#define TCvMemoryDownloadQueueItem_FIELDS(F)        \
    F(Integer, CvMemoryDownloadQueueItemID)         \
    F(Integer, R3300ID)                             \
    F(Integer, MonoblockStringID)                   \
    F(DateTime, LastExaminationTime)                \
    F(Integer, DownloadType)                        \
    F(Integer, MonoblockStringIndex)                \
    F(Untracked<KroFields::Integer>, ProgressState) \
    F(Integer, Priority)                            \
    F(Integer, DownloadState)                       \
    F(Integer, Attempt)                             \
    F(Untracked<KroFields::DateTime>, LastModified) \
    F(DateTime, DownloadTimestamp)

class TCvMemoryDownloadQueueItem : public TItem {
    KRO_ITEM(TCvMemoryDownloadQueueItem, TItem, TCvMemoryDownloadQueueItem_FIELDS)
};
KRO_ITEM_RULES(TCvMemoryDownloadQueueItem, TCvMemoryDownloadQueueItem_FIELDS)

class TCvMemoryDownloadQueueItems : public TItems {
    KRO_ITEMS(TCvMemoryDownloadQueueItems, TCvMemoryDownloadQueueItem)
};

} // namespace model
