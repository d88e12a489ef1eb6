#include "adminutility/uCvServices.h"
#include "adminutility/uServiceUnitFile.h"

#include "testing/uFakeServiceControl.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using adminutility::TCvServices;

namespace {

std::string ShippedUnit(const std::string &name)
{
    return ReadWholeFile(fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy" / name);
}

std::string WithoutComments(const std::string &unit)
{
    std::string kept;
    for (std::size_t at = 0; at < unit.size();) {
        const std::size_t end = std::min(unit.find('\n', at), unit.size());
        if (unit[at] != '#')
            kept += unit.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return kept;
}

// The line of the unit that begins with the key, empty when there is none.
std::string UnitLine(const std::string &unit, const std::string &key)
{
    const std::size_t at = unit.find("\n" + key);
    return at == std::string::npos ? std::string() : unit.substr(at + 1, unit.find('\n', at + 1) - at - 1);
}

// A stand-in program to install, in a temporary folder.
class CvServicesInstall : public testing::Test {
protected:
    CvServicesInstall()
    {
        fs::create_directories(FUnits);
        fs::create_directories(FBin);
        WriteWholeFile(FBin / "CvExporter", "#!/bin/sh\n");
        FControl->LoadUnitsFrom(FUnits.string());
    }

    TTempFolder FTemp;
    fs::path FUnits = FTemp / "units";
    fs::path FBin = FTemp / "opt velto";
    std::shared_ptr<TFakeServiceControl> FControl = std::make_shared<TFakeServiceControl>();
    TCvServices FServices{FControl};
};

} // namespace

// The monitoring server's unit rendered with its own description and
// program is the shipped unit without its comments: the utility installs
// what deploy/ ships.
TEST(CvServicesUnit, TheServersValuesRenderTheShippedUnit)
{
    const std::string shipped = ShippedUnit("CvMonitorServer.service");
    ASSERT_NE(shipped, "");
    EXPECT_EQ(adminutility::RenderServiceUnit("Velto monitoring server CvMonitorServer", "/opt/velto/bin/CvMonitorServer"),
              WithoutComments(shipped));
}

TEST(CvServicesUnit, ValuesAreWrittenAsSystemdReadsThem)
{
    struct Case {
        const char *Description;
        const char *Program;
        const char *DescriptionLine;
        const char *ExecStartLine;
    };
    for (const Case &c : {Case{"Velto export", "/opt/velto/bin/CvExporter", "Description=Velto export",
                               "ExecStart=/opt/velto/bin/CvExporter"},
                          Case{"100% Velto", "/opt/velto %h/bin/Cv\"Q\\", "Description=100%% Velto",
                               "ExecStart=\"/opt/velto %%h/bin/Cv\\\"Q\\\\\""},
                          Case{"", "/opt/it's", "Description=", "ExecStart=\"/opt/it's\""}}) {
        const std::string unit = adminutility::RenderServiceUnit(c.Description, c.Program);
        EXPECT_EQ(UnitLine(unit, "Description="), c.DescriptionLine) << c.Program;
        EXPECT_EQ(UnitLine(unit, "ExecStart="), c.ExecStartLine) << c.Program;
        EXPECT_EQ(unit.find('#'), std::string::npos) << c.Program;
    }
}

TEST_F(CvServicesInstall, WritesTheUnitFileThenReloadsAndEnables)
{
    const std::string program = (FBin / "CvExporter").string();
    const TCvServices::TResult installed = FServices.ServiceInstall("CvExporter", "Velto export", program, FUnits);
    ASSERT_TRUE(installed.Done) << installed.Refusal;

    const std::string unit = ReadWholeFile(FUnits / "CvExporter.service");
    EXPECT_EQ(unit, adminutility::RenderServiceUnit("Velto export", program));
    EXPECT_EQ(UnitLine(unit, "ExecStart="), "ExecStart=\"" + program + "\"");
    for (const char *key : {"User=", "Group=", "Environment=VELTO_HOME=", "After=", "Wants=", "ProtectSystem=",
                            "ReadWritePaths="}) {
        SCOPED_TRACE(key);
        EXPECT_NE(UnitLine(unit, key), "");
        EXPECT_EQ(UnitLine(unit, key), UnitLine(ShippedUnit("CvMonitorServer.service"), key));
    }
    EXPECT_EQ(FileMode(FUnits / "CvExporter.service"), 0644u);
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"daemon-reload", "enable CvExporter.service"}));
    EXPECT_EQ(FServices.ServiceGetStatus("", "CvExporter"), 1);
    std::vector<std::string> listed;
    ASSERT_TRUE(FServices.ServiceGetCleanList("", listed).Done);
    EXPECT_EQ(listed, (std::vector<std::string>{"CvExporter"}));
}

