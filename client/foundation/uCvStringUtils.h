#pragma once

#include <QChar>
#include <QString>

// Whether two characters are equal; without case sensitivity both are
// upper-cased first.
bool CvCharEquals(QChar a, QChar b, bool caseSensitive);

// How many characters of the text equal c by CvCharEquals.
int CvCharOccurs(QChar c, const QString &text, bool caseSensitive);
