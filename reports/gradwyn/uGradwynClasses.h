#pragma once

namespace reports {

// The single monoblock report's record classes and those of the framework,
// model and server it reads; called once at start, before any record is
// made.
void RegisterGradwynClasses();
// Takes the report's own classes off the register again, at the end.
void UnRegisterGradwynClasses();

} // namespace reports
