#include "testing/uDaemonProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

void Raise(const std::string &message)
{
    throw std::runtime_error(message);
}

// /bin/sh in a base folder of its own, as the daemon fixtures run their
// programs.
struct TShell {
    TTempFolder Folder;
    TDaemonProcess Process;

    explicit TShell(bool shareMachineKey = false)
        : Process({.Name = "shell",
                   .Program = "/bin/sh",
                   .Home = Folder.Path(),
                   .MachineKey = Folder / "machine.key",
                   .ShareMachineKey = shareMachineKey,
                   .Throw = Raise})
    {
    }

    void Run(const std::string &script, const std::vector<std::string> &environment = {})
    {
        Process.Spawn({"-c", script}, environment);
    }
};

ino_t InodeOf(const std::filesystem::path &file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
}

std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "(no error)";
}

// The program's environment leads it to its own folders, pins the locale,
// has no display, and takes the caller's entries in place of inherited ones.
TEST(DaemonProcess, TheProgramGetsItsFoldersNoDisplayAndTheGivenEntries)
{
    ::setenv("DISPLAY", ":7", 1);
    ::setenv("VELTO_DAEMON_PROCESS_TEST", "inherited", 1);
    TShell shell;
    shell.Run("pwd; env", {"VELTO_DAEMON_PROCESS_TEST=given"});
    EXPECT_EQ(shell.Process.WaitForExit(30s), 0) << shell.Process.Errors();
    ::unsetenv("DISPLAY");
    ::unsetenv("VELTO_DAEMON_PROCESS_TEST");

    const std::string output = shell.Process.Output();
    const std::string home = shell.Folder.Path().string();
    EXPECT_TRUE(output.starts_with(home + "\n")) << output;
    EXPECT_NE(output.find("\nVELTO_HOME=" + home + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nVELTO_MACHINE_KEY=" + home + "/machine.key\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nLC_ALL=en_GB.UTF-8\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nVELTO_DAEMON_PROCESS_TEST=given\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("inherited"), std::string::npos) << output;
    EXPECT_EQ(output.find("\nDISPLAY="), std::string::npos) << output;
}

// A signal's end answers 128 + n; the output files keep every start's text
// under one identity; misuse names the program.
TEST(DaemonProcess, StopsStartsAgainAndKeepsTheOutputOfEveryStart)
{
    TShell shell;
    const std::filesystem::path errors = shell.Process.ErrorFile();
    ASSERT_TRUE(std::filesystem::exists(errors));
    const ino_t identity = InodeOf(errors);

    shell.Run("echo first; echo first >&2; exec sleep 60");
    EXPECT_EQ(ErrorOf([&] { shell.Run("true"); }), "The shell is running already");
    shell.Process.WaitForErrors("first\n", 1, 30s);
    EXPECT_EQ(shell.Process.Stop(SIGTERM, 30s), 128 + SIGTERM);
    EXPECT_FALSE(shell.Process.Running());
    EXPECT_EQ(ErrorOf([&] { shell.Process.Stop(SIGTERM, 1s); }), "The shell is not running");

    shell.Run("echo second; echo second >&2; exit 3");
    EXPECT_EQ(shell.Process.WaitForExit(30s), 3);
    EXPECT_EQ(shell.Process.Output(), "first\nsecond\n");
    EXPECT_EQ(shell.Process.Errors(), "first\nsecond\n");
    EXPECT_EQ(shell.Process.CountInErrors("\n"), 2);
    EXPECT_EQ(InodeOf(errors), identity);
}

TEST(DaemonProcess, WaitingForTextThatNeverComesQuotesTheStandardError)
{
    TShell shell;
    shell.Run("echo 'Cannot open the database' >&2; exit 2");
    EXPECT_EQ(ErrorOf([&] { shell.Process.WaitForErrors("Started.", 1, 30s); }),
              "The shell ended with exit code 2 before it wrote \"Started.\"; its standard error:\n"
              "Cannot open the database\n");

    shell.Run("exec sleep 60");
    EXPECT_EQ(ErrorOf([&] { shell.Process.WaitForErrors("Started.", 1, 0s); }),
              "The shell did not write \"Started.\" within 0 s; its standard error:\nCannot open the database\n");
}

// The destructor ends a program still running, and the test gets its own
// machine key back.
TEST(DaemonProcess, EndsItsProgramAndGivesBackTheMachineKey)
{
    ::setenv("VELTO_MACHINE_KEY", "/test/own.key", 1);
    pid_t pid = -1;
    {
        TShell shell(true);
        EXPECT_EQ(std::string(std::getenv("VELTO_MACHINE_KEY")), (shell.Folder / "machine.key").string());
        shell.Run("exec sleep 60");
        pid = shell.Process.Pid();
    }
    EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
    EXPECT_EQ(std::string(std::getenv("VELTO_MACHINE_KEY")), "/test/own.key");
    ::unsetenv("VELTO_MACHINE_KEY");
    {
        TShell shell(true);
    }
    EXPECT_EQ(std::getenv("VELTO_MACHINE_KEY"), nullptr);
}

} // namespace
