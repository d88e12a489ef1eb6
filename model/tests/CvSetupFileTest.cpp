/*
 * Checks reading and writing of an INI setup file whose name is held outside the callers, so that
 * it is set once and then used by each access. The fixture points it at a file in a temporary
 * folder and closes it after each test. The tests cover typed reads with defaults, the exact text
 * that writes produce, and a change of name between two accesses.
 */
#include "model/settings/uCvSetupFile.h"
#include "testing/uTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

using namespace model;

namespace {

namespace fs = std::filesystem;

class CvSetupFile : public ::testing::Test {
protected:
    // The folder member is built before this body runs, so its path can be used here. The name is
    // shared state, and the destructor closes the setup file while the folder member still exists.
    CvSetupFile() { SetSetupFileName(File("CvMonitorServer.ini")); }
    ~CvSetupFile() override { CloseSetupFile(); }

    std::string File(const std::string &name) const { return FFolder.File(name); }
    static void Write(const std::string &file, const std::string &text) { WriteWholeFile(file, text); }
    static std::string Read(const std::string &file) { return ReadWholeFile(file); }

    TTempFolder FFolder;
};

TEST_F(CvSetupFile, TypedReadsAndTheirDefaults)
{
    // Sections and keys are found whatever their case, and the blanks around -5 are ignored. "12a"
    // gives the default 1 and not 12: a number is taken whole or not at all.
    Write(SetupFileName(), "[SERVER]\nPORT=14000\nNAME=Main\nBAD=12a\nSIGNED= -5 \n"
                           "[AUTO CLEAR]\nENABLED=TRUE\nON=1\nOFF=0\nMANY=7\n");
    EXPECT_EQ(GetParameter("Server", "Name", std::string("x")), "Main");
    EXPECT_EQ(GetParameter("Server", "Missing", std::string("x")), "x");
    EXPECT_EQ(GetParameter("Nowhere", "Name", "y"), "y");
    EXPECT_EQ(GetParameter("SERVER", "PORT", 1), 14000);
    EXPECT_EQ(GetParameter("SERVER", "BAD", 1), 1);
    EXPECT_EQ(GetParameter("SERVER", "SIGNED", 1), -5);
    EXPECT_EQ(GetParameter("SERVER", "NAME", 1), 1);

    // A word is no integer: the default, whichever it is.
    EXPECT_FALSE(GetBoolean("AUTO CLEAR", "ENABLED", false));
    EXPECT_TRUE(GetBoolean("AUTO CLEAR", "ENABLED", true));
    EXPECT_TRUE(GetBoolean("AUTO CLEAR", "ON", false));
    EXPECT_FALSE(GetBoolean("AUTO CLEAR", "OFF", true));
    // Any number other than 0 should count as true, so 7 is tried besides 1.
    EXPECT_TRUE(GetBoolean("AUTO CLEAR", "MANY", false));
    EXPECT_TRUE(GetBoolean("AUTO CLEAR", "MISSING", true));
}

TEST_F(CvSetupFile, WritesCreateFileSectionAndKey)
{
    SetParameter("SERVER", "NAME", "Main");
    SetParameter("SERVER", "PORT", 14000);
    SetBoolean("LOG", "DEBUG", true);
    SetBoolean("LOG", "TRACE", false);
    // The file did not exist before. Lines end in CR LF, a blank line parts the sections, and
    // booleans are stored as 1 and 0, the form in which GetBoolean reads them.
    EXPECT_EQ(Read(SetupFileName()), "[SERVER]\r\nNAME=Main\r\nPORT=14000\r\n\r\n[LOG]\r\nDEBUG=1\r\nTRACE=0\r\n");
    EXPECT_TRUE(GetBoolean("log", "debug", false));
    EXPECT_EQ(GetParameter("server", "port", 0), 14000);
}

TEST_F(CvSetupFile, ANewNameTakesEffectAtTheNextAccess)
{
    const std::string first = SetupFileName();
    const std::string second = File("VeltoClient.ini");
    Write(first, "[Connection]\nHost=alpha\n");
    Write(second, "[Connection]\nHost=beta\n");

    EXPECT_EQ(GetParameter("Connection", "Host", ""), "alpha");
    // No close is needed in between: the next read must come from the new file and not from values
    // held from the old one.
    SetSetupFileName(second);
    EXPECT_EQ(GetParameter("Connection", "Host", ""), "beta");
    SetParameter("Connection", "Port", 14001);
    // The port written after the change belongs to the second file. The first one keeps its exact
    // bytes, down to its bare LF line ends.
    EXPECT_EQ(Read(first), "[Connection]\nHost=alpha\n");
    SetSetupFileName(first);
    EXPECT_EQ(GetParameter("Connection", "Host", ""), "alpha");
}

TEST_F(CvSetupFile, CloseClearsTheName)
{
    InitiateINIFile();
    CloseSetupFile();
    EXPECT_EQ(SetupFileName(), "");
}

} // namespace
