#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_CHECK_MAIL_SERVER": turns the failure files that the e-mail
// dispatcher leaves in the server's error folder ("EmailEvent<n>.txt", in
// the form of an e-mail object file) into "Mail Server Error" events (1010,
// alarm type 30, state "A  ") and hands them to the alarm manager in one go.
// A file is deleted only once its event was handed over; one that cannot be
// read stays, logged, for the next check, so no failure is lost.
//
// Any non-empty data is accepted and ignored.
//
// Not thread-safe, like every action: the queue thread runs it.
class TCvActionCheckMailServer : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_CHECK_MAIL_SERVER"; }

    // The services must outlive the action.
    TCvActionCheckMailServer(const TServerServices &services, std::string errorFolder);

    int GetPriority() const override { return 20; }
    bool AcceptDataPacket(const std::string &data) override { return !data.empty(); }

protected:
    // A missing error folder holds nothing to check.
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
    const std::string FErrorFolder;
};

} // namespace server
