#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uSummaryForm.h"

#include "KroShare/uArchive.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uMaintenanceDatabase.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QProgressBar>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace kroshare;
using namespace model;

using namespace adminutility;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

constexpr const char *Password = "Summary-Secret-15";

std::vector<std::string> Lines(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The builder over a server-kind scratch database, its base folder (the
// credentials store with the database account and the archive password) in
// a temporary folder named by VELTO_HOME, the services a fake manager's.
class SummaryForm : public MaintenanceDatabase {
protected:
    SummaryForm()
    {
        ::setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
        StorePassword(Password);
        FSettings.WriteString("Maintenance", "Path", FMaintenance.string());
        FServices->AddService("CvMonitorServer.service", true);
    }
    ~SummaryForm() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    void StorePassword(const std::string &password)
    {
        TVeltoSecurity store(FHome.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.WriteData(VeltoSecuritySlot::SummaryArchivePassword, password);
        store.SaveToFile();
    }

    bool Run(const std::string &summary, const std::string &database = "")
    {
        return FForm.Run(database.empty() ? Params().Database : database, FSettings, summary);
    }

    // The entries of a summary by their path below the working folder
    // `folder`, each with its contents (the test gives no two entries one
    // base name).
    std::map<std::string, std::string> Contents(const std::string &summary, const std::string &folder = "1")
    {
        TArchiveReader reader(summary, TArchiveFormat::Zip, Password);
        const std::string prefix = (FMaintenance / folder).string().substr(1) + "/";
        std::map<std::string, std::string> contents;
        for (const TArchiveEntryInfo &entry : reader.Entries()) {
            EXPECT_THAT(entry.Name, StartsWith(prefix)) << "under its full path without the leading /";
            if (entry.Name.starts_with(prefix))
                contents[entry.Name.substr(prefix.size())] =
                    reader.ReadEntry(fs::path(entry.Name).filename().string()).value_or("");
        }
        return contents;
    }

    static std::vector<std::string> Names(const std::map<std::string, std::string> &contents)
    {
        std::vector<std::string> names;
        for (const auto &[name, text] : contents)
            names.push_back(name);
        return names;
    }

    TTempFolder FHome;
    TTempFolder FKeyFolder;
    std::string FMachineKey = FKeyFolder.File("machine.key");
    fs::path FMaintenance = FHome / "maintenance";
    TMemIniFile FSettings{FHome.File("VeltoAdminUtility.ini")};
    TScriptedDialogs FDialogs;
    std::shared_ptr<TFakeServiceControl> FServices = std::make_shared<TFakeServiceControl>();
    TSummaryForm FForm{FDialogs, FServices};
};

TEST_F(SummaryForm, TheArchiveOpensWithThePasswordAndHoldsTheLayout)
{
    StoreMonitor("North Yard");
    Stored<TDeviceInputStringVoltage>([](TDeviceInputStringVoltage &input) { input.SetDeviceType("say \"3\""); });
    const fs::path root = FHome / "root";
    fs::create_directories(root / "bin");
    WriteWholeFile(root / "bin" / "CvMonitorServer", "program");
    FSettings.WriteString("Ini", "CvRoot", root.string());
    // [Copy]: a missing file, two of one name (the second stays), the
    // credentials store and the machine key.
    fs::create_directories(FHome / "a");
    fs::create_directories(FHome / "b");
    WriteWholeFile(FHome / "a" / "CvMonitorServer.ini", "first");
    WriteWholeFile(FHome / "b" / "CvMonitorServer.ini", "second");
    FSettings.WriteString("Copy", "File0", (FHome / "missing.ini").string());
    FSettings.WriteString("Copy", "File1", (FHome / "a" / "CvMonitorServer.ini").string());
    FSettings.WriteString("Copy", "File2", FHome.File("security.dat"));
    FSettings.WriteString("Copy", "File7", FMachineKey);
    FSettings.WriteString("Copy", "File1024", (FHome / "b" / "CvMonitorServer.ini").string());
    // Logs of the last three days, from the log folder and the repair folder.
    const fs::path logs = FHome / "LOG";
    fs::create_directories(logs);
    fs::create_directories(FMaintenance / "Repair");
    WriteWholeFile(logs / "old.log", "four days");
    fs::last_write_time(logs / "old.log", fs::file_time_type::clock::now() - std::chrono::hours(96));
    WriteWholeFile(logs / "new.log", "an hour");
    fs::last_write_time(logs / "new.log", fs::file_time_type::clock::now() - std::chrono::hours(1));
    WriteWholeFile(FMaintenance / "Repair" / "repair.log", "validated");
    FSettings.WriteString("Maintenance", "Logs", logs.string());

    const std::string summary = FHome.File("Summary1.vsf");
    ASSERT_TRUE(Run(summary)) << ::testing::PrintToString(FDialogs.Messages());
    EXPECT_THAT(FDialogs.Messages(), IsEmpty());
    const QProgressBar *bar = FForm.findChild<QProgressBar *>("ProgressBar");
    EXPECT_EQ(bar->maximum(), 9) << "one table and eight steps";
    EXPECT_EQ(bar->value(), 9);
    EXPECT_FALSE(fs::exists(FMaintenance / "1")) << "the working folder goes";

    EXPECT_THROW(TArchiveReader(summary, TArchiveFormat::Zip, "wrong").ReadEntry("info.txt"), EArchive);
    const std::map<std::string, std::string> contents = Contents(summary);
    EXPECT_EQ(Names(contents),
              (std::vector<std::string>{"Database/Dump/12.csv", "Database/info.txt", "Database/table_count.txt",
                                        "Files/CvMonitorServer.ini", "Logs/new.log", "Logs/repair.log",
                                        "System/files.txt", "System/folders.txt", "System/network.txt",
                                        "System/processes.txt", "System/services.txt", "System/tasks.txt"}));
    const std::vector<std::string> dump = Lines(contents.at("Database/Dump/12.csv"));
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_THAT(dump[0], StartsWith("\"Primary Key\",\""));
    EXPECT_THAT(dump[1], HasSubstr(",\"say \"3\"\","));
    EXPECT_EQ(Lines(contents.at("Database/table_count.txt")).size(), 79u);
    EXPECT_THAT(contents.at("Database/info.txt"), HasSubstr("sitename=North Yard"));
    std::vector<tNetworkInterface> interfaces;
    GetNetworkInterfaces(interfaces);
    const std::vector<std::string> network = Lines(contents.at("System/network.txt"));
    EXPECT_EQ(network.size(), 12 * interfaces.size());
    EXPECT_EQ(std::count_if(network.begin(), network.end(),
                            [](const std::string &line) { return line.starts_with("Loopback interface         : "); }),
              static_cast<long>(interfaces.size()));
    EXPECT_THAT(contents.at("System/services.txt"),
                HasSubstr("\"CvMonitorServer\",\"CvMonitorServer.service\",\"Running\""));
    EXPECT_THAT(contents.at("System/files.txt"),
                StartsWith("\"" + (root / "bin" / "CvMonitorServer").string() + "\",\"7\","));
    EXPECT_EQ(contents.at("Files/CvMonitorServer.ini"), "second");
    EXPECT_EQ(contents.at("Logs/new.log"), "an hour");
}

TEST_F(SummaryForm, TablesFromTheListAndTheWorkingFolderIsTheFirstFreeNumber)
{
    FSettings.WriteString("Maintenance", "DumpTables", "10, C_11 C_999,junk");
    const std::vector<std::string> tables = {"Database/Dump/10.csv", "Database/Dump/11.csv"};
    const auto dumped = [&](const std::map<std::string, std::string> &contents) {
        std::vector<std::string> names;
        for (const std::string &name : Names(contents))
            if (name.starts_with("Database/Dump/"))
                names.push_back(name);
        return names;
    };
    ASSERT_TRUE(Run(FHome.File("one.vsf")));
    const std::map<std::string, std::string> first = Contents(FHome.File("one.vsf"), "1");
    EXPECT_EQ(dumped(first), tables);
    EXPECT_FALSE(first.contains("System/files.txt")) << "no CvRoot";
    EXPECT_EQ(FForm.findChild<QProgressBar *>("ProgressBar")->maximum(), 12);

    ASSERT_TRUE(Run(FHome.File("two.vsf")));
    EXPECT_EQ(dumped(Contents(FHome.File("two.vsf"), "1")), tables) << "the first folder was deleted";

    fs::create_directories(FMaintenance / "1");
    FSettings.WriteString("Ini", "CvRoot", (FHome / "no such folder").string());
    ASSERT_TRUE(Run(FHome.File("three.vsf")));
    const std::map<std::string, std::string> third = Contents(FHome.File("three.vsf"), "2");
    EXPECT_EQ(dumped(third), tables);
    EXPECT_FALSE(third.contains("System/files.txt"));
    EXPECT_TRUE(fs::exists(FMaintenance / "1"));
    EXPECT_FALSE(fs::exists(FMaintenance / "2"));
}

// Run as root in the services' base folder, what the builder makes there
// belongs to the base folder's owner, who may clear it up.
TEST_F(SummaryForm, WhatItCreatesBelongsToTheBaseFolderOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files away needs root";
    constexpr uid_t OtherUser = 65534;
    constexpr gid_t OtherGroup = 65534;
    ASSERT_EQ(::chown(FHome.Path().c_str(), OtherUser, OtherGroup), 0);
    FSettings.WriteString("Maintenance", "Path", (FMaintenance / "deeper").string());
    const std::string summary = (FMaintenance / "deeper" / "Summary1.vsf").string();
    // The archive fails, so the working folder stays to be looked at.
    EXPECT_FALSE(Run((FMaintenance / "deeper" / "no such folder" / "x.vsf").string()));
    ASSERT_TRUE(Run(summary));
    for (const fs::path &path : {FMaintenance, FMaintenance / "deeper", FMaintenance / "deeper" / "1",
                                 FMaintenance / "deeper" / "1" / "Database", fs::path(summary)}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_uid, OtherUser) << path;
        EXPECT_EQ(status.st_gid, OtherGroup) << path;
    }
}

TEST_F(SummaryForm, FailuresAreShownAndAnswerFalse)
{
    // No password stored: refused before anything is made.
    StorePassword("");
    EXPECT_FALSE(Run(FHome.File("none.vsf")));
    EXPECT_THAT(FDialogs.Messages(), ElementsAre(HasSubstr("VeltoSetup store-summary-password")));
    EXPECT_FALSE(fs::exists(FMaintenance));
    StorePassword(Password);

    // The database cannot be reached: the working folder stays, no archive.
    FDialogs.Clear();
    EXPECT_FALSE(Run(FHome.File("nodb.vsf"), "localhost:/var/lib/velto/tests/no-such-database.fdb"));
    EXPECT_THAT(FDialogs.Messages(), ElementsAre(HasSubstr("could not be built")));
    EXPECT_FALSE(FForm.isVisible());
    EXPECT_TRUE(fs::exists(FMaintenance / "1" / "Database" / "Dump"));
    EXPECT_FALSE(fs::exists(FHome / "nodb.vsf"));

    // The archive cannot be written: shown, false, the gathered files kept.
    FDialogs.Clear();
    const std::string unwritable = (FHome / "no such folder" / "Summary.vsf").string();
    EXPECT_FALSE(Run(unwritable));
    EXPECT_THAT(FDialogs.Messages(), ElementsAre(HasSubstr("Unable to write the archive " + unwritable)));
    EXPECT_FALSE(FForm.isVisible());
    EXPECT_TRUE(fs::exists(FMaintenance / "2" / "Database" / "table_count.txt"));
}

// The progress window as the user sees it while a summary is built: up, with
// the bar under way and every text readable.
TEST_F(SummaryForm, TheProgressWindowIsShownAndReadsWhileItBuilds)
{
    bool looked = false;
    // The build lets events through at each step, the first with the window up.
    QTimer::singleShot(0, &FForm, [&] {
        looked = true;
        EXPECT_TRUE(FForm.isVisible());
        EXPECT_GT(FForm.findChild<QProgressBar *>("ProgressBar")->value(), 0);
        for (const std::string &fault : LegibilityFaults(FForm))
            ADD_FAILURE() << fault;
        SaveWindowShot(FForm, "admin-summary");
    });
    ASSERT_TRUE(Run(FHome.File("Summary1.vsf"))) << ::testing::PrintToString(FDialogs.Messages());
    EXPECT_TRUE(looked);
    EXPECT_FALSE(FForm.isVisible());
}

} // namespace
