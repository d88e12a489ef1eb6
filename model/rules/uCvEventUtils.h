#pragma once

#include <string>
#include <string_view>

#include "model/uModelNamespace.h"

namespace model {

class TCvEvent;
class TR3302AlarmDefinitions;

// Helpers around events that the alarm manager, the engine and the client
// share. Any thread may call them: the alarm-definition tables they read are
// the calling thread's own.

// The calling thread's R3302 alarm-definition table, made on its first use
// (the R3300's is R3300AlarmDefinitions()).
const TR3302AlarmDefinitions &R3302AlarmDefinitions();

// True when the state code matches the wanted one: both cut or padded with
// blanks to three characters and compared without regard to case ("h"
// matches "H  "). An empty code matches nothing.
bool MatchesEventStateMode(std::string_view mode, std::string_view wanted);

// True for an event still waiting to be seen: state "N  ", "D  " or "S  ".
bool IsCvEventCritical(const TCvEvent &event);

// The HTML-like body of an alarm e-mail or SMS: the site, the time the
// server saw the alarm, the alarm's description and its details, each line
// ending in "<br/>" and CR LF, the whole ending in "<br/><br/>". Every text
// from a controller, a client or the database is HTML-escaped; the labels
// are not. Empty for no event and for monitor types other than 1 (R3300) and
// 2 (R3302).
std::string CvEventToEmailFormat(const TCvEvent *event, std::string_view siteName);
// The two forms: the R3300's shown fields (AlarmDisplayFields), and the
// R3302's device name or string and block, block range and value.
std::string CvR3300EventToEmailFormat(const TCvEvent &event, std::string_view siteName);
std::string CvR3302EventToEmailFormat(const TCvEvent &event, std::string_view siteName);

} // namespace model
