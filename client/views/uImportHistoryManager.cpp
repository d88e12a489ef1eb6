/*
 * Keeps a local set of import histories in step with the server by comparing keys, fetching only
 * what is new. Start, the timer and DeleteImportHistory all go through SyncHistoryList, which also
 * switches the timer on.
 */
#include "client/views/uImportHistoryManager.h"

#include "KroShare/uIntegerList.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <unordered_set>

using namespace kroshare;
using namespace protocol;

TImportHistoryManager::TImportHistoryManager() : FImportHistories(std::make_unique<TImportHistories>())
{
    // SyncHistoryList looks up every listed key until its quota is full, hence the index.
    FImportHistories->SetKeepPrimaryIndex(true);
    FTimer.SetEnabled(false);
    FTimer.SetInterval(SyncInterval);
    FTimer.SetOnTimer([this](TVCTimer &) { SyncHistoryList(); });
}

TImportHistoryManager::~TImportHistoryManager()
{
    FTimer.SetEnabled(false);
}

void TImportHistoryManager::Start()
{
    SyncHistoryList();
}

void TImportHistoryManager::Stop()
{
    FTimer.SetEnabled(false);
}

void TImportHistoryManager::SyncHistoryList()
{
    FTimer.SetEnabled(false);
    // Restarts the timer on each way out, including an exception. Start relies on this.
    const struct TOnAgain {
        TVCTimer &Timer;
        ~TOnAgain() { Timer.SetEnabled(true); }
    } onAgain{FTimer};

    TIntegerList keys;
    ServerCalls().GetImportHistoryKeys(keys);
    std::unordered_set<int> listed;
    TIntegerList added;
    for (int i = 0; i < keys.Count(); ++i) {
        const int key = keys.Get(i);
        // Keys beyond the quota are recorded too, or held histories among them would be dropped
        // below. From empty, 2500 keys arrive as 1000, 1000 and 500.
        listed.insert(key);
        if (added.Count() < MaxNewPerPass && !FImportHistories->GetItemByPrimaryKey(key))
            added.Add(key);
    }
    TIntegerList removed;
    // Backwards, so that Delete does not shift indexes still to be visited.
    for (int i = FImportHistories->Count() - 1; i >= 0; --i) {
        const int key = FImportHistories->GetItem(i)->GetPrimaryKey();
        if (!listed.contains(key)) {
            FImportHistories->Delete(i);
            removed.Add(key);
        }
    }
    if (added.Count() == 0 && removed.Count() == 0)
        return;
    if (added.Count() > 0)
        ServerCalls().GetImportHistories(added, *FImportHistories);
    if (FOnImportHistoryChange)
        FOnImportHistoryChange(*this, added, removed);
}

void TImportHistoryManager::DeleteImportHistory(const TIntegerList &keys)
{
    ServerCalls().DeleteImportHistories(keys);
    SyncHistoryList();
}
