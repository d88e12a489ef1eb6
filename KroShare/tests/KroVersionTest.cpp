#include "KroShare/uKroVersion.h"

#include <cctype>
#include <gtest/gtest.h>

using namespace kroshare;

namespace {

TEST(KroVersion, ProgramVersionIsTheBuildsVersion)
{
    const std::string version = ProgramVersion();
    EXPECT_NE(version, "Unknown");
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front()))) << version;
}

TEST(KroVersion, TrimVersionNumber)
{
    EXPECT_EQ(TrimVersionNumber(" 5.0.1-beta "), "5.0.1");
    EXPECT_EQ(TrimVersionNumber("5.0.1"), "5.0.1");
    EXPECT_EQ(TrimVersionNumber("-rc"), "");
}

TEST(KroVersion, ExplodeVersion)
{
    struct {
        const char *text;
        bool ok;
        int major, minor, build;
    } const cases[] = {
        {"v5.0.1-beta", true, 5, 0, 1},
        {"V2.13.40", true, 2, 13, 40},
        {"5.0.1-rc-2", true, 5, 0, 1},
        {"5.0.1.1", false, 0, 0, 0},
        {"5.0", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"5.x.1", false, 5, 0, 0},
        {"5.4.beta", false, 5, 4, 0},
    };
    for (const auto &c : cases) {
        int major = -1, minor = -1, build = -1;
        EXPECT_EQ(ExplodeVersion(c.text, major, minor, build), c.ok) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(build, c.build) << c.text;
    }
}

TEST(KroVersion, CompareVersions)
{
    EXPECT_EQ(CompareVersions("5.1.0", "5.0.9", false), 1);
    EXPECT_EQ(CompareVersions("5.0.9", "5.1.0", false), -1);
    EXPECT_EQ(CompareVersions("4.9.9", "5.0.0", true), -1);
    EXPECT_EQ(CompareVersions("5.0.1", "5.0.2", false), 0);
    EXPECT_EQ(CompareVersions("5.0.1", "5.0.2", true), -1);
    EXPECT_EQ(CompareVersions("v5.0.2-beta", "5.0.1", true), 1);
    // Unparsable on either side answers 0, not a difference.
    EXPECT_EQ(CompareVersions("bad", "5.0.1", true), 0);
    EXPECT_EQ(CompareVersions("6.0.0", "5.0.1.7", true), 0);
}

} // namespace
