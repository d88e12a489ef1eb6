#pragma once

#include "model/sites/uConnectionInfo.h"
#include "model/uModelNamespace.h"

#include <string>
#include <vector>

namespace model {

// Checks a connection's settings before it is saved and appends one line
// per setting out of range to messages, so the operator sees every problem
// at once. Socket and serial connections are checked; any other class adds
// nothing. Changes nothing and raises nothing.
void ValidateConnection(const TConnectionInfo &connection, std::vector<std::string> &messages);

} // namespace model
