/*
 * Keeps the client's lists of systems, connection records and string details in step with the
 * server: one full load when the cache is made, then small changes driven by named messages.
 * MessageReceived turns a message's data into an ID and picks a handler, which drops the old
 * record and, for an update, reads a fresh one through ServerCalls(). FCS covers systems and
 * connections, FCSStringDetails the string details; handlers take the second while holding the
 * first, so code holding the string lock must not go on to take FCS. Records are replaced, not
 * edited, so a pointer to one may not outlive the next message.
 */
#include "client/foundation/uCvR3300GuiMgr.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"

#include <array>
#include <cstdint>
#include <exception>

using namespace kroshare;
using namespace model;

namespace {

// MessageReceived compares these names as exact text, so a new message needs both an entry here
// and a branch there. The array's count must match its entries: a larger one would leave null
// pointers for the constructor to pass on.
constexpr std::array<const char *, 10> MessageNames{
    "MLEVENT_R3300UPDATED", "MLEVENT_R3300DELETED", "MLEVENT_CIUPDATED", "MLEVENT_ALLCIUPDATED",
    "MLEVENT_CIDELETED",    "CLEVENT_R3300UPDATED", "CLEVENT_R3300DELETED", "CLEVENT_CIUPDATED",
    "CLEVENT_CIDELETED",    "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED",
};

// Serialises making and freeing the process-wide cache.
std::mutex SingletonLock;
std::unique_ptr<TCvR3300GuiMgr> Instance; // guarded by SingletonLock

// Removes and frees the record with the key, if listed.
void FreeByKey(TItems &list, int key)
{
    if (TItem *record = list.GetItemByPrimaryKey(key))
        list.Remove(record);
}

} // namespace

TCvR3300 &UnknownR3300()
{
    // Made on the first call, and the language lets just one thread make it. The one object
    // answers for every unknown ID, so a change made through a pointer from GetR3300 would show
    // for all of them.
    static const std::unique_ptr<TCvR3300> placeholder = [] {
        auto r3300 = TCvR3300::Create();
        r3300->SetSiteName("Unknown or deleted system");
        r3300->SetR3300ID(0);
        r3300->SetConnectionInfoID(0);
        r3300->EndUpdate();
        return r3300;
    }();
    return *placeholder;
}

int StringDetailKey(int monitorId, int stringNumber)
{
    // Monitor 5, string 3 gives (3 << 24) | 5 = 50331653. The casts go through unsigned types, so
    // a high string number wraps instead of overflowing: string 200 of monitor 5 gives 3355443205,
    // returned as -939524091. Only the low 8 bits of the string number survive, so 256 shares its
    // key with 0.
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(stringNumber)) << 24) |
                              (static_cast<std::uint32_t>(monitorId) & 0xFFFFFFu);
    return static_cast<int>(static_cast<std::uint32_t>(key));
}

TCvR3300GuiMgr::TCvR3300GuiMgr()
{
    // The load calls Sort(), so the sort field has to be set before it. The message handler is
    // attached after the load, so it starts from filled lists.
    FR3300s.SetKeepPrimaryIndex(true);
    FR3300s.SetSortFields("SiteName");
    FConnectionInfos.SetKeepPrimaryIndex(true);
    FStringDetails.SetKeepPrimaryIndex(true);
    LoadFromMiddleLayer();
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        MessageReceived(name, data);
    });
    for (const char *name : MessageNames)
        FLocalMessage.Messages().Add(name);
}

TCvR3300GuiMgr::~TCvR3300GuiMgr() = default;

TCvR3300GuiMgr &TCvR3300GuiMgr::Singleton()
{
    const std::lock_guard guard(SingletonLock);
    // If the constructor raises, Instance stays empty and the next call tries again. The lock is
    // not recursive and is held through the whole load, so nothing the constructor runs may call
    // Singleton() on this thread.
    if (!Instance)
        Instance = std::make_unique<TCvR3300GuiMgr>();
    return *Instance;
}

