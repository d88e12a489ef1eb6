/*
 * Tests the log line record: the text it shows, the length of message it holds and how a list
 * finds it by time. The date is the primary key, so the lookup tests depend on the list following
 * each change of date.
 */
#include "KroShare/uKroDateTime.h"
#include "model/settings/uVeltoLogItem.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

TVeltoLogItem *AddLine(TVeltoLogItems &lines, TDateTime date, const std::string &message)
{
    TVeltoLogItem *line = lines.Add();
    line->SetDate(date);
    line->SetLogMessage(message);
    line->EndUpdate();
    return line;
}

} // namespace

TEST(VeltoLogItem, DisplayNameIsTheLogLine)
{
    struct TCase {
        TDateTime Date;
        const char *MsgType;
        int ID;
        const char *IDDescript;
        const char *LogMessage;
        const char *Expected;
    };
    // Empty parts keep their commas, and a time of midnight is left out, so the second line shows
    // the date alone. The comma inside "Link down, retrying" is neither quoted nor escaped, so the
    // text can't be split back reliably at commas.
    const TCase cases[] = {
        {EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), "", 0, "", "", "05/03/2024 14:07:09,,0,,"},
        {EncodeDateTime(2024, 3, 5, 0, 0, 0, 0), "Error", -12, "Site", "Link down, retrying",
         "05/03/2024,Error,-12,Site,Link down, retrying"},
    };
    for (const TCase &c : cases) {
        auto line = TVeltoLogItem::Create();
        line->SetDate(c.Date);
        line->SetMsgType(c.MsgType);
        line->SetID(c.ID);
        line->SetIDDescript(c.IDDescript);
        line->SetLogMessage(c.LogMessage);
        line->EndUpdate();
        EXPECT_EQ(line->GetDisplayName(), c.Expected);
    }
}

TEST(VeltoLogItem, MessageOfAnyLengthIsKeptWhole)
{
    auto line = TVeltoLogItem::Create();
    // 1 << 20 is 1,048,576 characters.
    const std::string message(1 << 20, 'm');
    line->SetLogMessage(message);
    line->EndUpdate();
    EXPECT_EQ(line->GetLogMessage(), message);
}

// The key is a date-time: the primary index holds lines by their exact time.
TEST(VeltoLogItem, LinesAreFoundByTheirTime)
{
    // Six in the evening is 0.75 of a day, so the rounded integer key checked at the end falls on
    // 6 March, not the 5th.
    const TDateTime evening = EncodeDateTime(2024, 3, 5, 18, 0, 0, 0);
    const TDateTime later = evening + OneMillisecond;
    TVeltoLogItems lines;
    TVeltoLogItem *first = AddLine(lines, evening, "first");
    AddLine(lines, evening, "second at the same time");
    TVeltoLogItem *third = AddLine(lines, later, "third");

    // Two lines share this time, and the lookup gives the one added first.
    EXPECT_EQ(lines.GetItemByPrimaryKey(evening), first);
    EXPECT_EQ(lines.GetItemByPrimaryKey(later), third);
    EXPECT_EQ(lines.GetItemByPrimaryKey(later + OneMillisecond), nullptr);
    EXPECT_EQ(lines.GetItemByPrimaryKey(static_cast<int>(evening.Value)), nullptr) << "an integer is no time";

    // Changing the date of a listed line must move its index entry: the old time finds nothing,
    // the new one finds the same record.
    third->SetDate(later + OneSecond);
    EXPECT_EQ(lines.GetItemByPrimaryKey(later), nullptr);
    EXPECT_EQ(lines.GetItemByPrimaryKey(later + OneSecond), third);

    // The generic integer key of a line is its day, rounded.
    EXPECT_EQ(first->GetPrimaryKey(), static_cast<int>(EncodeDate(2024, 3, 6).Value));
}
