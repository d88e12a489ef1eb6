#include "server/controllers/uR3302Finder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

TEST(R3302FinderTest, TheQueryAsksForTheHttpServicesPtrRecordsInExactly34Bytes)
{
    const std::vector<std::uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x5F, 0x68, 0x74, 0x74,
        0x70, 0x04, 0x5F, 0x74, 0x63, 0x70, 0x05, 0x6C, 0x6F, 0x63, 0x61, 0x6C, 0x00, 0x00, 0x0C, 0x00, 0x01};
    EXPECT_EQ(BuildR3302Query(), expected);
}

TEST(R3302FinderTest, AReplyIsAnR3302sWhenItsBytesHoldTheModelAnywhere)
{
    EXPECT_TRUE(IsR3302Reply(Bytes("R3302")));
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("\x00\x00\x84\x00\x0CR3302-000001\x05_http", 23))));
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("xx\0R3302", 8))));
    EXPECT_FALSE(IsR3302Reply(Bytes("r3302")));
    EXPECT_FALSE(IsR3302Reply(Bytes("R330")));
    EXPECT_FALSE(IsR3302Reply(Bytes("R3300 R3303")));
    EXPECT_FALSE(IsR3302Reply({}));
}

} // namespace
