#include "platform/uChildProcess.h"

#include "platform/uPlatformError.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::TChildEnd;
using platform::TChildOptions;
using platform::TChildProcess;
using platform::TChildStream;

// The fields of /proc/<pid>/stat after the program's name, numbered as in
// proc(5): [3] the state, [5] the process group, [19] the nice value.
std::vector<std::string> StatFields(pid_t pid)
{
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields(3);
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// "SigBlk", "SigIgn", … of /proc/<pid>/status.
std::string StatusLine(pid_t pid, const std::string &key)
{
    std::istringstream status(ReadWholeFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":"))
            return line.substr(line.find_first_not_of(" \t", key.size() + 1));
    return "";
}

// Gone, or a zombie left for its new parent.
bool HasEnded(pid_t pid)
{
    return !fs::exists("/proc/" + std::to_string(pid)) || StatFields(pid)[3] == "Z";
}

// Stand-in programs: /bin/sh scripts in the test's folder.
class ChildProcessTest : public testing::Test {
protected:
    std::string Script(const std::string &name, const std::string &body)
    {
        const fs::path script = FFolder / name;
        WriteWholeFile(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    // Ends a child a failed check left running.
    static void EndOf(TChildProcess &child)
    {
        child.KillGroup();
        child.WaitForEnd();
    }

    TTempFolder FFolder;
};

TEST_F(ChildProcessTest, TheArgumentsArriveExactly)
{
    const std::string program = Script("record", "printf '%s\\0' \"$#\" \"$@\" >'" + FFolder.File("argv") + "'");
    const std::vector<std::string> arguments = {
        program,
        "/tmp/a report; rm -rf x \"quoted\" 'single' $(echo no) `id` *.pdf",
        "",
        "--option",
        "line\nbreak",
        "ümlaut",
    };
    TChildProcess child(arguments);
    EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0}));
    std::string expected = std::to_string(arguments.size() - 1) + '\0';
    for (std::size_t i = 1; i < arguments.size(); ++i)
        expected += arguments[i] + '\0';
    EXPECT_EQ(ReadWholeFile(FFolder / "argv"), expected);
}

// Its own group; our blocked and ignored signals stay ours; standard input
// /dev/null; none of our descriptors but the output streams.
TEST_F(ChildProcessTest, TheChildStartsClean)
{
    const int stray = open("/dev/zero", O_RDONLY); // without close-on-exec
    ASSERT_GE(stray, 0);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);

    // Our standard input is a pipe.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const int ourInput = dup(STDIN_FILENO);
    dup2(input[0], STDIN_FILENO);
    close(input[0]);

    TChildProcess child({"sleep", "30"});
    dup2(ourInput, STDIN_FILENO);
    close(ourInput);
    close(input[1]);
    sigaction(SIGPIPE, &old, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(stray);

    EXPECT_EQ(StatFields(child.Pid())[5], std::to_string(child.Pid()));
    // The C library's spawn leaves its own two signals past 31 ignored.
    const auto standard = [&](const std::string &key) {
        return std::stoull(StatusLine(child.Pid(), key), nullptr, 16) & 0x7fff'ffffu;
    };
    EXPECT_EQ(standard("SigBlk"), 0u);
    EXPECT_EQ(standard("SigIgn"), 0u);

    // Its output streams are ours and nothing else is inherited. The
    // program's own loader may hold a descriptor for a moment after the start
    // returns, so the set is read until it settles; an inherited one stays.
    const std::set<std::string> expected{"0 /dev/null", "1 " + fs::read_symlink("/proc/self/fd/1").string(),
                                         "2 " + fs::read_symlink("/proc/self/fd/2").string()};
    const auto descriptors = [&] {
        std::set<std::string> open;
        for (const fs::directory_entry &entry : fs::directory_iterator("/proc/" + std::to_string(child.Pid()) + "/fd")) {
            std::error_code gone;
            const fs::path target = fs::read_symlink(entry, gone);
            if (!gone)
                open.insert(entry.path().filename().string() + " " + target.string());
        }
        return open;
    };
    WaitFor([&] { return descriptors() == expected; }, 5s);
    EXPECT_EQ(descriptors(), expected);
    EndOf(child);
}

