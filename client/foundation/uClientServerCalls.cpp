/*
 * Wraps server calls with the work the client adds to them: error display, picture decoding,
 * discharge lists and background loading of events. For discharges, GetHeadersForMBStrings fetches
 * the headers of one string at a time, AddDischargeEvents thins them out and appends events, and
 * MergeDischargeEvents folds these into what earlier strings left in the same list. Both steps use
 * StartClose, so they agree on what counts as one discharge. The critical events go through the
 * same collector as events chosen by key.
 */
#include "client/foundation/uClientServerCalls.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uDischargeEvent.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "protocol/uCvServerModule.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Whole seconds between the two times, counted from their milliseconds so
// that a span of 9 s stored as days never reads as 8.999… s.
std::int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    // The times are in days, so the difference is rounded to whole milliseconds and then cut to
    // seconds. A gap of 8.999 s gives 8999 / 1000 = 8 and still counts as close, while 9.000 s
    // gives 9 and does not.
    return std::llround(std::abs(a - b) * MSecsPerDay) / 1000;
}

bool StartClose(TDateTime a, TDateTime b)
{
    return SecondsBetween(a, b) <= DischargeMergeSeconds;
}

// The input of a string whose headers are its discharges.
constexpr int StringVoltageInput = 3;

void ShowError(const std::string &message)
{
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->MessageDlg(message, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
    else
        KroLog(message, kltException);
}

} // namespace

void UpdateSiteNameOnHardware(TCvServerModule &module, int r3300Id, const std::string &name)
{
    // Stands before the try, so its exception reaches the caller instead of ending in the error
    // box.
    TCvServerModule::CheckSystemName(name);
    try {
        module.UpdateSiteNameOnHardware(r3300Id, name);
    } catch (const std::exception &e) {
        ShowError(e.what());
    }
}

bool GetCompanyLogo(TCvServerModule &module, QImage &picture, const std::string &logoName)
{
    std::string bitmap;
    if (!module.GetCompanyLogo(logoName, bitmap))
        return false;
    // Decoded into a separate image, because a failed loadFromData would leave a null image in the
    // caller's picture.
    QImage copy;
    if (!copy.loadFromData(reinterpret_cast<const uchar *>(bitmap.data()), static_cast<int>(bitmap.size()), "BMP"))
        return false;
    picture = std::move(copy);
    return true;
}

void GetHeadersForMBStrings(TCvServerModule &module, int r3300Id, TDateTime from, TDateTime to,
                            TDischargeEvents &events, const std::string &mode, const std::vector<int> &strings)
{
    for (const int stringNumber : strings) {
        TDeviceInputs inputs;
        module.GetDeviceInputsForMBString(r3300Id, stringNumber, StringVoltageInput, inputs);
        if (inputs.Count() != 1)
            continue;
        TIntegerList headerIds;
        module.GetDeviceInputDataHeaderIdsByDateRange(inputs.GetItem(0)->GetDeviceInputID(), from, to, headerIds);
        TDeviceInputDataHeaders headers;
        module.GetDeviceInputDataHeaders(headerIds, headers);
        AddDischargeEvents(headers, mode, std::to_string(stringNumber), events);
        // Merging after each string leaves one event per group before the next string is added, so
        // strings 1, 2 and 3 that discharged together grow from "1" to "1,2" to "1,2,3".
        MergeDischargeEvents(events);
    }
}

void AddDischargeEvents(TDeviceInputDataHeaders &headers, const std::string &mode, const std::string &stringsText,
                        TDischargeEvents &events)
{
    for (int i = headers.Count() - 1; i >= 0; --i)
        if (headers.GetItem(i)->GetMode() != mode)
            headers.Delete(i);
    // Each header is compared with those listed before it and dropped at the first close one.
    // Going backwards lets a chain collapse: starts at 0, 6 and 12 s lose 12 because of 6, then 6
    // because of 0, and one header is left. Deleting at i does not shift the entries still to be
    // visited.
    for (int i = headers.Count() - 1; i >= 0; --i)
        for (int j = i - 1; j >= 0; --j)
            if (StartClose(headers.GetItem(i)->GetStartDate(), headers.GetItem(j)->GetStartDate())) {
                headers.Delete(i);
                break;
            }
    for (const TDeviceInputDataHeader *header : headers.Records()) {
        TDischargeEvent *event = events.Add();
        event->SetMBStringsNum(stringsText);
        event->SetEventDate(header->GetStartDate());
        const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(header);
        event->SetDuration(summary ? TDateTime(summary->GetEndTime() - summary->GetStartTime()) : TDateTime());
        event->EndUpdate();
    }
}

void MergeDischargeEvents(TDischargeEvents &events)
{
    for (int i = events.Count() - 1; i >= 1; --i) {
        const TDischargeEvent &later = *events.GetItem(i);
        for (int j = i - 1; j >= 0; --j) {
            TDischargeEvent &kept = *events.GetItem(j);
            if (!StartClose(later.GetEventDate(), kept.GetEventDate()))
                continue;
            const std::string &keptText = kept.GetMBStringsNum();
            const std::string &laterText = later.GetMBStringsNum();
            // The texts are compared as text, not as numbers: "10" and "2" give "10,2". The kept
            // event's date stays as it was.
            kept.SetMBStringsNum(laterText > keptText ? keptText + "," + laterText : laterText + "," + keptText);
            if (kept.GetDuration() < later.GetDuration())
                kept.SetDuration(later.GetDuration());
            // The references later and laterText point into the event removed here, so its text
            // and duration are read before this.
            events.Delete(i);
            break;
        }
    }
    events.SetSortFields("EventDate");
    events.SetSortAscending(false);
    events.Sort();
}

TItemCollector *GetEventsByIdInThread(const TIntegerList &eventIds, TCvEvents &events, QObject *owner,
                                      TItemCollector::TTermination onTerminate)
{
    return TItemCollector::StartFreeing(eventIds, events, owner, std::move(onTerminate));
}

TItemCollector *GetCriticalEventsInThread(TCvServerModule &module, int &count, TCvEvents &events, QObject *owner,
                                          TItemCollector::TTermination onTerminate)
{
    TIntegerList eventIds;
    module.GetCriticalEventIDList(eventIds);
    // Set before the collector starts, so the caller knows how many events to expect while they
    // are still loading.
    count = eventIds.Count();
    return GetEventsByIdInThread(eventIds, events, owner, std::move(onTerminate));
}
