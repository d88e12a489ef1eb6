/*
 * Runs the site alarm history from parameters to print. The parameter section fills the options,
 * then Generate loads the site's inputs, strings and events through the engine, files the events
 * in a history, and hands the completed history to the layout module. The finished document gets
 * its font and is printed.
 */
#include "reports/pellinor/uPellinor.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/topology/uStringDetail.h"
#include "reports/pellinor/uPellinorDataModule.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

// Any value of an event query's filter.
constexpr int AnyValue = -2;

} // namespace

void TPellinor::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    // A parameter file without these entries dates by column 1 and leaves string state changes
    // out.
    FOptions.TimestampColumn = parameters.ReadInteger("Pellinor", "TimestampColumn", 1);
    FOptions.IncludeStringState = BoolFromString(parameters.ReadString("Pellinor", "IncludeStringState", "0"), false);
}

void TPellinor::Generate()
{
    // The item itself is changed, so the event query and the printed period share one end: 45356.4
    // becomes 45357 less one second, 23:59:59 of day 45356.
    TReportItem &item = *FReportItem;
    // The period runs to the last second of its end day.
    item.SetEndTime(TDateTime(std::floor(item.GetEndTime().Value) + 1 - OneSecond));
    const int site = item.GetR3300ID();

    TIntegerList inputKeys;
    FEngine->DeviceInputs().GetDeviceInputIDsForR3300(site, inputKeys, false);
    TDeviceInputs inputs;
    FEngine->DeviceInputs().GetDeviceInputsByID(inputKeys, &inputs, false);

    TIntegerList stringNumbers;
    TIntegerList blockRanges;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(site, stringNumbers, blockRanges);
    TStringDetails strings;
    FEngine->DeviceInputs().GetStringDetails(site, stringNumbers, strings);

    TAlarmHistory history(FOptions, inputs, strings);
    {
        // The events live only in this block and are freed before the report is laid out.
        TIntegerList eventKeys;
        FEngine->Events().GetEventHistory(site, FOptions.TimestampColumn, item.GetStartTime(), item.GetEndTime(), AnyValue,
                                 AnyValue, AnyValue, AnyValue, AnyValue, AnyValue, AnyValue, eventKeys);
        TCvEvents events;
        FEngine->Events().GetEventsByID(eventKeys, events, true);
        for (const TCvEvent *event : events.Records())
            history.AddEvent(*event);
    }
    // The health rows are made and the lists sorted here, so this must precede the setters below.
    history.Complete();

    // Declared before the document and so destroyed after it, because the document's tables call
    // back into the module while printing.
    TPellinorDataModule module;
    module.SetLogoBitmap(FLogoBitmap);
    module.SetCompanyLogo(FCompanyLogo);
    module.SetUserNote(item.GetUserNote());
    module.SetAlarmSummary(history.Summaries());
    module.SetBatteryAlarmDetails(history.BatteryAlarms());
    module.SetSystemAlarmSummaries(history.SystemSummaries());
    module.SetIncludeStringStateChanges(FOptions.IncludeStringState);
    module.SetPeriod(item.GetStartTime(), item.GetEndTime());
    module.SetSiteName(FEngine->Sites().GetSitename(site));
    const auto document = module.Build();
    SetFont(*document);
    PrintReport(*document);
}

} // namespace reports
