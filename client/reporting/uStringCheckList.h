#pragma once

#include "KroShare/uIntegerList.h"

#include <string>

using namespace kroshare;

class QListWidget;

// The check list of strings the string history and ohmic value views share:
// each entry carries its string number and starts checked. Window thread
// only.
void AddStringEntry(QListWidget &list, const std::string &text, int stringNumber);
// The numbers of the checked entries, in list order.
TIntegerList CheckedStrings(const QListWidget &list);
