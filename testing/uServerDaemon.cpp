/*
 * Runs the monitoring server as a child process, with optional companion programs that share its
 * base folder and machine key. Construction picks a port, lets the base class write credentials
 * and settings, and then prepares the companions. Start spawns the server, polls the kernel's
 * socket tables until that very child listens on FPort, and then starts the companions one after
 * another. Stop ends the services in reverse, then the dispatcher, the server and finally the
 * report server. FPort and the PORT key in the settings file have to agree, because Start waits on
 * the one while the program is configured by the other.
 */
#include "testing/uServerDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uScratchDatabase.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kroshare;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Handed to the base class as its Throw hook, so failures reported through it carry this fixture's
// exception type instead of EServiceDaemonError.
void Raise(const std::string &message)
{
    throw EServerDaemonError(message);
}

// A port nobody listens on now: the system's choice for a socket bound to
// port 0. Another process may take it before the program does; the
// ephemeral range makes that rare.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EServerDaemonError(std::string("Cannot make a socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The bind to port 0 makes the kernel choose a port, and getsockname writes that choice back
    // into address, which still held 0 until then.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(fd);
    if (!bound)
        throw EServerDaemonError(std::string("Cannot find a free port: ") + std::strerror(errno));
    return ntohs(address.sin_port);
}

// The inodes of the sockets of the machine that listen on the port: read
// from the kernel's socket tables, so asking makes no connection that the
// server would count as a client.
std::set<unsigned long> ListeningSockets(int port)
{
    std::set<unsigned long> inodes;
    // IPv4 and IPv6 sockets are listed in separate tables. A table that cannot be opened yields no
    // lines and so adds nothing.
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // The local address ends in the port in hexadecimal: "0100007F:1F90" has 1F90 after
            // the colon, which is 8080. State 0A marks a listening socket, so established
            // connections on the same port are left out.
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
                inodes.insert(inode);
        }
    }
    return inodes;
}

// Whether the process holds one of the sockets: a program of another test
// may listen on the port, and its answers must not pass for this one's.
bool HoldsSocket(pid_t pid, const std::set<unsigned long> &inodes)
{
    std::error_code error;
    // With the error code, a process that is gone or whose folder cannot be read gives an empty
    // iteration, and the answer is false instead of an exception.
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // A socket's link reads like "socket:[12345]". The prefix is 8 characters long, so the
        // rest is "12345]", and stoul stops at the bracket and gives 12345.
        if (target.starts_with("socket:[") && inodes.contains(std::stoul(target.substr(8))))
            return true;
    }
    return false;
}

} // namespace

// The port is chosen here and passed on because two places need the same number: the settings the
// base class writes and FPort.
TServerDaemon::TServerDaemon(const TScratchDatabase &database, TOptions options)
    : TServerDaemon(database, std::move(options), FreeLoopbackPort())
{
}

TServerDaemon::TServerDaemon(const TScratchDatabase &database) : TServerDaemon(database, TOptions()) {}

TServerDaemon::TServerDaemon(const TScratchDatabase &database, TOptions options, int port)
    : TServiceDaemon(OptionsFor({.Name = "monitoring server",
                                 .Path = VELTO_SERVER_PROGRAM,
                                 .SettingsFile = "CvMonitorServer.ini",
                                 .StartTime = std::chrono::seconds(180),
                                 .StopTime = std::chrono::seconds(150)},
                                options, options.ShippedSettings),
                     {.Credentials = options.StoreCredentials ? ServerCredentials(database, options.GlobalPassword)
                                                              : std::vector<TCredential>{},
                      // The settings add the "localhost:" of a server path themselves.
                      .Settings = {{"SERVER", "PORT", std::to_string(port)},
                                   {"SERVER", "LOCAL_HOST_ONLY", "Yes"},
                                   {"SERVER", "DATABASE", database.FilePath().string()}},
                      .ShareMachineKey = true,
                      .Throw = Raise}),
      FJournal(options.Journal),
      FGlobalPassword(options.GlobalPassword),
      FPort(port)
{
    if (options.IndexProfile)
        CopyShippedFile("IndexScript.INI");
    // The companions are built in the body because Home() and MachineKey() come from the base
    // class, which by now has created the folder and written the store they share.
    if (options.ReportServer)
        FReportServer = std::make_unique<TReportServerDaemon>(
            database, TReportServerDaemon::TOptions{.Home = Home(), .MachineKey = MachineKey()});
    if (options.EmailDispatcher)
        FEmailDispatcher = std::make_unique<TEmailDispatcherDaemon>(
            TEmailDispatcherDaemon::TOptions{.Home = Home(),
                                             .MachineKey = MachineKey(),
                                             .Settings = options.EmailDispatcherSettings,
                                             .SmtpUser = options.SmtpUser,
                                             .SmtpPassword = options.SmtpPassword,
                                             .ShippedSettings = options.ShippedSettings});
    // Each service is a copy, since its folder, key and ShippedSettings are replaced. With Home
    // set, TServiceDaemon adds no credentials or database setting of its own, so the service
    // relies on what the folder already holds.
    for (TServiceDaemon::TOptions service : options.Services) {
        service.Home = Home();
        service.MachineKey = MachineKey();
        service.ShippedSettings = options.ShippedSettings;
        FServices.push_back(std::make_unique<TServiceDaemon>(database, std::move(service)));
    }
}

