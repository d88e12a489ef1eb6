#include "KroShare/uIniFile.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uDaemonProcess.h"
#include "testing/uScratchDatabase.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace protocol;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path BaseFolder = "/var/lib/velto-server";
const fs::path ProgramFolder = "/opt/velto";
const fs::path UnitFolder = "/lib/systemd/system";

struct TCommandResult {
    int Status = -1;  // the exit code, -1 when it did not end by itself
    std::string Output;  // standard output and error
};

TCommandResult RunCommand(const std::string &command)
{
    TCommandResult result;
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("Cannot run " + command);
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.Output.append(buffer, read);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    return result;
}

bool PackageInstalled()
{
    return RunCommand("dpkg-query -W -f='${Status}' velto 2>/dev/null | grep -q '^install ok installed$'").Status == 0;
}

// The lines of a unit's [Service] section that say how systemd starts the
// program: no systemd runs here, so the test starts it the same way.
struct TServiceUnit {
    std::string User;
    std::string Group;
    std::string SupplementaryGroups;
    std::string WorkingDirectory = "/";  // systemd's choice for a system unit without one
    std::vector<std::string> Environment;
    std::vector<std::string> EnvironmentFiles;  // "-" taken off: missing files are allowed
    std::string ExecStart;

    static TServiceUnit Read(const fs::path &file)
    {
        TServiceUnit unit;
        bool service = false;
        for (const std::string &line : ReadLines(file)) {
            if (line.starts_with("["))
                service = line == "[Service]";
            const auto equals = line.find('=');
            if (!service || line.starts_with("#") || equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
            if (key == "User")
                unit.User = value;
            else if (key == "Group")
                unit.Group = value;
            else if (key == "SupplementaryGroups")
                unit.SupplementaryGroups = value;
            else if (key == "WorkingDirectory")
                unit.WorkingDirectory = value;
            else if (key == "Environment")
                unit.Environment.push_back(value);
            else if (key == "EnvironmentFile")
                unit.EnvironmentFiles.push_back(value.starts_with("-") ? value.substr(1) : value);
            else if (key == "ExecStart")
                unit.ExecStart = value;
        }
        return unit;
    }

    std::string Variable(const std::string &name) const
    {
        for (const std::string &entry : Environment)
            if (entry.starts_with(name + "="))
                return entry.substr(name.size() + 1);
        return {};
    }

    // setpriv's and env's arguments that start the program as the unit
    // does: its user, group and supplementary groups, no new privileges,
    // its working folder and nothing but its environment.
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> arguments{"--reuid=" + User, "--regid=" + Group,
                                           SupplementaryGroups.empty() ? "--clear-groups"
                                                                       : "--groups=" + SupplementaryGroups,
                                           "--no-new-privs", "env", "-i", "-C", WorkingDirectory};
        arguments.insert(arguments.end(), Environment.begin(), Environment.end());
        for (const std::string &file : EnvironmentFiles) {
            if (!fs::exists(file))
                continue;
            for (const std::string &line : ReadLines(file))
                if (!line.empty() && !line.starts_with("#") && line.find('=') != std::string::npos)
                    arguments.push_back(line);
        }
        arguments.push_back(ExecStart);
        return arguments;
    }
};

[[noreturn]] void Throw(const std::string &message)
{
    throw std::runtime_error(message);
}

// The package on this machine for the time of one test: installed with
// apt, purged when the test ends (also when it fails), and the user velto
// removed again only when the installation made it.
class TInstalledPackage {
public:
    explicit TInstalledPackage(fs::path package) : FPackage(std::move(package)), FUserWasThere(::getpwnam("velto"))
    {
    }
    ~TInstalledPackage()
    {
        RunCommand("DEBIAN_FRONTEND=noninteractive apt-get purge -y -q velto");
        std::error_code ignored;
        fs::remove_all(BaseFolder, ignored);
        if (!FUserWasThere && ::getpwnam("velto"))
            RunCommand("userdel velto");
    }
    TInstalledPackage(const TInstalledPackage &) = delete;
    TInstalledPackage &operator=(const TInstalledPackage &) = delete;

