#pragma once

#include "server/engine/uCvAddSiteWorkerThread.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The add-site worker for R3302 controllers: saves the new controller, reads
// its configuration over a connection of its own (with the controllers'
// token and certificate rule of the options) into its inputs, time zone and
// features, reads its versions and, unless the first downloads are to be
// skipped, queues them. Each engine operation takes the item access for
// itself.
//
// Thread-safe as its frame (TCvAddSiteWorkerThread).
class TCvAddR3302WorkerThread final : public TCvAddSiteWorkerThread {
public:
    // The thread runs from construction until destruction.
    TCvAddR3302WorkerThread(const TServerServices &services, TAddSiteWorkerOptions options);
    ~TCvAddR3302WorkerThread() override;

private:
    TAddSiteState RunStage(TAddSiteState stage) override;
    void SaveEnabledConnection(TConnectionInfo &connectionInfo) override;
    void CreateDeviceInputs(int r3300Id);
};

} // namespace server
