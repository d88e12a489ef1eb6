#pragma once

#include "client/foundation/uVeltoClientTimer.h"
#include "model/jobs/uImportHistory.h"

#include <functional>
#include <memory>

namespace kroshare {
class TIntegerList;
} // namespace kroshare

using namespace model;

// The client's copy of the server's import history, kept in step every
// 10 s while started: each pass fetches at most MaxNewPerPass histories it
// does not hold and drops those the server no longer lists, then tells its
// change handler which keys came and went.
//
// Window thread only: the soft timer runs there, and the server calls go
// over the main connection.
class TImportHistoryManager {
public:
    static constexpr int SyncInterval = 10000;
    // The histories fetched in one pass; a longer history fills in over
    // the next passes.
    static constexpr int MaxNewPerPass = 1000;

    using TImportHistoryChange =
        std::function<void(TImportHistoryManager &sender, const kroshare::TIntegerList &added, const kroshare::TIntegerList &removed)>;

    TImportHistoryManager();
    ~TImportHistoryManager();
    TImportHistoryManager(const TImportHistoryManager &) = delete;
    TImportHistoryManager &operator=(const TImportHistoryManager &) = delete;

    // Synchronises at once, then the timer runs.
    void Start();
    void Stop();
    // One pass; what the server raises propagates, and the timer is on
    // again afterwards in any case.
    void SyncHistoryList();
    // Deletes the histories on the server, then synchronises.
    void DeleteImportHistory(const kroshare::TIntegerList &keys);

    const TImportHistories &ImportHistories() const { return *FImportHistories; }
    TVCTimer &Timer() { return FTimer; }
    void SetOnImportHistoryChange(TImportHistoryChange handler) { FOnImportHistoryChange = std::move(handler); }

private:
    std::unique_ptr<TImportHistories> FImportHistories;
    TVCTimer FTimer;
    TImportHistoryChange FOnImportHistoryChange;
};
