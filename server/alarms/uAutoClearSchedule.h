#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// When the auto-clear schedule runs next after `now`. `schedule` is the
// lower-case setting: "rapid" the next multiple of 3 minutes, "hourly" of an
// hour, any other text but "daily" and "weekly" of 15 minutes (a time
// exactly on a multiple is kept); "daily" the end of today (23:59:59.999)
// plus `timeOfDay`; "weekly" the end of the week (Sunday 23:59:59.999, weeks
// from Monday) plus `dayOfWeek` days plus `timeOfDay`.
TDateTime CalculateNextAutoClearTime(TDateTime now, const std::string &schedule, TDateTime timeOfDay, int dayOfWeek);

} // namespace server
