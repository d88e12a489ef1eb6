/*
 * Tests the file and network helpers of the utility against real system state. The file tests
 * build a small tree in a temporary folder of their own and compare counts, paths and sizes; the
 * network test relies on the loopback interface, whose addresses are known beforehand. The fixture
 * makes the folder before each file test and removes it afterwards, and the network test does
 * without it.
 */
#include "adminutility/uVeltoAdminUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace adminutility;

namespace {

class VeltoAdminUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs side by side out of each other's folder.
        FFolder = fs::temp_directory_path() / ("adminutils-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off may have left a folder under the same process id; its files would
        // upset the counts.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // Creates the folders on the way first, since an ofstream does not make them and would fail
    // without a word.
    void Write(const std::string &relative, const std::string &text)
    {
        fs::create_directories((FFolder / relative).parent_path());
        std::ofstream(FFolder / relative) << text;
    }
    // Ends in a slash because the listed paths are expected to be this text followed directly by
    // the relative name.
    std::string Folder() const { return FFolder.string() + "/"; }

    fs::path FFolder;
};

} // namespace

TEST_F(VeltoAdminUtils, ListFilesCountsMatchingFilesAndWalksVisibleSubfolders)
{
    Write("a.log", "1");
    Write("b.txt", "2");
    Write("sub/c.log", "3");
    Write("sub/deeper/d.log", "4");
    Write(".hidden/e.log", "5");
    fs::create_directories(FFolder / "folder.log");  // a folder never counts as a file

    // The entry already present shows that ListFiles appends to the list, and the return value of
    // 1 that it counts only what it added.
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(ListFiles(Folder(), "*.log", false, list), 1);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", Folder() + "a.log"}));

    list.clear();
    // Three matches: a.log, sub/c.log and sub/deeper/d.log. The log under .hidden is left out, as
    // is the folder named folder.log. The comparison below also fixes the order, a folder's own
    // files before those of its subfolders.
    EXPECT_EQ(ListFiles(Folder(), "*.log", true, list), 3);
    EXPECT_EQ(list, (std::vector<std::string>{Folder() + "a.log", Folder() + "sub/c.log", Folder() + "sub/deeper/d.log"}));

    list = {"kept"};
    EXPECT_EQ(ListFiles(Folder(), "*.none", true, list), 0);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    // A folder that does not exist gives 0 like an empty one, not an exception.
    EXPECT_EQ(ListFiles(Folder() + "missing/", "*.*", true, list), 0);
}

TEST_F(VeltoAdminUtils, GetFileSizeOfTheFirstMatchOrMinusOne)
{
    Write("backup.fbk", std::string(12345, 'x'));
    EXPECT_EQ(GetFileSize((FFolder / "backup.fbk").string()), 12345);
    // The name may be a mask; with a single match the result is the same as for the full name.
    EXPECT_EQ(GetFileSize((FFolder / "*.fbk").string()), 12345);
    EXPECT_EQ(GetFileSize((FFolder / "missing.fbk").string()), -1);
    // A missing folder gives the same -1 as a missing file, which keeps both apart from an empty
    // file's 0.
    EXPECT_EQ(GetFileSize((FFolder / "nofolder/x.fbk").string()), -1);
}

TEST(VeltoAdminUtilsNetwork, LoopbackIsReportedWithItsFlagsAndAddresses)
{
    std::vector<tNetworkInterface> list;
    ASSERT_TRUE(GetNetworkInterfaces(list));
    // Searched by address, because the interface's name and its place in the list may differ
    // between machines.
    const auto loopback = std::find_if(list.begin(), list.end(), [](const auto &i) { return i.AddrIP == "127.0.0.1"; });
    ASSERT_NE(loopback, list.end());
    EXPECT_TRUE(loopback->IsLoopback);
    EXPECT_TRUE(loopback->IsInterfaceUp);
    EXPECT_FALSE(loopback->BroadcastSupport);
    EXPECT_EQ(loopback->SubnetMask, "255.0.0.0");
    EXPECT_EQ(loopback->AddrNet, "127.0.0.0");
    EXPECT_EQ(loopback->AddrDirectedBroadcast, "127.255.255.255");
    EXPECT_FALSE(loopback->ComputerName.empty());
}
