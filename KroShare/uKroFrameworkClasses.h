#pragma once

namespace kroshare {

// Registers the framework's own record classes (integer pairs and items,
// time-stamped values, file descriptions, internal log lines, the planner
// records and the database version stamp) through their list classes.
// Programs call it at start, before any thread runs; calling it again
// changes nothing.
void RegisterFrameworkClasses();

} // namespace kroshare
