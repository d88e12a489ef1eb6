#pragma once

// Registers the record classes the client declares for itself through their
// list classes. The program calls it at start, after the framework's and the
// model's, before any thread runs; calling it again changes nothing.
void RegisterClientClasses();
