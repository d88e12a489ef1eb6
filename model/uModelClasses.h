#pragma once

#include "model/uModelNamespace.h"

namespace model {

// Registers every record class of the battery domain through its list
// class. Programs call it at start, before any thread runs; calling it
// again changes nothing.
void RegisterModelClasses();

} // namespace model
