#include "platform/uFileVersion.h"

#include "platform/uPlatformError.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// What GetExternalExeVersion answers, or "error" when it raises.
std::string VersionOf(const std::string &program)
{
    try {
        return platform::GetExternalExeVersion(program);
    } catch (const platform::EPlatformError &) {
        return "error";
    }
}

TEST(FileVersion, TheFirstLineMustBeFourNumbers)
{
    struct TCase {
        std::string Contents;
        std::string Expected;
    };
    const TCase cases[] = {
        {"1.0.0.0\n", "1.0.0.0"},
        {"1.0.0.0", "1.0.0.0"},
        {"  12.34.567.8901 \r\n", "12.34.567.8901"},
        {"\t3.2.1.0\r\nsecond line\n", "3.2.1.0"},
        {"65536.0.0.4294967296\n", "65536.0.0.4294967296"},
        {"", "error"},
        {"\n1.0.0.0\n", "error"},
        {"1.0.0\n", "error"},
        {"1.0.0.0.0\n", "error"},
        {"1.0.0.\n", "error"},
        {".1.0.0\n", "error"},
        {"1..0.0\n", "error"},
        {"1.0.0.0a\n", "error"},
        {"1.0.0.0 beta\n", "error"},
        {"1.0.-1.0\n", "error"},
        {"1.0.+1.0\n", "error"},
        {"1,0,0,0\n", "error"},
        {"1 .0.0.0\n", "error"},
        {"v1.0.0.0\n", "error"},
        {"1.0.0.99999999999999999999999\n", "error"},
        {std::string("1.0\0.0.0\n", 9), "error"},
        {std::string(300, ' ') + "1.0.0.0\n", "error"},
    };
    TTempFolder folder;
    const std::string program = folder.File("CvMonitorServer");
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Contents));
        WriteWholeFile(program + ".version", c.Contents);
        EXPECT_EQ(VersionOf(program), c.Expected);
    }
}

TEST(FileVersion, WithoutAVersionFileItRaises)
{
    TTempFolder folder;
    const std::string program = folder.File("CvReportServer");
    WriteWholeFile(program, "#!/bin/sh\n");
    EXPECT_EQ(VersionOf(program), "error");
    // Only the file beside the program itself counts.
    WriteWholeFile(folder.File("CvReportServer.exe.version"), "1.0.0.0\n");
    WriteWholeFile(folder.File("version"), "1.0.0.0\n");
    EXPECT_EQ(VersionOf(program), "error");
    fs::create_directory(program + ".version");
    EXPECT_EQ(VersionOf(program), "error");
    EXPECT_EQ(VersionOf(""), "error");
    try {
        platform::GetExternalExeVersion(program);
        FAIL() << "no error";
    } catch (const platform::EPlatformError &e) {
        EXPECT_NE(std::string(e.what()).find(program), std::string::npos) << e.what();
    }
}

} // namespace
