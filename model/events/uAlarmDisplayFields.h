#pragma once

#include "KroShare/uItem.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>

namespace model {

class TCvEvent;

// How a field of an event appears in an alarm e-mail: the label written
// before its value, or not at all (NIL).
enum TAlarmDisplayFieldType : int {
    ALARM_DISPLAY_TYPE_NIL = 0,
    ALARM_DISPLAY_TYPE_LIMIT = 1,
    ALARM_DISPLAY_TYPE_LIMIT_MIN = 2,
    ALARM_DISPLAY_TYPE_LIMIT_MAX = 3,
    ALARM_DISPLAY_TYPE_STRING_NUMBER = 4,
    ALARM_DISPLAY_TYPE_BLOCK_NUMBER = 5,
    // The value counted from 0: shown plus one.
    ALARM_DISPLAY_TYPE_BLOCK_NUMBER_INCREMENTED = 6,
    ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MIN = 7,
    ALARM_DISPLAY_TYPE_BLOCK_NUMBER_MAX = 8,
    ALARM_DISPLAY_TYPE_STRING_STATE = 9,
    ALARM_DISPLAY_TYPE_READING = 10,
    ALARM_DISPLAY_TYPE_SUB_CATEGORY = 11,
    ALARM_DISPLAY_TYPE_R3300_INDEX = 12,
    ALARM_DISPLAY_TYPE_CAPACITY = 13,
    ALARM_DISPLAY_TYPE_INPUT_INDEX = 14,
    ALARM_DISPLAY_TYPE_INPUT_STATE = 15,
    ALARM_DISPLAY_TYPE_DETAIL = 16,
};

// One row of the display table: a field of an event kind and how it is shown.
struct TAlarmDisplayFieldsConfiguration {
    const TItemClassInfo &(*EventClass)();
    std::string_view FieldName;
    TAlarmDisplayFieldType DisplayType;
};

// Which fields of which event kind appear in the alarm e-mail of an R3300
// event, and under which label. Constant: one instance serves every thread.
class TAlarmDisplayFields {
public:
    // The display type of the field for exactly this class (a base or
    // derived class has rows of its own); the name is matched with case.
    // NIL when no row names the field.
    TAlarmDisplayFieldType GetDisplayType(TItemClass eventClass, std::string_view fieldName) const;

    // The label of the display type followed by the value as shown ("Blk
    // No=5" for the value 4 counted from 0, "String State=Float" for "F");
    // empty for NIL and for numbers outside the table.
    std::string FormatField(std::string_view value, TAlarmDisplayFieldType displayType) const;

    // The e-mail lines of the event's shown fields, in field order: each the
    // formatted field followed by "<br/>" and CR LF. Values come from the
    // controller, so each is HTML-escaped; labels are not.
    std::string FormatEmailLines(const TCvEvent &event) const;
};

// The process-wide instance.
const TAlarmDisplayFields &AlarmDisplayFields();

} // namespace model
