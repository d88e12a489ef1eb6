/*
 * Checks how an alarm e-mail's text is split into recipients, numbers, subject and content, how
 * the text still owed is rebuilt, and where the size limit lies. Most cases go through a table of
 * texts with their expected results, many of them built by DropFile, which returns a complete file
 * with the parts a case wants to vary. The remaining tests cover the conversion to UTF-8, the text
 * rebuilt for outstanding recipients, and loading from disk.
 */
#include "emaildispatcher/uAlarmEmailObject.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A drop file as the monitoring server writes it: ten header lines, an empty
// line, the body, CR LF after every line.
std::string DropFile(const std::string &siteName, const std::string &subject, const std::string &body,
                     const std::string &attach = "Attach=")
{
    // The site name and subject are inserted as they are, so a case can place a key inside them.
    // `attach` is the whole line including its key, which allows other spellings of it, and `body`
    // brings its own line ends.
    return "SiteID=17\r\nUserRequested=0\r\nSitename=" + siteName +
           "\r\nFromName=Velto\r\nFrom=Velto <velto@example.test>\r\nTo=a@example.test,b@example.test\r\n"
           "SMS=0711,0722\r\nSubject=" +
           subject + "\r\n" + attach + "\r\n\r\n" + body;
}

struct TReaderCase {
    const char *Name;
    std::string Text;
    // The first element is the rest of the Attach line and the second the empty line after the
    // header, so a plain body starts at the third.
    std::vector<std::string> Content;
    // The defaults are what DropFile writes; cases with a text of their own override them.
    std::vector<std::string> Addresses{"a@example.test", "b@example.test"};
    int R3300ID = 17;
};

class AlarmEmailObjectReader : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(AlarmEmailObjectReader, ReadsTheHeaderAndTheContentAfterTheAttachKey)
{
    const TReaderCase &c = GetParam();
    TAlarmEmailObject email;
    email.LoadFromText(c.Text);
    EXPECT_EQ(email.Content, c.Content);
    EXPECT_EQ(email.Addresses, c.Addresses);
    EXPECT_EQ(email.R3300ID, c.R3300ID);
}

