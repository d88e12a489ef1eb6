/*
 * Character comparison and counting under one rule: the count tests characters through the
 * comparison, so both fold case alike.
 */
#include "client/foundation/uCvStringUtils.h"

#include <algorithm>

bool CvCharEquals(QChar a, QChar b, bool caseSensitive)
{
    return caseSensitive ? a == b : a.toUpper() == b.toUpper();
}

int CvCharOccurs(QChar c, const QString &text, bool caseSensitive)
{
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [&](QChar each) { return CvCharEquals(c, each, caseSensitive); }));
}
