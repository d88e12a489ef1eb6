/*
 * Checks the text form of action parameters in both directions: values are encoded and compared
 * with an exact string, and strings are decoded back into values. Three formats are covered, and
 * for each a test of accepted input is followed by one of refused input, where ErrorOf gives the
 * exception as class name and message. The decoders fail in different ways: two report one
 * EActionParamDecode message that ends in the whole input, while the log clean decoder lets the
 * conversion or list error through.
 */
#include "server/actions/uCvAction.h"
#include "server/actions/uCvActionParams.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace server;

namespace {

TIntegerList ListOf(const std::vector<int> &values)
{
    TIntegerList list;
    for (int value : values)
        list.Add(value);
    return list;
}

TEST(ActionParams, ControllerAndFlagBothWays)
{
    EXPECT_EQ(EncodeActnGetEventsParams(0, true), "0,-1");
    EXPECT_EQ(EncodeActnGetEventsParams(12, false), "12,0");
    EXPECT_EQ(EncodeActnGetEventsParams(-2, true), "-2,-1");

    // The decoder takes more than the encoder writes: 2 counts as true just as -1 does, words are
    // read in mixed case, blanks and quotes around a part are dropped, and a third part is
    // ignored.
    struct {
        const char *text;
        int id;
        bool flag;
    } const cases[] = {
        {"0,-1", 0, true},     {"12,0", 12, false},       {"7,2", 7, true},        {"7,yes", 7, true},
        {"7,TRUE", 7, true},   {"7,No", 7, false},        {"7,false", 7, false},   {" 7 , -1 ", 7, true},
        {"\"7\",\"0\"", 7, false}, {"-2,-1,extra", -2, true},
    };
    for (const auto &c : cases) {
        const TActnGetEventsParams params = DecodeActnGetEventsParams(c.text);
        EXPECT_EQ(params.ID, c.id) << c.text;
        EXPECT_EQ(params.Flag, c.flag) << c.text;
    }
}

TEST(ActionParams, ControllerAndFlagRefused)
{
    // An empty flag, as in "7,", is an error and not false. 2147483648 is one more than a 32-bit
    // int can hold and is refused rather than wrapped.
    for (const char *text : {"", "7", "7,", ",-1", "x,-1", "7,maybe", "2147483648,0", "7.5,0"})
        EXPECT_EQ(ErrorOf([&] { DecodeActnGetEventsParams(text); }),
                  std::string("EActionParamDecode: Error decoding R3300ID from param string. Param string=") + text);
}

TEST(ActionParams, LogCleanBothWaysWithQuotedMasks)
{
    // A mask with a blank, a comma or a quote is put in quotes, with inner quotes doubled, so that
    // it stays one field. An empty mask leaves nothing after the comma and still decodes, unlike a
    // missing comma.
    struct {
        int age;
        const char *mask;
        const char *text;
    } const cases[] = {
        {172800, "*.log", "172800,*.log"},
        {0, "", "0,"},
        {60, "old logs*.log", "60,\"old logs*.log\""},
        {60, "a,b", "60,\"a,b\""},
        {60, "say \"x\"", "60,\"say \"\"x\"\"\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeActnLogCleanParams(c.age, c.mask), c.text);
        const TActnLogCleanParams params = DecodeActnLogCleanParams(c.text);
        EXPECT_EQ(params.Age, c.age) << c.text;
        EXPECT_EQ(params.Mask, c.mask) << c.text;
    }
    // Unquoted, a blank ends the mask as a comma does.
    EXPECT_EQ(DecodeActnLogCleanParams("60,old logs").Mask, "old");
}

TEST(ActionParams, LogCleanRefused)
{
    EXPECT_EQ(ErrorOf([] { DecodeActnLogCleanParams("x,*.log"); }), "EConvertError: 'x' is not a valid integer value");
    EXPECT_EQ(ErrorOf([] { DecodeActnLogCleanParams("172800"); }), "EListError: List index out of bounds (1)");
    EXPECT_EQ(ErrorOf([] { DecodeActnLogCleanParams(""); }), "EListError: List index out of bounds (0)");
}

TEST(ActionParams, MemoryDownloadsBothWays)
{
    // The types are joined by dots so that they form one comma-separated field, and their order is
    // kept. An empty list still leaves its trailing comma, because the decoder insists on four
    // fields.
    struct {
        int controller;
        int string;
        std::vector<int> types;
        bool deleteMemories;
        const char *text;
    } const cases[] = {
        {12, -2, {0, 1, 2, 4, 3}, true, "12,-2,Y,0.1.2.4.3"},
        {-2, 3, {}, false, "-2,3,N,"},
        {5, -2, {4}, false, "5,-2,N,4"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeActnStartMemoryDownloads(c.controller, c.string, ListOf(c.types), c.deleteMemories), c.text);
        const TActnStartMemoryDownloads params = DecodeActnStartMemoryDownloads(c.text);
        EXPECT_EQ(params.ControllerID, c.controller) << c.text;
        EXPECT_EQ(params.StringNumber, c.string) << c.text;
        EXPECT_EQ(Values(params.MemoryTypes), c.types) << c.text;
        EXPECT_EQ(params.DeleteMemories, c.deleteMemories) << c.text;
    }
    // Only exactly "Y" deletes.
    for (const char *flag : {"y", "Yes", "-1", ""})
        EXPECT_FALSE(DecodeActnStartMemoryDownloads(std::string("1,1,\"") + flag + "\",0").DeleteMemories) << flag;
}

TEST(ActionParams, MemoryDownloadsRefused)
{
    // Three fields and five are both refused. An empty part beside a dot is an error, although a
    // wholly empty type list is not.
    for (const char *text : {"12,-2,Y", "12,-2,Y,0,1", "", "x,-2,Y,0", "12,s,Y,0", "12,-2,Y,0..1", "12,-2,Y,0.a",
                             "12,-2,Y,0.", "12,-2,Y,.0"})
        EXPECT_EQ(ErrorOf([&] { DecodeActnStartMemoryDownloads(text); }),
                  std::string("EActionParamDecode: Error decoding parameters for start memory download action:") +
                      text);
}

} // namespace