TEST_F(ChildProcessTest, TheChildRunsAtTheNiceValueAskedFor)
{
    const int ours = getpriority(PRIO_PROCESS, 0);
    for (const int nice : {19, 10, 0, -5, -10, -15}) {
        SCOPED_TRACE(nice);
        TChildProcess child({"sleep", "30"}, TChildOptions{.Nice = nice});
        EXPECT_FALSE(child.NiceRefused());
        EXPECT_EQ(StatFields(child.Pid())[19], std::to_string(nice));
        EndOf(child);
    }
    TChildProcess child({"sleep", "30"});
    EXPECT_EQ(StatFields(child.Pid())[19], std::to_string(ours));
    EndOf(child);
    // Starting a child leaves our thread's value as it was.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), ours);
}

// Without the right to lower nice values (as the service runs, past its
// limit): the refusal is reported and the child runs at ours.
TEST_F(ChildProcessTest, ARefusedNiceValueIsReported)
{
    rlimit limit{};
    getrlimit(RLIMIT_NICE, &limit);
    if (limit.rlim_cur > 20 - 5)
        GTEST_SKIP() << "this process may lower nice values to -5";
    const int ours = getpriority(PRIO_PROCESS, 0);
    std::optional<TChildProcess> child;
    std::jthread([&] {
        // A thread's own identity (the raw call changes this thread only):
        // without root, so without the right to lower nice values.
        if (geteuid() == 0 && syscall(SYS_setresuid, 65534, 65534, 0) != 0)
            return;
        child.emplace(std::vector<std::string>{"sleep", "30"}, TChildOptions{.Nice = -5});
    }).join();
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->NiceRefused());
    EXPECT_EQ(StatFields(child->Pid())[19], std::to_string(ours));
    EndOf(*child);
}

TEST_F(ChildProcessTest, TheEndIsCheckedWithoutWaiting)
{
    const std::string go = FFolder.File("go");
    const std::string program = Script("waiting", "while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexit 7");
    TChildProcess child({program});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(child.CheckEnd(), std::nullopt);
    EXPECT_EQ(platform::CheckChildEnd(child.Pid()), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);

    WriteWholeFile(go, "");
    ASSERT_TRUE(WaitFor([&] { return child.CheckEnd().has_value(); }));
    EXPECT_EQ(child.CheckEnd(), (TChildEnd{false, 7}));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child.Pid()))) << "reaped";
}

TEST_F(ChildProcessTest, AProgramThatCannotBeExecutedFailsTheStart)
{
    const fs::path plain = FFolder / "plain";
    WriteWholeFile(plain, "#!/bin/sh\nexit 0\n");
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path garbage = FFolder / "garbage";
    WriteWholeFile(garbage, "neither a script nor a program\n");
    fs::permissions(garbage, fs::perms::owner_all);
    const std::string cases[] = {
        FFolder.File("missing"), plain.string(), garbage.string(), FFolder.Path().string(), "no-such-program-on-path",
    };
    for (const std::string &program : cases) {
        SCOPED_TRACE(program);
        try {
            TChildProcess child({program, "argument"});
            ADD_FAILURE() << "started as " << child.Pid();
            EndOf(child);
        } catch (const platform::EPlatformError &e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Unable to start " + program + ": ")) << e.what();
        }
    }
    EXPECT_THROW(TChildProcess({}), platform::EPlatformError);
}

TEST_F(ChildProcessTest, KillingTheGroupEndsWhatTheChildStarted)
{
    const std::string program = Script("parent", "sleep 300 &\necho $! >'" + FFolder.File("grandchild") + "'\nwait");
    TChildProcess child({program});
    ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(FFolder / "grandchild").ends_with("\n"); }));
    const pid_t grandchild = std::stoi(ReadWholeFile(FFolder / "grandchild"));
    EXPECT_EQ(StatFields(grandchild)[5], std::to_string(child.Pid()));

    EXPECT_TRUE(child.KillGroup());
    ASSERT_TRUE(WaitFor([&] { return child.CheckEnd().has_value(); }));
    EXPECT_EQ(child.CheckEnd(), (TChildEnd{true, SIGKILL}));
    EXPECT_TRUE(WaitFor([&] { return HasEnded(grandchild); }));
}

