#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroThread.h"
#include "protocol/uCvRemoteProcClient.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kroshare {
class TItems;
} // namespace kroshare

using namespace kroshare;
using namespace protocol;

class QObject;

// How an item collector loads.
struct TItemCollectorOptions {
    // The call that answers the records of a packet holding one integer list.
    std::string CallName = "RPC_GETEVENTSBYID";
    // At most this many keys per call.
    int BatchSize = 100;
    // Between two calls, so that a long list fills in steps while the
    // window stays responsive.
    std::chrono::milliseconds Pause{50};
    // Frees itself on the window thread after its termination callback.
    bool FreeOnTerminate = false;
};

// Loads a long list of records by key in batches on a thread of its own,
// with a connection of its own (GetNewRPCClient), so the window never waits
// for the server. Each batch is read into a private list; the records move
// into the target list on the window thread, inside one update bracket per
// batch, so the list and its observers are only ever touched there. The
// target belongs to an owner (the view): once the owner is gone, batches are
// dropped and the termination callback no longer runs.
//
// Create, destroy and read LoadFailure from the window thread (the thread
// that created the collector, which must run a Qt event loop). Destroying a
// collector aborts its connection, so a running call ends at once, joins the
// thread, and drops whatever it had not delivered yet.
class TItemCollector {
public:
    // Runs on the window thread once the thread has ended, while the owner lives.
    using TTermination = std::function<void(TItemCollector &)>;

    using TOptions = TItemCollectorOptions;

    // Starts at once. `collection` must live as long as `owner`, which may
    // not be null; the records read are of the list's record class.
    TItemCollector(const TIntegerList &keys, TItems &collection, QObject *owner, TTermination onTerminate,
                   TOptions options);
    // Aborts the connection, joins the thread and drops what is pending.
    ~TItemCollector();
    TItemCollector(const TItemCollector &) = delete;
    TItemCollector &operator=(const TItemCollector &) = delete;

    // A self-freeing collector, which frees itself on the window thread after
    // its termination; the pointer is valid until the window thread's event
    // loop runs after that.
    static TItemCollector *StartFreeing(const TIntegerList &keys, TItems &collection, QObject *owner,
                                        TTermination onTerminate, TOptions options = {});

    // True once a call failed or its reply could not be read: the collector
    // stopped after that batch; the records read before stay in the list.
    bool LoadFailure() const { return FLoadFailure.load(); }
    // True once the thread has ended (set before the termination callback).
    bool Finished() const { return FFinished.load(); }

private:
    void Run(TKroThread &thread);
    // On the window thread: the batch into the target, when its owner lives.
    void Deliver(TItems &batch);
    // On the window thread: the termination callback, then a self-freeing
    // collector frees itself.
    void Terminate();

    // Constant after construction.
    std::vector<std::int32_t> FKeys;
    // Only the window thread touches the list; the thread reads the class.
    TItems &FCollection;
    TItemClass FItemClass;
    QPointer<QObject> FOwner;
    TTermination FOnTerminate;
    TOptions FOptions;
    // The window-thread object the thread posts its steps to; freeing it
    // drops the steps still pending.
    std::unique_ptr<QObject> FReceiver;

    std::atomic<bool> FLoadFailure{false};
    std::atomic<bool> FFinished{false};

    // The thread's connection, for the abort of a stop from the window thread.
    std::mutex FConnectionLock;
    TCvRemoteProcClientPtr FConnection;

    // Last: joined before the fields it uses go.
    TKroThread FThread;
};