void TCvR3300GuiMgr::FreeSingleton()
{
    const std::lock_guard guard(SingletonLock);
    // The lock guards the pointer, not the use of the object: a reference obtained from
    // Singleton() earlier dangles after this.
    Instance.reset();
}

bool TCvR3300GuiMgr::SingletonExists()
{
    const std::lock_guard guard(SingletonLock);
    return Instance != nullptr;
}

void TCvR3300GuiMgr::CheckLoaded()
{
    if (!FLoaded)
        LoadFromMiddleLayer();
}

void TCvR3300GuiMgr::LoadFromMiddleLayer()
{
    {
        const std::lock_guard guard(FCS);
        TCvServerModule calls = ServerCalls();
        FR3300s.Clear();
        calls.GetR3300s(FR3300s);
        FR3300s.Sort();
        FConnectionInfos.Clear();
        calls.GetConnectionInfos(FConnectionInfos);
        // Set once both lists are read; CheckLoaded and GetMonitorDetails go by it.
        FLoaded = true;
        FLastUpdate = Now();
    }
    // Outside the block above, so that a direct call does not keep FCS locked while the string
    // details are read.
    UpdateAllStringDetails();
}

void TCvR3300GuiMgr::UpdateAllStringDetails()
{
    const std::lock_guard guard(FCSStringDetails);
    FStringDetails.Clear();
    ServerCalls().GetStringDetailsForMonitor(-2, FStringDetails);
    FLastStringDetailsUpdate = Now();
}

void TCvR3300GuiMgr::UpdateStringDetails(int monitorId)
{
    const std::lock_guard guard(FCSStringDetails);
    DropStringDetails(monitorId);
    TStringDetails read;
    ServerCalls().GetStringDetailsForMonitor(monitorId, read);
    for (const TStringDetail *detail : read.Records()) {
        TStringDetail *copy = FStringDetails.Add();
        copy->Assign(*detail);
        // GetStringName finds a detail by this key alone, so the copy is given it explicitly.
        copy->SetStringDetailID(StringDetailKey(detail->GetMonitorId(), detail->GetStringNumber()));
        copy->EndUpdate();
    }
    FLastStringDetailsUpdate = Now();
}

// The server still names the strings of a system it marked deleted, so a
// deleted system's details are dropped, never read again.
void TCvR3300GuiMgr::DropStringDetails(int monitorId)
{
    const std::lock_guard guard(FCSStringDetails);
    {
        const TListUpdate bracket(FStringDetails);
        // Runs from the end, because deleting an entry moves the later ones down and a forward
        // loop would skip the next one.
        for (int index = FStringDetails.Count() - 1; index >= 0; --index)
            if (FStringDetails.GetItem(index)->GetMonitorId() == monitorId)
                FStringDetails.Delete(index);
    }
    FLastStringDetailsUpdate = Now();
}

TCvR3300 *TCvR3300GuiMgr::GetR3300(int id)
{
    CheckLoaded();
    TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(id);
    return r3300 ? r3300 : &UnknownR3300();
}

TCvR3300s &TCvR3300GuiMgr::GetR3300s()
{
    CheckLoaded();
    return FR3300s;
}

TConnectionInfoes &TCvR3300GuiMgr::GetConnectionInfos()
{
    CheckLoaded();
    return FConnectionInfos;
}

void TCvR3300GuiMgr::GetR3300sCopy(TCvR3300s &list)
{
    const std::lock_guard guard(FCS);
    list.Assign(FR3300s);
}

void TCvR3300GuiMgr::GetConnectionInfosCopy(TConnectionInfoes &list)
{
    const std::lock_guard guard(FCS);
    list.Assign(FConnectionInfos);
}

TConnectionInfo *TCvR3300GuiMgr::GetConnectionInfo(int id)
{
    CheckLoaded();
    return FConnectionInfos.GetItemByPrimaryKey(id);
}