// The report server keeps only the pid of a running report.
TEST_F(ChildProcessTest, AChildOutlivesItsObject)
{
    pid_t pid = 0;
    {
        TChildProcess child({"sleep", "30"});
        pid = child.Pid();
    }
    EXPECT_EQ(platform::CheckChildEnd(pid), std::nullopt);
    EXPECT_TRUE(platform::KillChildGroup(pid));
    ASSERT_TRUE(WaitFor([&] { return platform::CheckChildEnd(pid) == TChildEnd{true, SIGKILL}; }));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "reaped";
    EXPECT_EQ(platform::CheckChildEnd(pid), (TChildEnd{false, -1})) << "no longer ours";
}

TEST_F(ChildProcessTest, OutputCanGoToAPipeOrNowhere)
{
    const std::string program = Script("talk", "printf 'out put'\necho 'error' >&2");
    TChildProcess child({program}, TChildOptions{.Output = TChildStream::Pipe, .Error = TChildStream::Discard});
    ASSERT_GE(child.OutputPipe(), 0);
    std::string output;
    char buffer[64];
    for (ssize_t got; (got = read(child.OutputPipe(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, got);
    EXPECT_EQ(output, "out put");
    EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0}));
    EXPECT_EQ(TChildProcess({"true"}).OutputPipe(), -1);
}

// All the child writes to its standard output, until it closes it.
std::string OutputOf(TChildProcess &child)
{
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(child.OutputPipe(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    return output;
}

TEST_F(ChildProcessTest, TheInputTextReachesTheChildAndEnds)
{
    struct TCase {
        std::string Name;
        std::string Text;
    };
    const TCase cases[] = {
        {"a password", "p@ss word:'\"$x\n"},
        {"empty", ""},
        {"binary", std::string("a\0b\r\n\xff", 6)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TChildProcess child({"cat"}, TChildOptions{.Output = TChildStream::Pipe, .InputText = c.Text});
        EXPECT_EQ(OutputOf(child), c.Text);
        EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0})) << "cat saw the input's end";
    }
}

// Past the pipe's capacity: the constructor writes while the child reads,
// and a child that reads it all before writing needs no reader meanwhile.
TEST_F(ChildProcessTest, ALargeInputIsWrittenWhileTheChildReads)
{
    std::string large(1 << 20, 'x');
    TChildProcess child({"wc", "-c"}, TChildOptions{.Output = TChildStream::Pipe, .InputText = large});
    EXPECT_EQ(OutputOf(child), std::to_string(large.size()) + "\n");
    EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0}));
}

// A child that ends without reading its input breaks the pipe: the start
// still returns, and we are not ended by SIGPIPE.
TEST_F(ChildProcessTest, AChildThatIgnoresItsInputDoesNotEndUs)
{
    struct sigaction defaultAction{}, old{};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, &old);
    TChildProcess child({"true"}, TChildOptions{.InputText = std::string(1 << 20, 'x')});
    EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0}));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(ChildProcessTest, TheChildRunsInTheWorkingFolderAskedFor)
{
    fs::create_directories(FFolder / "controller folder");
    const fs::path ours = fs::current_path();
    {
        TChildProcess child({"pwd"}, TChildOptions{.Output = TChildStream::Pipe,
                                                   .WorkingFolder = FFolder.File("controller folder")});
        EXPECT_EQ(OutputOf(child), FFolder.File("controller folder") + "\n");
        EXPECT_EQ(child.WaitForEnd(), (TChildEnd{false, 0}));
    }
    {
        TChildProcess child({"pwd"}, TChildOptions{.Output = TChildStream::Pipe});
        EXPECT_EQ(OutputOf(child), ours.string() + "\n");
        child.WaitForEnd();
    }
    EXPECT_EQ(fs::current_path(), ours) << "our own folder stays";
    EXPECT_THROW(TChildProcess({"pwd"}, TChildOptions{.WorkingFolder = FFolder.File("missing")}),
                 platform::EPlatformError);
    WriteWholeFile(FFolder / "a file", "");
    EXPECT_THROW(TChildProcess({"pwd"}, TChildOptions{.WorkingFolder = FFolder.File("a file")}),
                 platform::EPlatformError);
}

} // namespace
