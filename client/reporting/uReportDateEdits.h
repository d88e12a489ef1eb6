#pragma once

#include "KroShare/uKroDateTime.h"

using namespace kroshare;

class QCheckBox;
class QDateTimeEdit;
class QWidget;

// A date picker of a request view showing the locale's short date and
// holding the value's time of day too.
QDateTimeEdit *NewDateEdit(QWidget &parent, const char *name, TDateTime value);
TDateTime DateEditValue(const QDateTimeEdit &edit);
void SetDateEditValue(QDateTimeEdit &edit, TDateTime value);
