#pragma once

#include "platform/uDialogs.h"

#include <memory>

// The process's one way to the operator for code below the windows (the
// call side's time-out prompt, its error boxes): the program puts its
// TQtDialogs here, tests a TScriptedDialogs. Empty until set. Any thread
// may set, clear or take it; a taker keeps the object alive while using it,
// and uses it only on the threads the implementation allows.
void SetClientDialogs(std::shared_ptr<platform::TDialogs> dialogs);
void ClearClientDialogs();
// Null when none is set.
std::shared_ptr<platform::TDialogs> ClientDialogs();