// systemd takes the written unit without a word, also for a program whose
// path holds a blank and a "%".
TEST_F(CvServicesInstall, SystemdAcceptsTheWrittenUnit)
{
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    const fs::path program = FBin / "Cv%Exporter";
    fs::copy_file("/bin/true", program);
    ASSERT_TRUE(FServices.ServiceInstall("CvExporter", "Velto 100% export", program.string(), FUnits).Done);
    const std::string command = "systemd-analyze verify '" + (FUnits / "CvExporter.service").string() + "' >'" +
                                FTemp.File("out") + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(FTemp / "out"), "");
}

TEST_F(CvServicesInstall, RefusesNamesAndProgramsItCannotInstallBeforeWritingAnything)
{
    const std::string program = (FBin / "CvExporter").string();
    struct Case {
        std::string Name;
        std::string Program;
        std::string Refusal;
    };
    const Case cases[] = {
        {"a/b", program, "Invalid service name: \"a/b\""},
        {"../CvExporter", program, "Invalid service name: \"../CvExporter\""},
        {"Cv Exporter", program, "Invalid service name: \"Cv Exporter\""},
        {"", program, "Invalid service name: \"\""},
        {"Cv\tExporter", program, "Invalid service name: \"Cv\tExporter\""},
        {"CvExporter", "CvExporter", "The program path is not absolute: CvExporter"},
        {"CvExporter", "bin/CvExporter", "The program path is not absolute: bin/CvExporter"},
        {"CvExporter", (FBin / "CvImporter").string(), "Missing file:" + (FBin / "CvImporter").string()},
        {"CvExporter", FBin.string(), "Missing file:" + FBin.string()},
        {"CvExporter", program + "\n", "Invalid program path: it holds a control character"},
    };
    for (const Case &c : cases) {
        const TCvServices::TResult result = FServices.ServiceInstall(c.Name, "Velto export", c.Program, FUnits);
        EXPECT_FALSE(result.Done) << c.Name << " " << c.Program;
        EXPECT_EQ(result.Refusal, c.Refusal) << c.Name << " " << c.Program;
    }
    const TCvServices::TResult description =
        FServices.ServiceInstall("CvExporter", "Velto\nExecStartPre=/bin/sh", program, FUnits);
    EXPECT_FALSE(description.Done);
    EXPECT_TRUE(fs::is_empty(FUnits));
    EXPECT_EQ(FControl->Calls(), std::vector<std::string>());
}

TEST_F(CvServicesInstall, UninstallDisablesRemovesTheFileAndReloads)
{
    const std::string program = (FBin / "CvExporter").string();
    ASSERT_TRUE(FServices.ServiceInstall("CvExporter", "Velto export", program, FUnits).Done);
    FControl->ClearRecord();

    const TCvServices::TResult uninstalled = FServices.ServiceUninstall("CvExporter", FUnits);
    ASSERT_TRUE(uninstalled.Done) << uninstalled.Refusal;
    EXPECT_FALSE(fs::exists(FUnits / "CvExporter.service"));
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"disable CvExporter.service", "daemon-reload"}));
    std::vector<std::string> listed;
    ASSERT_TRUE(FServices.ServiceGetCleanList("", listed).Done);
    EXPECT_EQ(listed, std::vector<std::string>());

    // A unit this folder does not hold (shipped elsewhere, or gone) is left alone.
    FControl->ClearRecord();
    const TCvServices::TResult missing = FServices.ServiceUninstall("CvExporter", FUnits);
    EXPECT_FALSE(missing.Done);
    EXPECT_EQ(missing.Refusal, "Missing file:" + (FUnits / "CvExporter.service").string());
    EXPECT_EQ(FServices.ServiceUninstall("../CvExporter", FUnits).Refusal, "Invalid service name: \"../CvExporter\"");
    EXPECT_EQ(FControl->Calls(), std::vector<std::string>());
}

