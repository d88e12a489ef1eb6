#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <cstdint>

// One sample of a recording, pointing at its TDeviceInputDataHeader. Samples
// are stored under two keys: a 64-bit key whose lower 32 bits are the
// primary key and whose upper 32 bits are PKEY2, so the table, which grows
// by thousands of rows per download, cannot run out of keys. Samples saved
// one by one keep PKEY2 at 0. The field order is read by the direct SQL
// paths and must not change.

#define TDeviceInputDataDetail_FIELDS(F)  \
    F(Integer, DeviceInputDataDetailID)   \
    F(Single, Value)                      \
    F(DateTime, RecordedTime)             \
    F(Integer, DeviceInputDataHeaderID)   \
    F(Integer, PKEY2)

namespace model {

class TDeviceInputDataDetail : public TItem {
    KRO_ITEM(TDeviceInputDataDetail, TItem, TDeviceInputDataDetail_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputDataDetail, TDeviceInputDataDetail_FIELDS)

// Lists made by a download are in time order; lists loaded from the
// database in the order of the query.
class TDeviceInputDataDetails : public TItems {
    KRO_ITEMS(TDeviceInputDataDetails, TDeviceInputDataDetail)

    // By list position; nullptr for an empty list.
    TDeviceInputDataDetail *GetFirst() const;
    TDeviceInputDataDetail *GetLast() const;
};

// A sample's 64-bit key as its two stored columns, bit for bit: the lower
// 32 bits as the primary key, the upper 32 bits as PKEY2.
struct TSampleKey {
    std::int32_t Key = 0;
    std::int32_t Key2 = 0;

    constexpr bool operator==(const TSampleKey &) const = default;
};

constexpr TSampleKey SplitSampleKey(std::int64_t key)
{
    const auto bits = static_cast<std::uint64_t>(key);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}

constexpr std::int64_t JoinSampleKey(TSampleKey key)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.Key2)) << 32) |
                                     static_cast<std::uint32_t>(key.Key));
}

} // namespace model