    // apt's output; raises when the installation fails.
    std::string Install() const
    {
        const TCommandResult result = RunCommand("DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                                                 "--no-install-recommends '" + FPackage.string() + "'");
        if (result.Status != 0)
            Throw("apt-get install failed:\n" + result.Output);
        return result.Output;
    }

    const fs::path &Package() const { return FPackage; }

private:
    fs::path FPackage;
    bool FUserWasThere;
};

// The package scripts/package makes, or the one VELTO_PACKAGE names.
fs::path ThePackage()
{
    if (const char *given = std::getenv("VELTO_PACKAGE"); given && *given)
        return given;
    const TCommandResult made =
        RunCommand("VELTO_BUILD_JOBS=4 '" + (fs::path(std::getenv("VELTO_SOURCE_DIR")) / "scripts/package").string() + "'");
    if (made.Status != 0)
        Throw("scripts/package failed:\n" + made.Output);
    const std::string text = made.Output.substr(0, made.Output.find_last_not_of('\n') + 1);
    return text.substr(text.find_last_of('\n') + 1);
}

std::string PasswordShownBy(const std::string &output)
{
    const std::string marker = "user GLOBAL, password ";
    const std::size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + marker.size();
    const std::size_t end = output.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", start);
    return output.substr(start, end - start);
}

uid_t OwnerOf(const fs::path &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

} // namespace

// The package installs on this machine as an administrator installs it:
// lintian finds no error in it, systemd accepts its units, the monitoring
// server started the way its installed unit says builds a new database and
// lets GLOBAL in with the password the installation showed, a reinstall
// keeps the administrator's settings and the credentials, a removal keeps
// the base folder and a purge leaves nothing of the package behind.
TEST(DebianPackage, InstallsRunsTheServerAsItsUnitSaysAndPurgesToNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing the package needs root";
    if (RunCommand("command -v dpkg && command -v apt-get && command -v setpriv").Status != 0)
        GTEST_SKIP() << "installing the package needs dpkg, apt-get and setpriv";
    if (PackageInstalled() || fs::exists(BaseFolder) || fs::exists(ProgramFolder))
        GTEST_SKIP() << "velto is installed on this machine (" << BaseFolder << " or " << ProgramFolder
                     << " exists); the test leaves an installation alone";

    const fs::path package = ThePackage();
    ASSERT_TRUE(fs::is_regular_file(package)) << package;
    if (RunCommand("command -v lintian").Status == 0) {
        const TCommandResult lintian = RunCommand("lintian '" + package.string() + "'");
        EXPECT_EQ(lintian.Output.find("\nE: "), std::string::npos) << lintian.Output;
        EXPECT_FALSE(lintian.Output.starts_with("E: ")) << lintian.Output;
    }

    // Settings placed before the installation are the administrator's: a
    // scratch database of the test's own on the shared Firebird server, a
    // free port and backups in the base folder.
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    const int port = RefusedPort();
    fs::create_directories(BaseFolder);
    std::string settings = ReadWholeFile(fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy/CvMonitorServer.ini");
    settings = std::regex_replace(settings, std::regex("\nDATABASE=[^\n]*"), "\nDATABASE=" + database.FilePath().string());
    settings = std::regex_replace(settings, std::regex("\nPORT=[^\n]*"), "\nPORT=" + std::to_string(port));
    settings = std::regex_replace(settings, std::regex("\nBACKUP PATH=[^\n]*"), "\nBACKUP PATH=Backups");
    WriteWholeFile(BaseFolder / "CvMonitorServer.ini", settings);

    TInstalledPackage installed(package);
    const std::string output = installed.Install();
    const std::string password = PasswordShownBy(output);
    ASSERT_EQ(password.size(), 24u) << output;
    ASSERT_TRUE(PackageInstalled());
    const passwd *velto = ::getpwnam("velto");
    ASSERT_NE(velto, nullptr);
    const uid_t veltoUid = velto->pw_uid;
    if (const group *dialout = ::getgrnam("dialout")) {
        const TCommandResult groups = RunCommand("id -Gn velto");
        EXPECT_NE((" " + groups.Output).find(" dialout"), std::string::npos) << groups.Output << dialout->gr_name;
    }
    EXPECT_EQ(OwnerOf(BaseFolder), veltoUid);
    EXPECT_EQ(FileMode(BaseFolder / "security.dat") & 0777, 0600u);
    EXPECT_EQ(FileMode(BaseFolder / "machine.key") & 0777, 0600u);
    EXPECT_EQ(OwnerOf(BaseFolder / "machine.key"), veltoUid);
    EXPECT_TRUE(fs::is_symlink(BaseFolder / "Pellinor"));
    // The catalogue of controller error codes lies beside the programs, the client's among them.
    EXPECT_EQ(ReadWholeFile(ProgramFolder / "bin/ErrorCodes.ini"),
              ReadWholeFile(fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy/ErrorCodes.ini"));
    EXPECT_NE(ReadWholeFile(BaseFolder / "reports.ini").find("Database=LOCALHOST:" + database.FilePath().string()),
              std::string::npos);

    const std::vector<std::string> units = {"CvMonitorServer", "CvReportServer",  "CvEmailDispatcher",
                                            "CvImporter",      "CvExporter",      "CvControllerBackup"};
    if (RunCommand("command -v systemd-analyze").Status == 0) {
        for (const std::string &unit : units) {
            SCOPED_TRACE(unit);
            const TCommandResult verify = RunCommand("systemd-analyze verify '" + (UnitFolder / (unit + ".service")).string() + "'");
            EXPECT_EQ(verify.Status, 0);
            EXPECT_EQ(verify.Output, "");
        }
    }

    // On a new database the server builds the tables: the services that
    // need them start after it.
    for (const char *name : {"CvReportServer", "CvImporter", "CvExporter", "CvControllerBackup"})
        EXPECT_NE(ReadWholeFile(UnitFolder / (std::string(name) + ".service")).find("\nAfter=CvMonitorServer.service\n"),
                  std::string::npos)
            << name;

    // The server as its installed unit starts it.
    const TServiceUnit unit = TServiceUnit::Read(UnitFolder / "CvMonitorServer.service");
    ASSERT_EQ(unit.User, "velto");
    ASSERT_EQ(unit.ExecStart, (ProgramFolder / "bin/CvMonitorServer").string());
    ASSERT_EQ(unit.Variable("VELTO_HOME"), BaseFolder.string());
    {
        TDaemonProcess server({.Name = "installed monitoring server",
                               .Program = "/usr/bin/setpriv",
                               .Home = unit.Variable("VELTO_HOME"),
                               .MachineKey = unit.Variable("VELTO_MACHINE_KEY"),
                               .Throw = Throw});
        server.Spawn(unit.Arguments(), {});
        std::optional<int> ended;
        ASSERT_TRUE(WaitFor(
            [&] {
                return RunCommand("ss -Hltn 'sport = :" + std::to_string(port) + "' | grep -q .").Status == 0 ||
                       (ended = server.Reap()).has_value();
            },
            120s))
            << server.Errors();
        ASSERT_FALSE(ended) << "The installed server ended with " << *ended << ":\n" << server.Errors();

        const std::string hash = GetPasswordHash(UpperCase("GLOBAL"), password);
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", port, 30s);
        TCvClientConnection client(std::move(transport));
        client.SetReadTimeout(30s);
        EXPECT_NO_THROW(client.Login({"GLOBAL", hash, false, false, {}}));
        client.Abort();

        EXPECT_EQ(server.Stop(SIGTERM, 180s), 0) << server.Errors();
        // It ran as velto: its log is velto's.
        bool logged = false;
        for (const auto &entry : fs::directory_iterator(BaseFolder / "LOG"))
            logged = logged || OwnerOf(entry.path()) == veltoUid;
        EXPECT_TRUE(logged);
    }

    // A reinstall keeps the administrator's settings and makes no new
    // GLOBAL password.
    TIniFile(BaseFolder.string() + "/Exporter.ini").WriteString("Main", "SchemaWait", "17");
    const TCommandResult again = RunCommand("dpkg -i '" + package.string() + "'");
    ASSERT_EQ(again.Status, 0) << again.Output;
    EXPECT_EQ(PasswordShownBy(again.Output), "") << again.Output;
    EXPECT_EQ(TIniFile(BaseFolder.string() + "/Exporter.ini").ReadString("Main", "SchemaWait", ""), "17");
    EXPECT_NE(ReadWholeFile(BaseFolder / "CvMonitorServer.ini").find("\nPORT=" + std::to_string(port)),
              std::string::npos);

    // A removal keeps the data, a purge takes it.
    const TCommandResult removed = RunCommand("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q velto");
    ASSERT_EQ(removed.Status, 0) << removed.Output;
    EXPECT_FALSE(fs::exists(ProgramFolder));
    EXPECT_TRUE(fs::exists(BaseFolder / "security.dat"));
    EXPECT_FALSE(fs::is_symlink(BaseFolder / "Pellinor"));
    const TCommandResult purged = RunCommand("DEBIAN_FRONTEND=noninteractive apt-get purge -y -q velto");
    ASSERT_EQ(purged.Status, 0) << purged.Output;
    EXPECT_FALSE(fs::exists(BaseFolder));
    for (const std::string &name : units)
        EXPECT_FALSE(fs::exists(UnitFolder / (name + ".service"))) << name;
    EXPECT_FALSE(PackageInstalled());
}
