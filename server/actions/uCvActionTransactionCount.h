#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace server {

struct TServerParameters;

// When the transaction count was last written to the log.
// The queue thread's alone: every transaction-count action runs there.
struct TTransactionCountState {
    // None before the first line of the program run.
    std::optional<std::chrono::system_clock::time_point> LastLogLine;
};

struct TCvActionTransactionCountOptions {
    // [SERVER] TRANSACTION_COUNT_THRESHOLD.
    int Threshold = 2040109465;
    // Shared by the actions of one program run.
    std::shared_ptr<TTransactionCountState> State = std::make_shared<TTransactionCountState>();
};

// The threshold of the settings and the process's log-line time.
TCvActionTransactionCountOptions TransactionCountOptionsFromServerParameters(const TServerParameters &parameters);

// "ACTION_TRANSACTION_COUNT": tells every listener how far the database's
// transaction counter has run, by "MLEVENT_TRANSACTION_COUNT" with the data
// "<number>,<threshold>,<1 when the number is above the threshold, else 0>",
// the number -1 when the database answers none. At most every two days the
// number also goes into the log with its share of the threshold.
//
// The data is ignored.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionTransactionCount : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_TRANSACTION_COUNT"; }

    explicit TCvActionTransactionCount(TCvActionTransactionCountOptions options);

protected:
    void DoTryAction() override;

private:
    // Constant after construction.
    const TCvActionTransactionCountOptions FOptions;
};

} // namespace server
