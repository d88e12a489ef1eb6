#pragma once

#include <string>

namespace kroshare {

// Where library code shows a message to the user. The library has no
// windows: a program with a user interface installs a handler at start;
// without one the text goes to standard error.
using TKroMessageHandler = void (*)(const std::string &text);

// nullptr restores standard error.
void KroSetMessageHandler(TKroMessageHandler handler);
void KroShowMessage(const std::string &text);

} // namespace kroshare
