#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uKroDateTime.h"

#include <string>

class TEmailConfiguration;

namespace emaildispatcher {

// The subject of the heartbeat's e-mails: `kind` ("Tock", "Tick", "Reset"),
// then [export] company, facility and country code joined by "-", the whole
// days from 2000-01-01 to `now` and `now` as "dd-mm-yy", each in brackets.
// Any thread.
std::string HeartbeatSubject(const std::string &kind, const TEmailConfiguration &configuration, TDateTime now);

} // namespace emaildispatcher
