/*
 * Sends an exception that nobody caught to one of three places: the installed handler for server
 * errors, else the installed report, else the default one. The installed functions lie in one
 * static record under a mutex. A reader copies the function out under the lock and calls it after
 * letting go, so a report may install or clear another while it runs.
 */
#include "client/foundation/uClientExceptionReport.h"

#include "KroShare/uCvVeltoLog.h"
#include "client/foundation/uClientDialogs.h"
#include "protocol/uCvProtocolErrors.h"

#include <mutex>
#include <string>
#include <utility>

using namespace kroshare;
using namespace protocol;

namespace {

struct TReportSlots {
    std::mutex Lock; // guards every field
    TClientExceptionReport Report;
    std::weak_ptr<void> ServerErrorOwner;
    TServerErrorHandler ServerErrorHandler;
};

TReportSlots &Slots()
{
    static TReportSlots slots;
    return slots;
}

} // namespace

void SetClientExceptionReport(TClientExceptionReport report)
{
    TReportSlots &slots = Slots();
    const std::lock_guard guard(slots.Lock);
    slots.Report = std::move(report);
}

void DefaultClientExceptionReport(const std::exception &e)
{
    // The log line comes first and is written even when no dialogs are set.
    Log(CvExceptionClassName(e) + ": " + e.what(), ltError);
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

bool PassToServerErrorHandler(const std::exception &e)
{
    if (!dynamic_cast<const ERPCServerException *>(&e))
        return false;
    TServerErrorHandler serverErrors;
    // Declared outside the block so that this strong reference lasts until the handler has
    // returned, even if the slot is cleared meanwhile.
    std::shared_ptr<void> owner;
    {
        TReportSlots &slots = Slots();
        const std::lock_guard guard(slots.Lock);
        // Once the owner is gone this is null, and the handler left in the slot counts as not
        // installed.
        owner = slots.ServerErrorOwner.lock();
        if (owner)
            serverErrors = slots.ServerErrorHandler;
    }
    // The handler runs outside the lock: it may show a dialog, whose event
    // loop can report again.
    if (!serverErrors)
        return false;
    serverErrors(e);
    return true;
}

void ReportClientException(const std::exception &e)
{
    if (PassToServerErrorHandler(e))
        return;
    TClientExceptionReport report;
    {
        TReportSlots &slots = Slots();
        const std::lock_guard guard(slots.Lock);
        report = slots.Report;
    }
    if (report)
        report(e);
    else
        DefaultClientExceptionReport(e);
}

void SetServerErrorHandler(std::weak_ptr<void> owner, TServerErrorHandler handler)
{
    TReportSlots &slots = Slots();
    // Both fields change under one lock, so a reader cannot pair a new owner with the old handler.
    const std::lock_guard guard(slots.Lock);
    slots.ServerErrorOwner = std::move(owner);
    slots.ServerErrorHandler = std::move(handler);
}

void ClearServerErrorHandler()
{
    SetServerErrorHandler({}, {});
}
