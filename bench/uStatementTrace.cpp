#include "bench/uStatementTrace.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kroshare;

extern char **environ;

namespace {

constexpr const char *TraceManager = "/usr/bin/fbtracemgr";
constexpr const char *ServiceManager = "localhost:service_mgr";

// The session's events: statement ends only, every one of them however
// short, with the least text per event. The database name is a SIMILAR TO
// pattern, where "-" and others are operators: each character but letters,
// digits, "/" and "." matches as "_", any one character.
std::string TraceConfiguration(const std::filesystem::path &databaseFile)
{
    std::string pattern = databaseFile.string();
    for (char &c : pattern)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '.')
            c = '_';
    return "database = " + pattern +
           "\n{\n"
           "\tenabled = true\n"
           "\tlog_statement_finish = true\n"
           "\ttime_threshold = 0\n"
           "\tmax_sql_length = 32\n"
           "\tprint_plan = false\n"
           "\tprint_perf = false\n"
           "}\n";
}

std::string FileText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manager with the arguments, its output in `output`, the credentials
// in its environment rather than on its command line; answers its process.
pid_t StartManager(const std::vector<std::string> &arguments, const TFbConnectionParams &database,
                   const std::filesystem::path &output)
{
    std::vector<std::string> argv{TraceManager, "-se", ServiceManager};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "ISC_USER=", 9) != 0 && std::strncmp(*entry, "ISC_PASSWORD=", 13) != 0)
            envp.emplace_back(*entry);
    envp.push_back("ISC_USER=" + database.User);
    envp.push_back("ISC_PASSWORD=" + database.Password);
    std::vector<char *> args;
    for (std::string &text : argv)
        args.push_back(text.data());
    args.push_back(nullptr);
    std::vector<char *> env;
    for (std::string &text : envp)
        env.push_back(text.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, TraceManager, &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("Cannot start the trace manager: ") + std::strerror(spawned));
    return child;
}

// Waits for the process up to the time; answers whether it ended.
bool Reaped(pid_t child, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TStatementTrace::TStatementTrace(const TFbConnectionParams &database, std::filesystem::path databaseFile,
                                 std::filesystem::path processFile)
    : FDatabase(database), FDatabaseFile(std::move(databaseFile)), FProcessFile(std::move(processFile))
{
    std::ofstream(FFolder / "trace.conf", std::ios::binary) << TraceConfiguration(FDatabaseFile);
}

TStatementTrace::~TStatementTrace()
{
    if (FReader > 0) {
        if (!FSessionId.empty())
            RunManager({"-stop", "-id", FSessionId});
        if (!Reaped(FReader, std::chrono::seconds(10))) {
            kill(FReader, SIGKILL);
            Reaped(FReader, std::chrono::seconds(10));
        }
    }
}

std::string TStatementTrace::RunManager(const std::vector<std::string> &arguments) const
{
    const std::filesystem::path output = FFolder / "command.log";
    const pid_t child = StartManager(arguments, FDatabase, output);
    if (!Reaped(child, std::chrono::seconds(30))) {
        kill(child, SIGKILL);
        Reaped(child, std::chrono::seconds(10));
    }
    return FileText(output);
}

void TStatementTrace::Start()
{
    if (FReader > 0)
        throw std::logic_error("A statement trace is running already");
    const std::filesystem::path events = FFolder / "events.log";
    FReader = StartManager({"-start", "-name", "VeltoBench statements", "-config", (FFolder / "trace.conf").string()},
                           FDatabase, events);
    // "Trace session ID 12 started" opens the manager's output.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = FileText(events);
        const std::size_t at = text.find("Trace session ID ");
        const std::size_t end = at == std::string::npos ? at : text.find(" started", at);
        if (end != std::string::npos) {
            FSessionId = text.substr(at + 17, end - at - 17);
            return;
        }
        int status = 0;
        if (waitpid(FReader, &status, WNOHANG) == FReader) {
            FReader = -1;
            throw std::runtime_error("The trace manager ended: " + text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("The trace manager started no session: " + FileText(events));
}

long TStatementTrace::Stop()
{
    if (FReader <= 0)
        throw std::logic_error("No statement trace is running");
    // The session's events reach the manager some time after they happen: a
    // statement of a marker text, run after the program ended, shows when
    // everything before it has arrived.
    const std::string marker = "VELTO TRACE MARK " + std::to_string(++FMarks);
    {
        TFbAttachment attachment = TFbAttachment::Attach(FDatabase);
        TFbTransaction transaction(attachment);
        TFbStatement statement(transaction, "SELECT '" + marker + "' FROM RDB$DATABASE");
        statement.Open(transaction);
        statement.Close();
        transaction.Commit();
    }
    const std::filesystem::path log = FFolder / "events.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    {
        // Read on as the log grows, a chunk at a time, keeping enough of the
        // text before each chunk to find a marker cut in two.
        std::ifstream in(log, std::ios::binary);
        std::string seen;
        std::vector<char> chunk(1 << 20);
        while (seen.find(marker) == std::string::npos) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) {
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("The trace session's events did not arrive: " + Output());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                in.clear();
                continue;
            }
            in.clear();
            seen = seen.substr(seen.size() > marker.size() ? seen.size() - marker.size() : 0) +
                   std::string(chunk.data(), got);
        }
    }
    const std::string stopped = RunManager({"-stop", "-id", FSessionId});
    FSessionId.clear();
    if (!Reaped(FReader, std::chrono::seconds(30))) {
        kill(FReader, SIGKILL);
        Reaped(FReader, std::chrono::seconds(10));
    }
    FReader = -1;

    // An event starts with a line of its time and name; the next two name
    // its attachment and the attachment's process as "<program path>:<id>".
    // The log is read line by line: held whole it would raise this
    // process's peak memory, which the programs it starts later inherit in
    // their own figure (ru_maxrss keeps the spawning process's peak).
    const std::string process = "/" + FProcessFile.filename().string() + ":";
    long statements = 0;
    bool suspended = false;
    std::string event;
    const auto count = [&] {
        if (event.find("EXECUTE_STATEMENT_FINISH") != std::string::npos &&
            event.find(process) != std::string::npos && event.find(marker) == std::string::npos)
            ++statements;
        event.clear();
    };
    {
        std::ifstream events(log, std::ios::binary);
        FOutput.clear();
        std::string line;
        while (std::getline(events, line)) {
            if (FOutput.size() < 2000)
                FOutput += line + "\n";
            // A session whose log the manager did not read fast enough is
            // paused by the server and loses events.
            suspended = suspended || line.find("suspended") != std::string::npos;
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                line.find(" (") != std::string::npos)
                count();
            event += line + "\n";
        }
        count();
    }
    std::filesystem::remove(log);  // hundreds of MB for a long report
    if (suspended)
        throw std::runtime_error("The trace session lost events: its log was full");
    return statements;
}

std::string TStatementTrace::Output() const
{
    const std::filesystem::path log = FFolder / "events.log";
    return std::filesystem::exists(log) ? FileText(log).substr(0, 2000) : FOutput;
}