// In "LineFeedsOnly" the last line lacks a line end and is still kept, while a final line end
// elsewhere adds no empty element. In "QuotedAndBlankSeparated" commas and blanks both separate
// recipients, quotes keep a blank inside one, and empty pieces are dropped. A number that is
// missing or unreadable gives 0.
const TReaderCase ReaderCases[] = {
    {"ServerForm", DropFile("North Hall", "Alarm", "System: North Hall\r\nValue=12\r\n"),
     {"", "", "System: North Hall", "Value=12"}},
    // Site names and subjects come from controllers: a key inside them
    // starts nothing.
    {"SiteNameHoldingAttach", DropFile("Hall Attach=x", "Alarm", "Body\r\n"), {"", "", "Body"}},
    {"SubjectHoldingAttach", DropFile("Hall", "see attach=now", "Body\r\n"), {"", "", "Body"}},
    {"SiteNameStartingWithAttach", DropFile("Attach=To=evil@example.test", "Alarm", "Body\r\n"), {"", "", "Body"}},
    {"KeyInCapitals", DropFile("Hall", "Alarm", "Body\r\n", "ATTACH=report.pdf"), {"report.pdf", "", "Body"}},
    {"KeyInMixedCase", DropFile("Hall", "Alarm", "Body\r\n", "aTTach="), {"", "", "Body"}},
    // Without the key the text from its seventh character: "SiteID" is left out.
    {"NoAttachLine", "SiteID=5\nTo=c@example.test\n\nBody\n", {"=5", "To=c@example.test", "", "Body"},
     {"c@example.test"}, 5},
    {"LineFeedsOnly", "SiteID=3\nTo=c@example.test\nAttach=\n\nOne\nTwo", {"", "", "One", "Two"},
     {"c@example.test"}, 3},
    {"MissingKeys", "Attach=\r\n\r\nBody\r\n", {"", "", "Body"}, {}, 0},
    {"SiteIdNoNumber", "SiteID=twelve\r\nTo=c@example.test\r\nAttach=\r\n\r\nBody", {"", "", "Body"},
     {"c@example.test"}, 0},
    // The body's lines are no header: they add no recipient.
    {"BodyLineLikeAKey", "SiteID=1\r\nAttach=\r\n\r\nTo=evil@example.test\r\nAttach=again\r\n",
     {"", "", "To=evil@example.test", "Attach=again"}, {}, 1},
    {"QuotedAndBlankSeparated", "SiteID=1\r\nTo=\"x y@example.test\",z@example.test w@example.test,,\r\nAttach=\r\n\r\nB",
     {"", "", "B"}, {"x y@example.test", "z@example.test", "w@example.test"}, 1},
    {"EmptyFile", "", {}, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlarmEmailObjectReader, ::testing::ValuesIn(ReaderCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(AlarmEmailObject, ReadsWindows1252AsUtf8)
{
    TAlarmEmailObject email;
    // The literal is split after \xB0 because a hexadecimal escape would take the following C as
    // another digit. Each single byte becomes two in UTF-8: E9 turns into C3 A9.
    email.LoadFromText("SiteID=2\r\nSMS=+44 7700\r\nSubject=Caf\xE9\r\nAttach=\r\n\r\nTemp 40\xB0" "C\r\n");
    EXPECT_EQ(email.Subject, "Caf\xC3\xA9");
    EXPECT_THAT(email.Content, ElementsAre("", "", "Temp 40\xC2\xB0" "C"));
    EXPECT_THAT(email.SMSNumbers, ElementsAre("+44", "7700"));
}

TEST(AlarmEmailObject, WhatIsOwedKeepsEverythingButTheRecipientsAndNumbers)
{
    // The body has a line that looks like a recipient key and the site name a byte outside ASCII;
    // both must come back unchanged, the latter not converted to UTF-8.
    const std::string text = DropFile("Caf\xE9", "Alarm", "Line one\r\nTo=body@example.test\r\n");
    TAlarmEmailObject email;
    email.LoadFromText(text);
    const std::string owed = email.TextOwing({"b@example.test"}, {});
    std::string expected = text;
    // The 32 and the 13 below are the lengths of the texts searched for. find returns the first
    // match, which is the header line.
    expected.replace(expected.find("To=a@example.test,b@example.test"), 32, "To=b@example.test");
    expected.replace(expected.find("SMS=0711,0722"), 13, "SMS=");
    EXPECT_EQ(owed, expected);

    TAlarmEmailObject again;
    again.LoadFromText(owed);
    EXPECT_THAT(again.Addresses, ElementsAre("b@example.test"));
    EXPECT_THAT(again.SMSNumbers, IsEmpty());
    EXPECT_EQ(again.Content, email.Content);
}

TEST(AlarmEmailObject, LoadsAFileUpToItsLimit)
{
    TTempFolder folder;
    TAlarmEmailObject email;
    // A missing file is reported by the return value, whereas one that is too large throws.
    EXPECT_FALSE(email.LoadEmailFromAlarmFile(folder.File("Alarm-none.txt")));

    const std::string head = "SiteID=1\r\nTo=a@example.test\r\nAttach=\r\n\r\n";
    // The header takes 40 bytes, and the filler brings the file to exactly MaxAlarmFileSize, the
    // largest that must load. The second file is one byte longer.
    WriteWholeFile(folder.File("Alarm1.txt"), head + std::string(MaxAlarmFileSize - head.size(), 'x'));
    ASSERT_TRUE(email.LoadEmailFromAlarmFile(folder.File("Alarm1.txt")));
    EXPECT_EQ(email.Content.back().size(), MaxAlarmFileSize - head.size());

    WriteWholeFile(folder.File("Alarm2.txt"), head + std::string(MaxAlarmFileSize - head.size() + 1, 'x'));
    EXPECT_THROW(email.LoadEmailFromAlarmFile(folder.File("Alarm2.txt")), EInOutError);
}

} // namespace