TEST_F(CvServicesInstall, TheManagersRefusalIsReported)
{
    const std::string program = (FBin / "CvExporter").string();
    FControl->RefuseChanges("Access denied");
    const TCvServices::TResult installed = FServices.ServiceInstall("CvExporter", "Velto export", program, FUnits);
    EXPECT_FALSE(installed.Done);
    EXPECT_EQ(installed.Refusal, "Access denied");
    EXPECT_EQ(FControl->Calls(), (std::vector<std::string>{"daemon-reload"}));

    // A unit folder that cannot be written.
    FControl->RefuseChanges("");
    const std::string folder = (FTemp / "no-such-folder").string();
    EXPECT_EQ(FServices.ServiceInstall("CvExporter", "Velto export", program, folder).Refusal,
              "Unable to write to " + folder + "/CvExporter.service");
}

// A row's unit is its name with ".service", letter case and all; only
// service units are services; what the manager cannot answer reads stopped.
TEST(CvServices, ServicesAreTheirUnitsExactlyAsNamed)
{
    const auto control = std::make_shared<TFakeServiceControl>(TFakeServiceControl::TUnknownUnit::Unreachable);
    control->AddService("CvMonitorServer.service", true);
    control->AddService("cvexporter.service", false);
    control->SetUnit("velto.socket", {"loaded", "active"});
    control->SetUnit("gone.service", {"not-found", "inactive"});
    TCvServices services(control);

    std::vector<std::string> listed = {"kept"};
    ASSERT_TRUE(services.ServiceGetCleanList("", listed).Done);
    EXPECT_EQ(listed, (std::vector<std::string>{"kept", "CvMonitorServer", "cvexporter"}));

    EXPECT_EQ(services.ServiceGetStatus("", "CvMonitorServer"), 4);
    EXPECT_EQ(services.ServiceGetStatus("", "cvmonitorserver"), 1) << "not asked for in another case";
    EXPECT_EQ(services.ServiceGetStatus("some-other-host.invalid", "CvMonitorServer"), 1);
    EXPECT_TRUE(services.IsServicesRunning({"CvExporter", "CvMonitorServer"}));
    EXPECT_FALSE(services.IsServicesRunning({"CvExporter", "cvexporter", "gone"}));

    EXPECT_TRUE(services.ServiceStop("", "CvMonitorServer").Done);
    EXPECT_TRUE(services.ServiceStart("", "cvexporter").Done);
    const TCvServices::TResult wrongCase = services.ServiceStart("", "CvExporter");
    EXPECT_FALSE(wrongCase.Done);
    EXPECT_NE(wrongCase.Refusal, "");
    EXPECT_FALSE(services.ServiceStart("some-other-host.invalid", "cvexporter").Done);
    EXPECT_EQ(control->Calls(), (std::vector<std::string>{"list", "list", "list", "stop CvMonitorServer.service",
                                                          "start cvexporter.service", "start CvExporter.service"}));
    EXPECT_FALSE(services.IsServicesRunning({"CvMonitorServer"}));

    control->FailList("Failed to connect to bus");
    std::vector<std::string> unchanged = {"kept"};
    const TCvServices::TResult failed = services.ServiceGetCleanList("", unchanged);
    EXPECT_FALSE(failed.Done);
    EXPECT_EQ(failed.Refusal, "Failed to connect to bus");
    EXPECT_EQ(unchanged, (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(services.ServiceGetCleanList("some-other-host.invalid", unchanged).Done);
}
