#pragma once

#include "KroShare/uKroIBSessionManager.h"

namespace kroshare {

// One bracket of the connection's transaction: the outermost bracket is the
// transaction itself, an inner one a savepoint. Leaving the bracket without
// Commit (by an exception) rolls back exactly its own work.
class TKroSessionTransaction {
public:
    explicit TKroSessionTransaction(TKroIBSessionManager &session) : FSession(session) { FSession.StartTransaction(); }
    ~TKroSessionTransaction()
    {
        if (FOpen) {
            try {
                FSession.RollbackTransaction();
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
    }
    TKroSessionTransaction(const TKroSessionTransaction &) = delete;
    TKroSessionTransaction &operator=(const TKroSessionTransaction &) = delete;

    TFbTransaction &Transaction() { return FSession.Transaction(); }

    void Commit()
    {
        // The session has closed this level even when committing fails.
        FOpen = false;
        FSession.EndTransaction();
    }

private:
    TKroIBSessionManager &FSession;
    bool FOpen = true;
};

} // namespace kroshare
