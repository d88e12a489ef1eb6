#pragma once

#include <QString>

// Our date-times carry no zone: the zone field of a locale's time form ("t"
// in Qt's patterns) would name the machine's zone, not the value's. This is
// the form without it and the blanks before it; quoted text stays.
QString TimeFormatWithoutZone(const QString &format);
