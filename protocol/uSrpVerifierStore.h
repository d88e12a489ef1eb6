#pragma once

#include "protocol/uProtocolNamespace.h"
#include "protocol/uSrpVerifierSet.h"
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace protocol {

// The call server's accounts for its handshakes: one published verifier set,
// replaced whole by rebuilds on a thread of the store's own, so a handshake
// sees the old set or the new one and never waits for a rebuild.
//
// A rebuild runs when asked for (users or passwords changed here), and,
// at most once every MinRebuildInterval, when a handshake names an account
// the set lacks or fails its password, or finds the set older than MaxAge
// (accounts that other programs write or remove). A rebuild that fails keeps
// the previous set and logs. Times are read from the installed clock.
//
// Thread-safe: every operation from any thread.
class TSrpVerifierStore final : public ISrpVerifierSource {
public:
    // The accounts with their stored password hashes; raises on failure.
    using TLoader = std::function<std::vector<TSrpAccount>()>;

    static constexpr std::chrono::milliseconds MinRebuildInterval{2000};
    static constexpr std::chrono::milliseconds MaxAge{30000};

    // Builds the first set on the calling thread; when that fails the set
    // is empty and counts as outdated. Later loads run on the store's
    // thread: the loader must stay usable while the store lives. The
    // watchdog account, present only while its password is set, joins every
    // set after the loader's accounts (an account of the same name wins).
    TSrpVerifierStore(TLoader loader, std::optional<TSrpAccount> watchdog);
    ~TSrpVerifierStore() override;
    TSrpVerifierStore(const TSrpVerifierStore &) = delete;
    TSrpVerifierStore &operator=(const TSrpVerifierStore &) = delete;

    // Asks for a new set and returns at once.
    void Rebuild();
    std::shared_ptr<const TSrpVerifierSet> CurrentSet() override;
    void LoginFailed() override;
    // Waits until no rebuild is asked for or running; false after the limit.
    bool WaitIdle(std::chrono::milliseconds limit);

private:
    using TTime = std::chrono::system_clock::time_point;

    // Builds a set from the loader's accounts and publishes it; false when
    // that failed, which is logged.
    bool Load();
    // A rebuild unless one was asked for within MinRebuildInterval.
    void RequestLimited(TTime now);
    void Request(TTime now);
    void Serve(TKroThread &thread);

    // Constant after construction.
    TLoader FLoader;
    std::optional<TSrpAccount> FWatchdog;
    // Guarded by FLock; FChanged signals every change of the flags.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::shared_ptr<const TSrpVerifierSet> FSet;
    TTime FSetLoadedAt;   // when the load of the current set began
    TTime FLastRequest;   // of the last rebuild asked for
    bool FRequested = false;
    bool FRunning = false;
    bool FStopping = false;
    // Declared last: started once the fields above are set.
    TKroThread FThread;
};

} // namespace protocol
