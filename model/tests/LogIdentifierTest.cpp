/*
 * Checks the conversion between stored log identifiers and date-times in both directions. A table
 * of pairs goes through each direction, then the computed time goes back to its identifier, so a
 * rounding loss in the floating-point date would show. Times that no 32-bit unsigned second can
 * hold must raise an error.
 */
#include "model/measurements/uLogIdentifier.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace model;

// Log identifiers are unsigned seconds since 1970 in a signed column: past
// January 2038 the column holds them negative, and they still mean their
// time.
TEST(LogIdentifier, ReadsTheColumnAsUnsignedSecondsSince1970)
{
    struct TCase {
        std::int32_t Identifier;
        TDateTime Time;
    };
    // The sign change lies between the third and fourth rows: the maximum is 03:14:07 and the
    // minimum is one second later. 2500000000 is stored as 2500000000 - 4294967296 = -1794967296.
    const TCase cases[] = {
        {0, EncodeDateTime(1970, 1, 1, 0, 0, 0, 0)},
        {1700000000, EncodeDateTime(2023, 11, 14, 22, 13, 20, 0)},
        {std::numeric_limits<std::int32_t>::max(), EncodeDateTime(2038, 1, 19, 3, 14, 7, 0)},
        {std::numeric_limits<std::int32_t>::min(), EncodeDateTime(2038, 1, 19, 3, 14, 8, 0)},
        {static_cast<std::int32_t>(2500000000U), EncodeDateTime(2049, 3, 22, 4, 26, 40, 0)},
        {-1, EncodeDateTime(2106, 2, 7, 6, 28, 15, 0)},
    };
    for (const TCase &c : cases) {
        const TDateTime time = LogIdentifierToDateTime(c.Identifier);
        EXPECT_EQ(DateTimeToStr(time), DateTimeToStr(c.Time)) << c.Identifier;
        EXPECT_NEAR(time.Value, c.Time.Value, OneMillisecond) << c.Identifier;
        EXPECT_EQ(DateTimeToLogIdentifier(c.Time), c.Identifier) << c.Identifier;
        EXPECT_EQ(DateTimeToLogIdentifier(time), c.Identifier) << c.Identifier;
    }
    // A time off by less than half a second is its second.
    EXPECT_EQ(DateTimeToLogIdentifier(EncodeDateTime(2040, 1, 1, 0, 0, 0, 400)),
              DateTimeToLogIdentifier(EncodeDateTime(2040, 1, 1, 0, 0, 0, 0)));
}

TEST(LogIdentifier, TimeOutsideTheIdentifiersIsRefused)
{
    // One second before the first identifier, one second after the last, a huge value and
    // not-a-number.
    for (const TDateTime time : {EncodeDateTime(1969, 12, 31, 23, 59, 59, 0), EncodeDateTime(2106, 2, 7, 6, 28, 16, 0),
                                 TDateTime(1e300), TDateTime(std::nan(""))})
        EXPECT_EQ(ErrorOf([&] { DateTimeToLogIdentifier(time); }).rfind("ERangeError: Date-time ", 0), 0u)
            << time.Value;
}