TConnectionInfo *TCvR3300GuiMgr::GetConnectionInfoByR3300ID(int id)
{
    // Two steps: the system by its ID, then the connection by the ID that system names; nullptr
    // when either is missing. No lock is taken and no load started here, so the lookups open to
    // any thread, such as GetEnabled, hold FCS around the call.
    const TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(id);
    return r3300 ? FConnectionInfos.GetItemByPrimaryKey(r3300->GetConnectionInfoID()) : nullptr;
}

std::string TCvR3300GuiMgr::GetSiteName(int id)
{
    const std::lock_guard guard(FCS);
    const TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(id);
    return r3300 ? r3300->GetSiteName() : std::string();
}

std::string TCvR3300GuiMgr::GetConnectionDescription(int id)
{
    const std::lock_guard guard(FCS);
    const TConnectionInfo *info = GetConnectionInfoByR3300ID(id);
    // A null record fails both casts and ends at "Unknown". A serial connection on port 3 reads
    // "COM 3".
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(info))
        return socket->GetHost();
    if (const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(info))
        return "COM " + std::to_string(serial->GetPort());
    return "Unknown";
}

int TCvR3300GuiMgr::GetMonitorType(int id)
{
    const std::lock_guard guard(FCS);
    const TConnectionInfo *info = GetConnectionInfoByR3300ID(id);
    // The type comes from the connection record, the subtype below from the system itself, so a
    // system without a cached connection gives -1 here and may still have a subtype.
    return info ? info->GetMonitorType() : -1;
}

int TCvR3300GuiMgr::GetMonitorSubType(int id)
{
    const std::lock_guard guard(FCS);
    const TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(id);
    return r3300 ? r3300->GetMonitorSubType() : -1;
}

bool TCvR3300GuiMgr::GetMonitorDetails(int id, std::string &siteName, int &monitorType, int &monitorSubType)
{
    const std::lock_guard guard(FCS);
    const TCvR3300 *r3300 = FLoaded ? FR3300s.GetItemByPrimaryKey(id) : nullptr;
    // The three outputs keep the caller's values when this returns false.
    if (!r3300)
        return false;
    siteName = r3300->GetSiteName();
    monitorType = r3300->GetMonitorType();
    monitorSubType = r3300->GetMonitorSubType();
    return true;
}

bool TCvR3300GuiMgr::GetEnabled(int id)
{
    const std::lock_guard guard(FCS);
    const TConnectionInfo *info = GetConnectionInfoByR3300ID(id);
    return info && info->GetEnabled();
}

std::string TCvR3300GuiMgr::GetStringName(int monitorId, int stringNumber)
{
    const std::lock_guard guard(FCSStringDetails);
    const TStringDetail *detail = FStringDetails.GetItemByPrimaryKey(StringDetailKey(monitorId, stringNumber));
    return detail ? detail->GetStringName() : "String " + std::to_string(stringNumber);
}

void TCvR3300GuiMgr::GetStringDetails(int monitorId, TStringDetails &list)
{
    const std::lock_guard guard(FCSStringDetails);
    // The key leads to one string of a monitor, not to its whole set, so this walks the list.
    for (const TStringDetail *detail : FStringDetails.Records())
        if (detail->GetMonitorId() == monitorId) {
            TStringDetail *copy = list.Add();
            copy->Assign(*detail);
            copy->EndUpdate();
        }
}

TDateTime TCvR3300GuiMgr::GetLastUpdate()
{
    const std::lock_guard guard(FCS);
    return FLastUpdate;
}

TDateTime TCvR3300GuiMgr::GetLastStringDetailsUpdate()
{
    const std::lock_guard guard(FCSStringDetails);
    return FLastStringDetailsUpdate;
}