// Defined here, where the companion classes are complete; the header merely declares them, and
// unique_ptr needs the full type to delete. Members go in reverse order of declaration, so the
// services are destroyed first and the report server last, all before the base class.
TServerDaemon::~TServerDaemon() = default;

// An empty global password leaves its slot unwritten instead of storing an empty value.
std::vector<TServiceDaemon::TCredential> TServerDaemon::ServerCredentials(const TScratchDatabase &database,
                                                                         const std::string &globalPassword)
{
    std::vector<TCredential> credentials = DatabaseCredentials(database);
    if (!globalPassword.empty())
        credentials.push_back({VeltoSecuritySlot::GlobalAccountPassword, globalPassword});
    return credentials;
}

// Changes the number and the settings file together. Start calls it just before a spawn, so the
// new child begins with the new port.
void TServerDaemon::MovePort()
{
    FPort = FreeLoopbackPort();
    TIniFile(SettingsFile().string()).WriteInteger("SERVER", "PORT", FPort);
}

void TServerDaemon::Spawn()
{
    std::vector<std::string> environment;
    if (FJournal != TOptions::TJournal::None) {
        // The stream systemd names is "<device>:<inode>" of the program's standard error.
        struct stat info {};
        ::stat(Process().ErrorFile().c_str(), &info);
        // For device 2049 and inode 77, StandardError gives "2049:77", which matches the program's
        // own stream, and Other gives "2049:78", which does not.
        environment.push_back("JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" +
                              std::to_string(info.st_ino + (FJournal == TOptions::TJournal::Other ? 1 : 0)));
    }
    environment.insert(environment.end(), Options().Environment.begin(), Options().Environment.end());
    Process().Spawn(Options().Arguments, environment);
}

void TServerDaemon::Start(std::optional<std::chrono::seconds> given)
{
    const std::chrono::seconds timeout = given.value_or(Options().Program.StartTime);
    // Since the last stop another program may have taken the port.
    if (!ListeningSockets(FPort).empty())
        MovePort();
    Spawn();
    // One deadline covers the first spawn and all retries on other ports. The companions started
    // afterwards each get the full timeout anew.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Another process may take the free port between its choice and the
    // program's listen; then the program ends saying so, and starts again
    // on another port.
    int portTakenRetries = 3;
    // Checking the child's own descriptors, not just the port, keeps a foreign listener from
    // ending the wait.
    while (!HoldsSocket(Pid(), ListeningSockets(FPort))) {
        // A child that has ended is tried again just for the port conflict, at most three times,
        // so there are up to four spawns. The expected text names the current FPort, so a message
        // about an earlier port does not match. Any other early end fails at once.
        if (const std::optional<int> code = Process().Reap()) {
            const std::string taken = "Cannot listen on port " + std::to_string(FPort) + ": Address already in use";
            if (portTakenRetries-- > 0 && Errors().find(taken) != std::string::npos) {
                MovePort();
                Spawn();
                continue;
            }
            Process().Fail("The monitoring server ended with exit code " + std::to_string(*code) +
                           " before it listened");
        }
        if (std::chrono::steady_clock::now() >= deadline)
            Process().Fail("The monitoring server does not listen on port " + std::to_string(FPort) + " after " +
                           std::to_string(timeout.count()) + " s");
        std::this_thread::sleep_for(20ms);
    }
    // Companions that kept running while the server alone was down are left as they are. The
    // others are started with the server's timeout, not with a default of their own.
    if (FReportServer && !FReportServer->Running())
        FReportServer->Start(timeout);
    if (FEmailDispatcher && !FEmailDispatcher->Running())
        FEmailDispatcher->Start(timeout);
    for (const std::unique_ptr<TServiceDaemon> &service : FServices)
        if (!service->Running())
            service->Start(timeout);
}

// The given signal goes to the monitoring server alone; companions get SIGTERM, and their exit
// codes are not returned. The timeout applies to each program separately, so a whole stop can take
// several times as long.
int TServerDaemon::Stop(int signal, std::optional<std::chrono::seconds> given)
{
    const std::chrono::seconds timeout = given.value_or(Options().Program.StopTime);
    for (auto service = FServices.rbegin(); service != FServices.rend(); ++service)
        if ((*service)->Running())
            (*service)->Stop(SIGTERM, timeout);
    if (FEmailDispatcher && FEmailDispatcher->Running())
        FEmailDispatcher->Stop(SIGTERM, timeout);
    // The qualified name is needed: a plain Stop would call this override again without end.
    const int code = TServiceDaemon::Stop(signal, timeout);
    if (FReportServer && FReportServer->Running())
        FReportServer->Stop(SIGTERM, timeout);
    return code;
}
