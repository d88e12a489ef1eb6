#include "adminutility/uCvSystemInformation.h"

#include "adminutility/uVeltoAdminUtils.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace adminutility;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

void SetModified(const fs::path &file, std::chrono::seconds age)
{
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

std::time_t Modified(const fs::path &file)
{
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mtime;
}

class CvSystemInformation : public ::testing::Test {
protected:
    TTempFolder FFolder;
    TFakeServiceControl FServices;
    TCvSystemInformation FInformation{FServices};
};

TEST_F(CvSystemInformation, NetworkGivesTenLabelledLinesPerInterface)
{
    std::vector<tNetworkInterface> interfaces;
    ASSERT_TRUE(GetNetworkInterfaces(interfaces));
    ASSERT_FALSE(interfaces.empty());
    FInformation.DumpNetworkInformation(FFolder.File("network.txt"));
    const std::vector<std::string> lines = ReadLines(FFolder / "network.txt");
    ASSERT_EQ(lines.size(), 12 * interfaces.size());
    const tNetworkInterface &last = interfaces.back();
    const std::size_t at = 12 * (interfaces.size() - 1);
    const std::vector<std::string> block(lines.begin() + static_cast<long>(at), lines.end());
    const auto flag = [](bool value) { return std::string(value ? "True" : "False"); };
    EXPECT_THAT(block, ElementsAre("",
                                   "#                          : " + std::to_string(interfaces.size() - 1),
                                   "Name                       : " + last.ComputerName,
                                   "IP-Address                 : " + last.AddrIP,
                                   "Subnet mask                : " + last.SubnetMask,
                                   "Net address                : " + last.AddrNet,
                                   "Limited broadcast address  : " + last.AddrLimitedBroadcast,
                                   "Directed Broadcast address : " + last.AddrDirectedBroadcast,
                                   "Interface up               : " + flag(last.IsInterfaceUp),
                                   "Broadcast supported        : " + flag(last.BroadcastSupport),
                                   "Loopback interface         : " + flag(last.IsLoopback),
                                   ""));
}

TEST_F(CvSystemInformation, ServicesGiveEveryUnitWithItsStateText)
{
    FServices.AddService("CvMonitorServer.service", true);
    FServices.AddService("CvEmailDispatcher.service", false);
    FServices.SetUnit("CvImporter.service", {"loaded", "active", "frozen"});
    FServices.SetUnit("gone.service", {"not-found", "inactive", ""});
    FInformation.DumpServiceInformation(FFolder.File("services.txt"));
    EXPECT_THAT(ReadLines(FFolder / "services.txt"),
                ElementsAre("\"ServiceName\",\"DisplayName\",\"State\"",
                            "\"CvEmailDispatcher\",\"CvEmailDispatcher.service\",\"Stopped\"",
                            "\"CvImporter\",\"CvImporter.service\",\"Pause\"",
                            "\"CvMonitorServer\",\"CvMonitorServer.service\",\"Running\""));

    FServices.FailList("no manager");
    FInformation.DumpServiceInformation(FFolder.File("services.txt"));
    EXPECT_THAT(ReadLines(FFolder / "services.txt"), ElementsAre("\"ServiceName\",\"DisplayName\",\"State\""));
}

TEST_F(CvSystemInformation, FoldersKeepTheirLabelsInOrderWithThePathsThatExistHere)
{
    FInformation.DumpFolderInformation(FFolder.File("folders.txt"));
    const std::vector<std::string> lines = ReadLines(FFolder / "folders.txt");
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[0], "CommonFiles:");
    EXPECT_EQ(lines[1], "CurrentFolder: " + fs::current_path().string());
    EXPECT_EQ(lines[2], "ProgramFiles: /opt");
    EXPECT_EQ(lines[17], "TempFolder:") << "the templates folder";
    EXPECT_EQ(lines[27], "HistoryFolder:");
}

TEST_F(CvSystemInformation, ProcessesAreTheirProgramPaths)
{
    FInformation.DumpProcessInformation(FFolder.File("processes.txt"));
    EXPECT_THAT(ReadLines(FFolder / "processes.txt"), Contains(fs::read_symlink("/proc/self/exe").string()));
}

TEST_F(CvSystemInformation, TheFileListIsDepthFirstWith64BitSizesAndTheLocalesDateAndTime)
{
    const fs::path root = FFolder / "root";
    fs::create_directories(root / "b" / "deep");
    WriteWholeFile(root / "z.txt", "12345");
    WriteWholeFile(root / "b" / "deep" / "d.txt", "");
    WriteWholeFile(root / "b" / "c.txt", "x");
    // A sparse file beyond 32 bits.
    WriteWholeFile(root / "b" / "big.dat", "");
    ASSERT_EQ(::truncate((root / "b" / "big.dat").c_str(), 5'000'000'000LL), 0);
    // A link to a folder is not followed (it could loop).
    fs::create_directory_symlink(root, root / "b" / "loop");
    FInformation.DumpFileSystem(root.string(), FFolder.File("files.txt"));

    const auto line = [&](const fs::path &file, const std::string &size) {
        return "\"" + file.string() + "\",\"" + size + "\",\"" + ShortDateLongTime(Modified(file)) + "\"";
    };
    EXPECT_THAT(ReadLines(FFolder / "files.txt"),
                ElementsAre(line(root / "z.txt", "5"), line(root / "b" / "big.dat", "5000000000"),
                            line(root / "b" / "c.txt", "1"), line(root / "b" / "deep" / "d.txt", "0")));
}

TEST(ShortDateLongTime, IsTheLocalesShortDateAndLongTime)
{
    const char *saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(ShortDateLongTime(1'700'000'000), "14/11/23 22:13:20");
    if (saved)
        ::setenv("LC_ALL", before.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST_F(CvSystemInformation, RecentFilesAreCopiedWithoutReplacingAndOldOnesLeftOut)
{
    const fs::path source = FFolder / "logs";
    const fs::path target = FFolder / "Logs";
    fs::create_directories(source / "sub");
    fs::create_directories(target);
    WriteWholeFile(source / "old.log", "old");
    SetModified(source / "old.log", std::chrono::hours(24 * 4));
    WriteWholeFile(source / "new.log", "new");
    SetModified(source / "new.log", std::chrono::hours(1));
    WriteWholeFile(source / "kept.log", "source");
    WriteWholeFile(target / "kept.log", "already there");
    WriteWholeFile(source / "sub" / "inner.log", "inner");

    FInformation.CopyRecentFiles(source.string(), target.string(), std::time(nullptr) - 3 * 24 * 3600);
    EXPECT_FALSE(fs::exists(target / "old.log"));
    EXPECT_EQ(ReadWholeFile(target / "new.log"), "new");
    EXPECT_EQ(ReadWholeFile(target / "kept.log"), "already there");
    EXPECT_FALSE(fs::exists(target / "inner.log")) << "subfolders are not copied";
    EXPECT_FALSE(fs::exists(target / "sub"));
}

} // namespace
