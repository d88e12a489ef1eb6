#pragma once

namespace reports {

// The string history report's record classes and those of the framework,
// model and server it reads; called once at start, before any record is
// made. The model's classes go first: its TDataPointWithLimit keeps the
// compact tag that the report's TDataPointWithLimits would share, which is
// harmless as the report's records never travel.
void RegisterTembrookClasses();
// Takes the report's own classes off the register again, at the end.
void UnRegisterTembrookClasses();

} // namespace reports