void TCvR3300GuiMgr::MessageReceived(const std::string &name, const std::string &data)
{
    // Held through the handler, server calls included: lookups on other threads wait and never see
    // a half-replaced list.
    const std::lock_guard guard(FCS);
    CheckLoaded();
    // Data that is not a number counts as ID 0.
    const int id = StrToIntDef(data, 0);
    if (name == "MLEVENT_R3300DELETED" || name == "CLEVENT_R3300DELETED")
        R3300Deleted(id);
    else if (name == "MLEVENT_R3300UPDATED" || name == "CLEVENT_R3300UPDATED")
        R3300Updated(id);
    else if (name == "MLEVENT_CIDELETED" || name == "CLEVENT_CIDELETED")
        ConnectionInfoDeleted(id);
    else if (name == "MLEVENT_CIUPDATED" || name == "CLEVENT_CIUPDATED")
        ConnectionInfoUpdated(id);
    else if (name == "MLEVENT_ALLCIUPDATED")
        AllConnectionInfosUpdated();
    else if (name == "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED") {
        // The limits job's end tells of new string names at best: a detail
        // read that fails leaves the old ones.
        try {
            UpdateStringDetails(StrToIntDef(data, 0));
        } catch (const std::exception &) {
        }
    }
}

void TCvR3300GuiMgr::R3300Deleted(int id)
{
    TCvR3300 *r3300 = FR3300s.GetItemByPrimaryKey(id);
    // The server's and the client's delete messages both lead here, so the second one for a system
    // finds nothing and ends.
    if (!r3300)
        return;
    {
        const TListUpdate bracket(FConnectionInfos);
        // The connection goes first, while the system can still be asked for its ID; the removal
        // further down frees r3300.
        FreeByKey(FConnectionInfos, r3300->GetConnectionInfoID());
    }
    DropStringDetails(id);
    {
        const TListUpdate bracket(FR3300s);
        FR3300s.Remove(r3300);
    }
    FLastUpdate = Now();
    SignalR3300sChanged();
}

void TCvR3300GuiMgr::R3300Updated(int id)
{
    {
        // One bracket spans removal and insertion, so that listeners reload once with the new
        // record. Reloading in between, a drop-down would miss the ID and lose its selection.
        const TListUpdate bracket(FR3300s);
        FreeByKey(FR3300s, id);
        std::unique_ptr<TCvR3300> read = ServerCalls().GetR3300(id);
        // A system that the server no longer returns, or returns marked deleted, stays out of the
        // list and loses its string details. An ID not cached before is simply added.
        if (read && !read->GetDeleted()) {
            FR3300s.InsertItem(std::move(read));
            // Done inside the bracket, so the names are fresh before the system list's listeners
            // reload.
            UpdateStringDetails(id);
        } else
            DropStringDetails(id);
    }
    FLastUpdate = Now();
}

void TCvR3300GuiMgr::ConnectionInfoDeleted(int id)
{
    {
        const TListUpdate bracket(FConnectionInfos);
        FreeByKey(FConnectionInfos, id);
    }
    SignalR3300sChanged();
}

void TCvR3300GuiMgr::ConnectionInfoUpdated(int id)
{
    {
        const TListUpdate bracket(FConnectionInfos);
        FreeByKey(FConnectionInfos, id);
        if (std::unique_ptr<TConnectionInfo> read = ServerCalls().GetConnectionInfo(id)) {
            FConnectionInfos.InsertItem(std::move(read));
            // The system list itself is unchanged, but what is shown of it can depend on
            // connections, such as a drop-down limited to enabled ones. The signal follows the
            // insertion so that listeners find the new record.
            SignalR3300sChanged();
        }
    }
    FLastUpdate = Now();
}

void TCvR3300GuiMgr::AllConnectionInfosUpdated()
{
    {
        const TListUpdate bracket(FConnectionInfos);
        FConnectionInfos.Clear();
        ServerCalls().GetConnectionInfos(FConnectionInfos);
    }
    FLastUpdate = Now();
    // This name is not in MessageNames, so the cache does not subscribe to its own announcement.
    TCVLocalMessage::SendMessage("CLEVENT_CISUPDATED", "");
}

void TCvR3300GuiMgr::SignalR3300sChanged()
{
    FR3300s.BeginUpdate();
    FR3300s.EndUpdate();
}
