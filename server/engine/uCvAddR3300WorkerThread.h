#pragma once

#include "model/topology/uR3300MBString.h"
#include "server/engine/uCvAddSiteWorkerThread.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The add-site worker for R3300 controllers: reads the new controller's
// strings, saves it, creates the inputs of each string, reads its versions
// and asks for its first memory downloads. Its thread keeps one item access
// for its whole life, so each engine operation commits on its own.
//
// Thread-safe as its frame (TCvAddSiteWorkerThread).
class TCvAddR3300WorkerThread final : public TCvAddSiteWorkerThread {
public:
    // The thread runs from construction until destruction.
    TCvAddR3300WorkerThread(const TServerServices &services, TAddSiteWorkerOptions options);
    ~TCvAddR3300WorkerThread() override;

private:
    TAddSiteState RunStage(TAddSiteState stage) override;
    void SaveEnabledConnection(TConnectionInfo &connectionInfo) override;

    // The strings the controller reported in the job's first stage; the
    // worker's thread alone uses them.
    TR3300MBStringList FStrings;
};

} // namespace server
