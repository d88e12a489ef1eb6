#pragma once

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace kroshare;
using namespace model;

// The bus messages of the alarm cache, each carrying comma-delimited event
// keys, published in this order after a document was applied to its end.
inline constexpr const char *ClientAlarmsRaisedMessage = "CLEVENT_CLIENT_ALARMS_RAISED";
inline constexpr const char *ClientAlarmsLoweredMessage = "CLEVENT_CLIENT_ALARMS_LOWERED";
inline constexpr const char *ClientAlarmsOrphanedMessage = "CLEVENT_CLIENT_ALARMS_ORPHANED";
inline constexpr const char *ClientAlarmsChangedMessage = "CLEVENT_CLIENT_ALARMS_CHANGED";

// The system alarm type of a thermal runaway (TCvEvent::VeltoAlarmTypeId).
inline constexpr int ThermalRunawayAlarmTypeId = 41;

// The alarms active on the server as the pushed alarm documents describe
// them, keyed by EventID. Documents are bounded: a longer text or more
// elements are refused as a whole, before anything is applied.
//
// Thread-safe: one lock guards the records and the key lists; it is held
// for one element while a document is applied and for the whole of each
// query. The messages are sent after the lock is released, on the applying
// thread, so a listener may query from its handler. Queries hand out
// copies, never the cached records.
class TClientAlarmCache {
public:
    static constexpr std::size_t MaxDocumentBytes = 64u << 20;
    static constexpr std::size_t MaxDocumentElements = 200000;

    TClientAlarmCache();
    TClientAlarmCache(const TClientAlarmCache &) = delete;
    TClientAlarmCache &operator=(const TClientAlarmCache &) = delete;

    // Applies one document element by element, then publishes the gathered
    // keys. A failing document stops at the failing element: the elements
    // before it stay applied, nothing is published (the keys wait for the
    // next complete document) and the failure is logged as an error with
    // the element's position (from 1) and the reason. Whether it was
    // applied whole.
    bool ProcessJsonEvents(std::string_view text);

    // Clears `events` and fills it with a copy of every record, in cache order.
    void GetAllEvents(TCvEvents &events) const;
    // Appends a copy of the record of each cached key, in the keys' order.
    void GetEvents(const TIntegerList &keys, TCvEvents &events) const;
    // A plain event with the common fields of the key's record; `event` is
    // left as it was when the key is not cached.
    void GetEvent(int key, std::unique_ptr<TCvEvent> &event) const;
    // Appends a copy of every cached R3302 alarm of the thermal-runaway type.
    void GetThermalRunawayEvents(TCvEvents &events) const;

    int Count() const;

private:
    // Applies one element under the lock; raises on a bad element.
    void ProcessJsonEvent(const nlohmann::json &element);
    void PublishKeyLists();
    const TCvEvent *Find(int key) const;

    mutable std::mutex FEventCacheCS;
    // Guarded by FEventCacheCS.
    TCvEvents FEventCache;
    // The cached records by key; the list keeps no index of its own, whose
    // sorted vector would re-file a record on every change of its fields.
    std::unordered_map<int, TCvEvent *> FKeyIndex;
    TIntegerList FEventCacheRaisedIds;
    TIntegerList FEventCacheLoweredIds;
    TIntegerList FEventCacheOrphanedIds;
    TIntegerList FEventCacheChangedIds;
};
