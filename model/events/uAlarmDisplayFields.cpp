/*
 * Turns the fields of an alarm event into labelled text such as "Low Limit=11.5", one field at a
 * time or as the lines of an HTML mail. A constant table gives a display type for a pair of event
 * class and field name; the label and the form of the value then depend on that type alone. A pair
 * without a row gets the nil type, whose label is empty, and an empty label is what keeps a field
 * out of the text. FormatEmailLines walks the fields of the event's class through these steps,
 * while FormatField starts from a display type the caller already has.
 */
#include "model/events/uAlarmDisplayFields.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBAmbientT.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvSiteName.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvent.h"
#include "model/events/uInputAlarm.h"

#include <algorithm>
#include <iterator>

namespace model {

namespace {

// The rows hold the address of each StaticClass function, not its result, so the table can be
// constexpr and the class is asked for only during a lookup. Field names must match the item's
// fields exactly; a misspelt one drops the field from the text without an error. The type is
// chosen per class: MinMBIndex reads "Blk Min=" for TCvEvMBVariation but "Blk No=" for
// TCvEvImpedanceMedian. The order of the rows does not set the order of the mail lines.
constexpr TAlarmDisplayFieldsConfiguration DisplayFields[] = {
    {&TCvEvChainVoltage::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvChainVoltage::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
    {&TCvEvChainVoltage::StaticClass, "Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
    {&TCvEvChainVoltage::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvChainVoltage::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},

    {&TCvEvCurrent::StaticClass, "Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
    {&TCvEvCurrent::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvCurrent::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvCurrent::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvCurrent::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvMBVoltage::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvMBVoltage::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBVoltage::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvMBVoltage::StaticClass, "Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
    {&TCvEvMBVoltage::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvMBVoltage::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvMBVariation::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvMBVariation::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBVariation::StaticClass, "MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN},
    {&TCvEvMBVariation::StaticClass, "MaxMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX},
    {&TCvEvMBVariation::StaticClass, "Limit", ALARM_DISPLAY_TYPE_LIMIT},

    // Sensor failures keep the monoblock counted from 0.
    {&TCvEvModuleFailure::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvModuleFailure::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED},

    {&TCvEvTemperature::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvTemperature::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvTemperature::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvTemperature::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvChain::StaticClass, "Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
    {&TCvEvChain::StaticClass, "StringNumber", ALARM_DISPLAY_TYPE_STRING_NUMBER},

    {&TCvEvR3300Memory::StaticClass, "R3300Index", ALARM_DISPLAY_TYPE_R3300_INDEX},

    {&TCvEvR3300Offline::StaticClass, "R3300Index", ALARM_DISPLAY_TYPE_R3300_INDEX},

    {&TInputAlarm::StaticClass, "InputIndex", ALARM_DISPLAY_TYPE_INPUT_INDEX},
    {&TInputAlarm::StaticClass, "State", ALARM_DISPLAY_TYPE_INPUT_STATE},
    {&TInputAlarm::StaticClass, "Description", ALARM_DISPLAY_TYPE_DETAIL},

    {&TCvEvImpedanceBase::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvImpedanceBase::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvImpedanceBase::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvImpedanceBase::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
    {&TCvEvImpedanceBase::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},

    {&TCvEvImpedanceMedian::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvImpedanceMedian::StaticClass, "MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvImpedanceMedian::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvImpedanceMedian::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvImpedanceMedian::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvMBAmbientT::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBAmbientT::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvMBAmbientT::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvMBAmbientT::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvMBAmbientT::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvMBVariationPostTemp::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvMBVariationPostTemp::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBVariationPostTemp::StaticClass, "MinMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN},
    {&TCvEvMBVariationPostTemp::StaticClass, "MaxMBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX},
    {&TCvEvMBVariationPostTemp::StaticClass, "Limit", ALARM_DISPLAY_TYPE_LIMIT},

    {&TCvEvMBPostTemp::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBPostTemp::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvMBPostTemp::StaticClass, "MaxLimit", ALARM_DISPLAY_TYPE_LIMIT_MAX},
    {&TCvEvMBPostTemp::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},
    {&TCvEvMBPostTemp::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},

    {&TCvEvMBIdleVoltage::StaticClass, "Mode", ALARM_DISPLAY_TYPE_STRING_STATE},
    {&TCvEvMBIdleVoltage::StaticClass, "ChainIndex", ALARM_DISPLAY_TYPE_STRING_NUMBER},
    {&TCvEvMBIdleVoltage::StaticClass, "MBIndex", ALARM_DISPLAY_TYPE_BLOCK_NUMBER},
    {&TCvEvMBIdleVoltage::StaticClass, "Reading", ALARM_DISPLAY_TYPE_READING},
    {&TCvEvMBIdleVoltage::StaticClass, "MinLimit", ALARM_DISPLAY_TYPE_LIMIT_MIN},

    {&TCvEvDownloadError::StaticClass, "Detail", ALARM_DISPLAY_TYPE_DETAIL},

    {&TCvEvSiteName::StaticClass, "Detail", ALARM_DISPLAY_TYPE_DETAIL},
};

// The label before the value; empty when the field is not shown.
std::string_view Label(TAlarmDisplayFieldType displayType)
{
    // There is no default case, so a compiler that checks enum switches can point out a new
    // display type without a label. The labels are literals, so the returned view stays valid
    // after the call.
    switch (displayType) {
    case ALARM_DISPLAY_TYPE_NIL: return {};
    case ALARM_DISPLAY_TYPE_LIMIT: return "Limit=";
    case ALARM_DISPLAY_TYPE_LIMIT_MIN: return "Low Limit=";
    case ALARM_DISPLAY_TYPE_LIMIT_MAX: return "High Limit=";
    case ALARM_DISPLAY_TYPE_STRING_NUMBER: return "String No=";
    case ALARM_DISPLAY_TYPE_BLOCK_NUMBER:
    // Both block types share one label, since they differ only in how ShownValue treats the
    // number.
    case ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED: return "Blk No=";
    case ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN: return "Blk Min=";
    case ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX: return "Blk Max=";
    case ALARM_DISPLAY_TYPE_STRING_STATE: return "String State=";
    case ALARM_DISPLAY_TYPE_READING: return "Reading State=";
    case ALARM_DISPLAY_TYPE_SUB_CATEGORY: return "Category=";
    case ALARM_DISPLAY_TYPE_R3300_INDEX: return "Monitor=";
    case ALARM_DISPLAY_TYPE_CAPACITY: return "Capacity=";
    case ALARM_DISPLAY_TYPE_INPUT_INDEX: return "Input=";
    case ALARM_DISPLAY_TYPE_INPUT_STATE: return "State=";
    case ALARM_DISPLAY_TYPE_DETAIL: return "Detail=";
    }
    // Reached only by a value outside the cases above, which is then treated as not shown.
    return {};
}

// The value as the display type shows it.
std::string ShownValue(std::string_view value, TAlarmDisplayFieldType displayType)
{
    // The letter codes depend on the type: "L" is "Idle" as a string state but "Low" as a reading.
    // The comparisons are case-sensitive.
    switch (displayType) {
    case ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED: {
        int number = 0;
        // "0" becomes "1" and "23" becomes "24"; text that is no integer becomes "?". The sum is
        // made in long long, so that 2147483647 gives 2147483648 instead of overflowing an int.
        return TryStrToInt(value, number) ? std::to_string(static_cast<long long>(number) + 1) : "?";
    }
    case ALARM_DISPLAY_TYPE_STRING_STATE:
        if (value == "F")
            return "Float";
        if (value == "C")
            return "Charge";
        if (value == "D")
            return "Discharge";
        if (value == "I")
            return "Invalid";
        if (value == "L")
            return "Idle";
        break;
    case ALARM_DISPLAY_TYPE_READING:
        if (value == "L")
            return "Low";
        if (value == "H")
            return "High";
        break;
    default: break;
    }
    // Limits, indexes and details arrive here unchanged, and so does a state or reading code not
    // listed above: a state "X" is shown as "X".
    return std::string(value);
}

} // namespace

// Searches the table from the top and takes the first row that fits both class and field name;
// without one the answer is the nil type, not an error.
TAlarmDisplayFieldType TAlarmDisplayFields::GetDisplayType(TItemClass eventClass, std::string_view fieldName) const
{
    const auto row = std::find_if(std::begin(DisplayFields), std::end(DisplayFields),
                                  [&](const TAlarmDisplayFieldsConfiguration &field) {
                                      // Classes are compared by address, so only the very class
                                      // named in a row fits. A derived event class does not take
                                      // over the rows of its base and needs its own.
                                      return &field.EventClass() == eventClass && field.FieldName == fieldName;
                                  });
    return row != std::end(DisplayFields) ? row->DisplayType : ALARM_DISPLAY_TYPE_NIL;
}

// The value is not HTML-escaped here, unlike in FormatEmailLines, so a caller that puts the result
// into HTML must escape it. An empty result means the type is not shown; an empty value still
// gives its label, such as "Detail=".
std::string TAlarmDisplayFields::FormatField(std::string_view value, TAlarmDisplayFieldType displayType) const
{
    const std::string_view label = Label(displayType);
    if (label.empty())
        return {};
    return std::string(label) + ShownValue(value, displayType);
}

// Gives one line for each shown field, in the order of the class's field list, and an empty string
// when no field has a row. A Mode of "F" in a TCvEvChainVoltage becomes "String State=Float" and a
// line break.
std::string TAlarmDisplayFields::FormatEmailLines(const TCvEvent &event) const
{
    std::string lines;
    for (const TItemField &field : event.ItemClass()->Fields()) {
        // The lookup uses the event's run-time class, so a reference to the base TCvEvent still
        // finds the rows of the actual event.
        const TAlarmDisplayFieldType displayType = GetDisplayType(event.ItemClass(), field.Name);
        const std::string_view label = Label(displayType);
        // Skipped before the value is read, so a hidden field is never converted to text.
        if (label.empty())
            continue;
        lines += label;
        // Escaped after ShownValue, which must see the raw code or number. Free text such as a
        // Detail with "&" or an angle bracket then cannot break the mail's markup; the labels hold
        // no such characters and go in as they are.
        lines += HtmlEscape(ShownValue(field.Get(event).AsString(), displayType));
        // The tag breaks the line for the reader, the CR LF only in the HTML source.
        lines += "<br/>\r\n";
    }
    return lines;
}

const TAlarmDisplayFields &AlarmDisplayFields()
{
    // Made on the first call, which C++ guarantees happens once even when several threads arrive
    // together. Callers share this one const object.
    static const TAlarmDisplayFields instance;
    return instance;
}

} // namespace model
