#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/shell/uClientAlarmCache.h"

#include <memory>

using namespace kroshare;

// The client's copy of the alarms active on the server, filled only by the
// documents the server's alarm manager pushes as "MLEVENT_PUSH_CLIENT_INIT".
// The main window creates it after login and closes it at log-out.
//
// Singleton and CloseSingleton belong to the window thread. Documents are
// applied on the thread that delivers the bus message; the queries may run
// on any thread (TClientAlarmCache holds the lock).
class TClientAlarmManager {
public:
    // Created on first use: subscribes to the pushed documents, then asks
    // the server for its whole alarm state. A failing request propagates and
    // leaves no manager, so the next call tries again.
    static TClientAlarmManager &Singleton();
    static void CloseSingleton();

    TClientAlarmManager(const TClientAlarmManager &) = delete;
    TClientAlarmManager &operator=(const TClientAlarmManager &) = delete;

    void GetAllEvents(TCvEvents &events) const { FEventCache.GetAllEvents(events); }
    void GetEvents(const TIntegerList &keys, TCvEvents &events) const { FEventCache.GetEvents(keys, events); }
    void GetEvent(int key, std::unique_ptr<TCvEvent> &event) const { FEventCache.GetEvent(key, event); }
    void GetThermalRunawayEvents(TCvEvents &events) const { FEventCache.GetThermalRunawayEvents(events); }
    int Count() const { return FEventCache.Count(); }

private:
    friend std::default_delete<TClientAlarmManager>;
    TClientAlarmManager();
    ~TClientAlarmManager() = default;

    void LocalMessageCallBack(const std::string &name, const std::string &data);

    // Declared first so the listener, which delivers into it, goes first.
    TClientAlarmCache FEventCache;
    TCVLocalMessage FLocalMessage{"TClientAlarmManager"};
};
