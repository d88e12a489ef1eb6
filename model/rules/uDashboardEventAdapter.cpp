/*
 * Turns a dashboard finding into an event by means of one table that ties each reading type to an
 * event class, its identifying numbers, its value format and a fill function.
 * ConvertDashboardReadingToEvent looks up the row, adds an event of that class to the caller's
 * list, sets the fields common to all kinds and then those of the row. A reading type without a
 * row still yields a plain TCvEvent holding the common fields.
 */
#include "model/rules/uDashboardEventAdapter.h"

#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvTemperature.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <array>

namespace model {

namespace {

// The fields that only the kinds carry: every kind its string and limits,
// the monoblock kinds their monoblock, some the string's state.
template <typename TKind, bool Monoblock, bool WithMode>
void FillKind(TCvEvent &event, const TReadingStatusResult &result)
{
    // The cast is unchecked and relies on the event having been created from the Class of the same
    // table row.
    auto &kind = static_cast<TKind &>(event);
    kind.SetChainIndex(result.GetStringNumber());
    kind.SetMaxLimit(result.GetHighLimit());
    kind.SetMinLimit(result.GetLowLimit());
    if constexpr (Monoblock)
        kind.SetMBIndex(result.GetMonoblockNumber());
    if constexpr (WithMode)
        kind.SetMode(result.GetStringMode());
}

// One row per supported reading type. Class and the type given to FillKind must name the same
// event class, or Fill would write through a wrong cast.
struct TDashboardKind {
    int ReadingType;
    TItemClass Class;
    int EventGroup;
    int EventTypeID;
    int VeltoAlarmTypeId;
    // The value's form: mtNone for a plain decimal text.
    TMeasurementType ValueFormat;
    void (*Fill)(TCvEvent &, const TReadingStatusResult &);
};

const TDashboardKind *FindKind(int readingType)
{
    // Built once, on the first call, and kept until the program ends, so pointers to its rows stay
    // valid. Reading type 3, for example, gives a TCvEvChainVoltage of group 2 and event type 6,
    // its value formatted as a string voltage; type 6 has no row. The reading type and EventTypeID
    // are separate numberings.
    static const std::array<TDashboardKind, 6> kinds{{
        {1, &TCvEvMBVoltage::StaticClass(), 1, 1, 6, mtMBVoltage, FillKind<TCvEvMBVoltage, true, true>},
        {2, &TCvEvTemperature::StaticClass(), 2, 2, 13, mtNone, FillKind<TCvEvTemperature, false, false>},
        {3, &TCvEvChainVoltage::StaticClass(), 2, 6, 4, mtStrVoltage, FillKind<TCvEvChainVoltage, false, false>},
        {4, &TCvEvCurrent::StaticClass(), 2, 3, 2, mtStrCurrent, FillKind<TCvEvCurrent, false, true>},
        {5, &TCvEvImpedanceBase::StaticClass(), 1, 15, 16, mtMBImpedance, FillKind<TCvEvImpedanceBase, true, false>},
        {7, &TCvEvMBPostTemp::StaticClass(), 1, 17, 9, mtNone, FillKind<TCvEvMBPostTemp, true, true>},
    }};
    for (const TDashboardKind &kind : kinds)
        if (kind.ReadingType == readingType)
            return &kind;
    return nullptr;
}

int ReadingState(const TReadingStatusResult &result)
{
    // A reading equal to a limit is within it: with a low limit of 12.0, 11.5 gives 2 and 12.0
    // does not. The low limit is tested first, so it wins if both are broken. Without the validity
    // test, a high limit of -1000000 would put ordinary readings in state 1.
    const double reading = result.GetReadingValue();
    if (!IsValidMeasurement(reading))
        return 0;
    if (IsValidMeasurement(result.GetLowLimit()) && reading < result.GetLowLimit())
        return 2;
    if (IsValidMeasurement(result.GetHighLimit()) && reading > result.GetHighLimit())
        return 1;
    return 0;
}

} // namespace

TItemClass TDashboardEventAdapter::ConvertDashboardAlarmToClassType(int readingType)
{
    const TDashboardKind *kind = FindKind(readingType);
    return kind ? kind->Class : &TCvEvent::StaticClass();
}

TCvEvent &TDashboardEventAdapter::ConvertDashboardReadingToEvent(TCvEvents &events,
                                                                 const TReadingStatusResult &result)
{
    const TDashboardKind *kind = FindKind(result.GetReadingType());
    TCvEvent &event = *events.Add(kind ? kind->Class : &TCvEvent::StaticClass());
    // Lives until the function returns, so it covers both the early return and the full path.
    const TItemUpdate update(event, false);
    event.SetR3300ID(result.GetR3300ID());
    // Monitor type 1 is also what makes CvEventToEmailFormat choose the R3300 form.
    event.SetMonitorType(1);
    event.SetEventSource(3);
    event.SetSeverity(1);
    event.SetStringNumber(result.GetStringNumber());
    event.SetMonoblockNumber(result.GetMonoblockNumber());
    event.SetStringState(StringStateToStringEnum(result.GetStringMode()));
    event.SetEventTime(result.GetRecordedTimestamp());
    // The finding's recorded time serves as event time and as local time, the one printed after
    // "Occurred"; the monitor's own time is kept apart.
    event.SetLocalTime(result.GetRecordedTimestamp());
    event.SetMonitorTime(result.GetMonitorTimestamp());
    event.SetReadingLimitLow(result.GetLowLimit());
    event.SetReadingLimitHigh(result.GetHighLimit());
    event.SetReadingState(ReadingState(result));
    // Without a row there is no group, event type or value text to set, so the event stays with
    // the common fields.
    if (!kind)
        return event;
    // Safe to cast inside, because the event was added with the class of this same row.
    kind->Fill(event, result);
    event.SetEventGroup(kind->EventGroup);
    event.SetEventTypeID(kind->EventTypeID);
    event.SetVeltoAlarmTypeId(kind->VeltoAlarmTypeId);
    // Kinds without a measurement type, the two temperatures, get the plain number; the others are
    // formatted by their type.
    event.SetValue(kind->ValueFormat == mtNone ? KroSingleToStr(result.GetReadingValue())
                                               : FloatToString(kind->ValueFormat, result.GetReadingValue()));
    return event;
}

} // namespace model
