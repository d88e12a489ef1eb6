#pragma once

class TCvEvent;
class TVeltoServerEngine;

// The state changes the R3300 alarm thread saves. Each sets the fields,
// appends the state at Now() and answers the engine's save result; none
// notifies or publishes.

// "H  " with VeltoLowerTime now.
bool SaveAlarmAsHistory(TVeltoServerEngine &engine, TCvEvent &event);
// "A  " for a reading-status (dashboard) event.
bool SaveReadingStatusEvent(TVeltoServerEngine &engine, TCvEvent &event);
