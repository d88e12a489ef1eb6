#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uItemCollector.h"
#include "model/events/uCvEvent.h"

#include <memory>

namespace protocol {
class TCvServerModule;
} // namespace protocol

using namespace kroshare;
using namespace model;

class QObject;

// A search of the stored alarm and event history: the filter, the keys the
// server answered and the events loaded by key in batches on a loader
// thread of its own (the foundation's item collector). The loader moves
// only whole batches into Events, on the window thread, so every event
// found there is complete.
//
// Window thread only: the filter, Load, Cancel and Events belong to the
// thread that made the query, which must run a Qt event loop.
class TEventsQuery {
public:
    // Each filter value that stands for "any".
    static constexpr int Any = -2;

    // `owner` outlives the query (the view that holds it).
    explicit TEventsQuery(QObject *owner);
    // Stops the loader first.
    ~TEventsQuery();
    TEventsQuery(const TEventsQuery &) = delete;
    TEventsQuery &operator=(const TEventsQuery &) = delete;

    int R3300ID() const { return FR3300ID; }
    // A value at or below 0 means every system.
    void SetR3300ID(int value) { FR3300ID = value <= 0 ? Any : value; }
    TDateTime StartDateTime() const { return FStartDateTime; }
    void SetStartDateTime(TDateTime value) { FStartDateTime = value; }
    TDateTime EndDateTime() const { return FEndDateTime; }
    void SetEndDateTime(TDateTime value) { FEndDateTime = value; }
    void SetAlarmType(int value) { FAlarmType = value; }
    void SetSeverity(int value) { FSeverity = value; }
    void SetStringState(int value) { FStringState = value; }
    void SetStringNumber(int value) { FStringNumber = value; }
    void SetMonoblockNumber(int value) { FMonoblockNumber = value; }
    void SetReadingState(int value) { FReadingState = value; }

    // Unless a loader still runs: asks the server for the keys on the
    // module's connection ("RPC_GETEVENTHISTORY", which raises its
    // failures, starting nothing), then starts loading them. While a loader
    // runs, nothing changes.
    void Load(protocol::TCvServerModule &module);
    // Stops the loader and waits for it; the events it delivered stay.
    void Cancel();

    bool GetEventsLoading() const { return FLoading; }
    int GetTotalNoEvents() const { return FKeys.Count(); }
    int GetLoadedNoEvents() const { return FEvents.Count(); }
    // True when the last loader stopped at a batch it could not read.
    bool LoadFailure() const { return FLoadFailure; }
    TCvEvents &Events() { return FEvents; }
    const TIntegerList &Keys() const { return FKeys; }

private:
    QObject *const FOwner;
    int FR3300ID = Any;
    TDateTime FStartDateTime;
    TDateTime FEndDateTime;
    int FAlarmType = Any;
    int FSeverity = Any;
    int FStringState = Any;
    int FStringNumber = Any;
    int FMonoblockNumber = Any;
    int FReadingState = Any;
    TIntegerList FKeys;
    TCvEvents FEvents;
    bool FLoading = false;
    bool FLoadFailure = false;
    // Last: stopped before the list it fills goes. An ended loader is kept
    // until the next Load or Cancel, as it may not free itself from its own
    // termination step.
    std::unique_ptr<TItemCollector> FLoader;
};
