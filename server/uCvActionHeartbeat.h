#pragma once

#include "server/uCvAction.h"

#include <string>

// "ACTION_HEARTBEAT": writes the site inventory Sites.dat, which the e-mail
// dispatcher sends with its heartbeat e-mail: every controller not deleted
// with its versions, its connection settings and its communication
// statistics. The file is replaced whole, so a reader sees the old
// inventory or the new one.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionHeartbeat : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_HEARTBEAT"; }

    // The file goes into "Emails/Interval" under the server's program
    // folder, which is created here when missing.
    TCvActionHeartbeat();

    // 10 (urgent) when the data's flag is set, else 20.
    int GetPriority() const override { return FPriority; }
    // The data is "<id>,<flag>"; the id is not used. Empty data is refused.
    bool AcceptDataPacket(const std::string &data) override;

protected:
    // Failures are logged, not raised: the next heartbeat writes anew.
    void DoTryAction() override;

private:
    // Constant after construction.
    const std::string FFilePath;
    int FPriority = 20;
};
