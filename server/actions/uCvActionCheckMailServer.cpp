/*
 * Turns e-mail failure files into events, saves them together and then deletes the files. The
 * order is what protects a failure from being lost: a file is noted for deletion only after its
 * event is in the list, and nothing is deleted until the save has returned. A file that raises
 * while being read or converted is logged and skipped, so it does not hold up the others.
 */
#include "server/actions/uCvActionCheckMailServer.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoConstants.h"
#include "model/events/uCvEvent.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/inputs/uMeasurementBasics.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/actions/uCvActionLogClean.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr int MailServerErrorEventType = 1010;
constexpr int EmailAlarmType = 30;
constexpr int EveryController = -2;

std::string ExceptionText(const std::exception &e)
{
    return ExceptionClassName(e) + "-" + e.what();
}

// The "*.txt" files directly in the folder, by name; none when the folder
// does not exist.
std::vector<fs::path> FailureFiles(const std::string &folder)
{
    std::vector<fs::path> files = MatchingFiles(folder, "*.txt");
    // Sorting fixes the order of the events. It compares text, so "EmailEvent10.txt" comes before
    // "EmailEvent2.txt".
    std::ranges::sort(files);
    return files;
}

std::unique_ptr<TCvEvent> FailureEvent(const TEmailObject &email, const TVeltoAlarmDefinitions &definitions)
{
    std::unique_ptr<TCvEvent> created = TCvEvent::Create();
    TCvEvent &event = *created;
    // The bracket spans all the setters below. It closes on return, when the event is still alive
    // because only the pointer to it has moved.
    TItemUpdate bracket(event, false);
    // An e-mail with controller id 0 belongs to no single controller and is filed under -2; id 7
    // stays 7.
    event.SetR3300ID(email.R3300ID == 0 ? EveryController : email.R3300ID);
    event.SetEventTypeID(MailServerErrorEventType);
    event.SetVeltoAlarmTypeId(EmailAlarmType);
    event.SetEventTime(Now());
    // The event time is the moment of this check, while the local time keeps the e-mail's own
    // timestamp.
    event.SetLocalTime(email.Timestamp);
    event.SetCurrentEventStateMode(std::string(EventStateA));
    event.SetEventSource(1);
    event.SetValue(email.LastError);
    event.SetSeverity(1);
    event.SetEventGroup(definitions.GetGroup(EmailAlarmType));
    event.SetMonitorType(0);
    // A new event holds 0 in its limits, which reads as a real limit.
    event.SetReadingLimitLow(NoMeasurementValue);
    event.SetReadingLimitHigh(NoMeasurementValue);
    return created;
}

} // namespace

TCvActionCheckMailServer::TCvActionCheckMailServer(const TServerServices &services, std::string errorFolder)
    : TCvAction(GetActionIdentifier()), FServices(services), FErrorFolder(std::move(errorFolder))
{
}

void TCvActionCheckMailServer::DoTryAction()
{
    // Lookups remember their last find: a table of this run's own.
    const TVeltoAlarmDefinitions definitions;
    TCvEvents events;
    std::vector<fs::path> handedOver;
    for (const fs::path &file : FailureFiles(FErrorFolder)) {
        // The try is inside the loop so that one bad file costs only its own event.
        try {
            TEmailObject email;
            // A file gone meanwhile was taken by someone else.
            if (!email.LoadFromDisk(file.string()))
                continue;
            std::unique_ptr<TCvEvent> event = FailureEvent(email, definitions);
            events.InsertItem(std::move(event));
            // Must follow the insertion: if building the event raises, the file is not in the list
            // and survives.
            handedOver.push_back(file);
        } catch (const std::exception &e) {
            Log("[TCvActionCheckMailServer][DoTryAction]Exception:" + ExceptionText(e) + ". The file " + file.string() +
                    " stays for the next check.",
                ltError);
        }
    }
    // With no event there is also no file to delete, so the alarm manager is not called.
    if (events.IsEmpty())
        return;
    // If this raises, the deletion below is not reached and the next check reads the same files
    // again.
    FServices.Alarms().SaveEvents(events);

    for (const fs::path &file : handedOver) {
        std::error_code error;
        // remove also returns false for a file that is already gone, without setting an error, so
        // only a real failure is logged. The error_code form does not throw for it, and the
        // remaining files still get their turn.
        if (!fs::remove(file, error) && error)
            Log("[TCvActionCheckMailServer][DeleteFiles]Exception:EInOutError-Cannot delete " + file.string() + ": " +
                    error.message(),
                ltDebug);
    }
}

} // namespace server
