/*
 * Checks the client's date and time texts, for display and for file names, under two default
 * locales and for a value outside the range of dates.
 */
#include "client/foundation/uClientDateFormats.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>

// Every form follows the locale in force; file names lose the characters
// they cannot hold.
TEST(ClientDateFormats, FollowTheLocaleAndFileNamesLoseWhatTheyCannotHold)
{
    struct TCase {
        QLocale Locale;
        std::string Display, Table, Date, FileDate, FileDateTime, FileTime;
    };
    // In the British row the file name turns "05/03/2024 07:08:09" into "05-03-2024 07.08.09"; the
    // German date already uses dots, so only its colons change.
    const TCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "05/03/2024 07:08", "05/03/2024 07:08:09", "05/03/2024",
         "05-03-2024", "05-03-2024 07.08.09", "07.08.09"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.24 07:08", "05.03.24 07:08:09", "05.03.24", "05.03.24",
         "05.03.24 07.08.09", "07.08.09"},
    };
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 7, 8, 9, 0);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        // The formatting functions take no locale, so the default is what selects the form.
        QLocale::setDefault(c.Locale);
        EXPECT_EQ(DisplayDateTime(moment), c.Display);
        EXPECT_EQ(TableDateTime(moment), c.Table);
        EXPECT_EQ(DisplayDate(moment), c.Date);
        EXPECT_EQ(FileNameDate(moment), c.FileDate);
        EXPECT_EQ(FileNameDateTime(moment), c.FileDateTime);
        EXPECT_EQ(FileNameTime(moment), c.FileTime);
    }
    // The default is shared by the whole process; left German, it would carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
}

TEST(ClientDateFormats, AValueThatIsNoDateTimeGivesEmptyTexts)
{
    const TDateTime none(1e12);
    EXPECT_EQ(DisplayDateTime(none), "");
    EXPECT_EQ(TableDateTime(none), "");
    EXPECT_EQ(DisplayDate(none), "");
    EXPECT_EQ(FileNameDateTime(none), "");
    EXPECT_EQ(FileNameTime(none), "");
}
