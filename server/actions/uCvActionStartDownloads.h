#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_START_DOWNLOADS": hands memory-download requests to the job
// manager through the engine: for one string of a controller, every string
// of it, or every string of every controller (-2 for either). Every string
// of one controller that is not named (-2 as the controller, a string
// number) asks for nothing.
//
// The data is "<controller>,<string>,<Y|N>,<types joined by .>" (see
// EncodeActnStartMemoryDownloads), Y deleting the memories once read.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TActionStartDownloads : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_START_DOWNLOADS"; }

    TActionStartDownloads() : TCvAction(GetActionIdentifier()) {}

    int GetPriority() const override { return 20; }
    // Empty data is refused; unreadable data raises EActionParamDecode.
    bool AcceptDataPacket(const std::string &data) override;

protected:
    void DoTryAction() override;

private:
    // Set while the action is accepted.
    int FR3300ID = 0;
    int FStringNumber = 0;
    // The memory types as comma text.
    std::string FMemoryModes;
    bool FDeleteMemories = false;
};

} // namespace server
