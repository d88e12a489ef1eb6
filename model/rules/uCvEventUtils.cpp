/*
 * Classifies events by their state code and turns them into alarm message bodies.
 * CvEventToEmailFormat picks the R3300 or R3302 form by monitor type; both forms start with
 * Heading, which takes the description from the matching alarm-definition table, then add their
 * detail lines and the closing breaks. State codes are compared through ThreeCharacters, so
 * differences in case and padding do not matter.
 */
#include "model/rules/uCvEventUtils.h"

#include "KroShare/uKroStrings.h"
#include "model/events/uAlarmDisplayFields.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/rules/uR3300AlarmDefinitions.h"

namespace model {

namespace {

constexpr std::string_view LineEnd = "<br/>\r\n";

std::string ThreeCharacters(std::string_view code)
{
    // "h" becomes "H  " and "float" becomes "FLO". An empty code gives three blanks, as substr
    // from position 0 accepts an empty text.
    std::string text = UpperCase(code.substr(0, 3));
    text.resize(3, ' ');
    return text;
}

// The site and time lines, and the description line after an empty one.
std::string Heading(const TCvEvent &event, std::string_view siteName, std::string_view description)
{
    std::string body = "System: " + HtmlEscape(siteName);
    body += LineEnd;
    // In this format notation nn stands for minutes, since mm is the month.
    body += "Occurred: " + FormatDateTime("yyyy-mm-dd", event.GetLocalTime()) + " " +
            FormatDateTime("hh:nn:ss", event.GetLocalTime());
    body += LineEnd;
    // The leading CR LF leaves an empty line in the source text only; it adds no <br/>, so
    // rendered HTML shows no gap.
    body += "\r\nDescription=" + HtmlEscape(description);
    body += LineEnd;
    return body;
}

// Only the value is escaped, so a label has to be fixed text and not data.
void AddLine(std::string &body, std::string_view label, std::string_view value)
{
    body += label;
    body += HtmlEscape(value);
    body += LineEnd;
}

} // namespace

const TR3302AlarmDefinitions &R3302AlarmDefinitions()
{
    // Each thread builds its own table, which is destroyed when that thread ends, so the reference
    // must not be kept or handed on beyond it.
    thread_local const TR3302AlarmDefinitions definitions;
    return definitions;
}

bool MatchesEventStateMode(std::string_view mode, std::string_view wanted)
{
    // Without the test for empty, an empty code would be padded to three blanks and match a blank
    // wanted code.
    return !mode.empty() && ThreeCharacters(mode) == ThreeCharacters(wanted);
}

bool IsCvEventCritical(const TCvEvent &event)
{
    const std::string &mode = event.GetCurrentEventStateMode();
    // The match covers all three characters: "n" counts as "N  ", but "new" becomes "NEW" and does
    // not.
    return MatchesEventStateMode(mode, "N  ") || MatchesEventStateMode(mode, "D  ") ||
           MatchesEventStateMode(mode, "S  ");
}

std::string CvEventToEmailFormat(const TCvEvent *event, std::string_view siteName)
{
    if (!event)
        return {};
    switch (event->GetMonitorType()) {
    case 1: return CvR3300EventToEmailFormat(*event, siteName);
    case 2: return CvR3302EventToEmailFormat(*event, siteName);
    default: return {};
    }
}

std::string CvR3300EventToEmailFormat(const TCvEvent &event, std::string_view siteName)
{
    std::string body =
        Heading(event, siteName, R3300AlarmDefinitions().GetDescription(event.GetEventTypeID()));
    body += AlarmDisplayFields().FormatEmailLines(event);
    body += "<br/><br/>";
    return body;
}

std::string CvR3302EventToEmailFormat(const TCvEvent &event, std::string_view siteName)
{
    // The monitor type is a plain number and does not prove the object's class, so the class is
    // checked here.
    const auto *r3302 = dynamic_cast<const TCvEvR3302 *>(&event);
    // Another kind of event has no R3302 definition, and is named as an
    // unknown one.
    const int definitionId = r3302 ? r3302->GetAlarmDefinitionId() : -1;
    std::string body = Heading(event, siteName, R3302AlarmDefinitions().GetDescription(definitionId));
    if (r3302) {
        AddLine(body, "Name: ", r3302->GetDeviceName());
    } else {
        // A number of 0 means the event concerns no particular string or monoblock, and its line
        // is left out.
        if (event.GetStringNumber() > 0)
            AddLine(body, "String: ", std::to_string(event.GetStringNumber()));
        if (event.GetMonoblockNumber() > 0)
            AddLine(body, "Block: ", std::to_string(event.GetMonoblockNumber()));
    }
    // The range and value lines apply to both kinds of event, each on its own: a minimum of 4 with
    // a maximum of 0 gives just "Block Min: 4".
    if (event.GetMonoblockNumberMin() > 0)
        AddLine(body, "Block Min: ", std::to_string(event.GetMonoblockNumberMin()));
    if (event.GetMonoblockNumberMax() > 0)
        AddLine(body, "Block Max: ", std::to_string(event.GetMonoblockNumberMax()));
    if (!event.GetValue().empty())
        AddLine(body, "Value: ", event.GetValue());
    body += "<br/><br/>";
    return body;
}

} // namespace model
