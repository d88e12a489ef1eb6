#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uStringDetail.h"

#include <memory>
#include <mutex>
#include <string>

using namespace kroshare;
using namespace model;

// The monitor every lookup of an unknown system answers: "Unknown or deleted
// system", key 0, naming no connection. Never changed after it is made.
TCvR3300 &UnknownR3300();

// The key of a string's detail: (string number << 24) | (monitor & 0xFFFFFF),
// kept to its low 32 bits, as the server keys the details it sends.
int StringDetailKey(int monitorId, int stringNumber);

// The client's single cache of the monitored systems, their connection
// records and their strings' names: it loads everything when it is made and
// then follows the server's and the client's own change messages.
//
// Messages arrive, and the cache loads and changes, on the window thread.
// Any thread may call the operations that take a lock (the copies, the
// lookups by ID that return text or numbers); GetR3300, GetR3300s,
// GetConnectionInfos, GetConnectionInfo and GetConnectionInfoByR3300ID hand
// out the live records and belong to the window thread.
class TCvR3300GuiMgr {
public:
    // Loads monitors, connections and string details on the calling thread's
    // connection; raises what the calls raise.
    TCvR3300GuiMgr();
    ~TCvR3300GuiMgr();
    TCvR3300GuiMgr(const TCvR3300GuiMgr &) = delete;
    TCvR3300GuiMgr &operator=(const TCvR3300GuiMgr &) = delete;

    // The process-wide cache, made (and loaded) on first use; freed at
    // log-out and program end.
    static TCvR3300GuiMgr &Singleton();
    static void FreeSingleton();
    static bool SingletonExists();

    void CheckLoaded();
    // Reloads everything from the server.
    void LoadFromMiddleLayer();
    void UpdateAllStringDetails();
    // Replaces the cached details of the monitor by the server's.
    void UpdateStringDetails(int monitorId);

    // The cached monitor; the placeholder when unknown. Never nullptr.
    TCvR3300 *GetR3300(int id);
    TCvR3300s &GetR3300s();
    TConnectionInfoes &GetConnectionInfos();
    // The list becomes a private copy of the cache.
    void GetR3300sCopy(TCvR3300s &list);
    void GetConnectionInfosCopy(TConnectionInfoes &list);
    TConnectionInfo *GetConnectionInfo(int id);
    TConnectionInfo *GetConnectionInfoByR3300ID(int id);

    // Empty when unknown.
    std::string GetSiteName(int id);
    // A socket connection's host, or "COM <port>"; "Unknown" otherwise.
    std::string GetConnectionDescription(int id);
    // -1 when unknown.
    int GetMonitorType(int id);
    int GetMonitorSubType(int id);
    // False when not loaded or unknown.
    bool GetMonitorDetails(int id, std::string &siteName, int &monitorType, int &monitorSubType);
    // Whether the monitor's connection record is enabled; false without one.
    bool GetEnabled(int id);
    // "String <n>" when the string has no cached detail.
    std::string GetStringName(int monitorId, int stringNumber);
    // Appends a copy of every cached detail of the monitor.
    void GetStringDetails(int monitorId, TStringDetails &list);

    TDateTime GetLastUpdate();
    TDateTime GetLastStringDetailsUpdate();

private:
    void DropStringDetails(int monitorId);
    void MessageReceived(const std::string &name, const std::string &data);
    void R3300Deleted(int id);
    void R3300Updated(int id);
    void ConnectionInfoDeleted(int id);
    void ConnectionInfoUpdated(int id);
    void AllConnectionInfosUpdated();
    // An empty update bracket: the monitor list's listeners reload.
    void SignalR3300sChanged();

    // Recursive: a change signal sent under it may reach a lookup.
    std::recursive_mutex FCS;
    TCvR3300s FR3300s;
    TConnectionInfoes FConnectionInfos;
    bool FLoaded = false;
    TDateTime FLastUpdate;

    std::recursive_mutex FCSStringDetails;
    TStringDetails FStringDetails;
    TDateTime FLastStringDetailsUpdate;

    // Window thread; last, so that it stops listening first.
    TCVLocalMessage FLocalMessage{"TCvR3300GuiMgr"};
};
