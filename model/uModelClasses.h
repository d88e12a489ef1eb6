#pragma once

// Registers every record class of the battery domain through its list
// class. Programs call it at start, before any thread runs; calling it
// again changes nothing.
void RegisterModelClasses();
