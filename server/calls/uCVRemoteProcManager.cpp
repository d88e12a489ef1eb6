/*
 * Runs the call server: a listener thread accepts sockets, and a pool thread takes each one
 * through handshake and login into a loop of calls or of queued notifications, then off the list.
 * FConnectionsLock guards the list and the Manager of its entries, FLoginLock the one login
 * engine, FCredentialsLock the handshake accounts, and FHookLock keeps the connect and disconnect
 * hooks apart. FHookLock is taken before FConnectionsLock. Handler classes must be added before
 * the server is switched on, and switching off waits until the list is empty.
 */
#include "server/calls/uCVRemoteProcManager.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvCoalescingTransport.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uSrpVerifierSet.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"

#include <openssl/crypto.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

namespace server {

namespace {

// Login compares the client's first text with these two exactly; the domain form adds a second
// exchange after the password check.
constexpr std::string_view PlainLogin = "#VERIFY";
constexpr std::string_view DomainLogin = "#VERIFY:DOMAIN";
// How often the listener looks whether it is to stop.
constexpr int ListenerPollMs = 100;
// How long a password change waits for the handshake accounts to reload.
constexpr std::chrono::milliseconds PasswordRebuildWait{5000};
// Logged-in connections beyond the cap kept for administrators, so that one
// can still log in while users hold every other.
constexpr std::size_t AdministratorSlots = 1;
constexpr std::string_view CapRefusal = "The server has the most connections allowed at once";

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

std::string PeerOf(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing of a refusal
// does not tell how much of a response matched. The sizes are compared first because it reads the
// same number of bytes from both.
bool SameBytes(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// One accepted connection, from accept to end. The manager is set, under the
// connection list's lock, once the connection has logged in.
struct TCVRemoteProcManager::TConnection {
    // Constant after construction.
    std::unique_ptr<TCvTransport> Owned;
    // Points at Owned for an accepted socket. For ServeConnection Owned is null and this is the
    // caller's transport, which must live until that call returns.
    TCvTransport *Transport = nullptr;
    std::string Peer;
    // Guarded by FConnectionsLock.
    std::unique_ptr<TCVTCPConnectionManager> Manager;
    // Set when the call server is switched off.
    std::atomic<bool> Ending{false};
};

struct TCVRemoteProcManager::TLogin {
    // Sent back to the client as the sign of success, once Attach has found it a place.
    std::string Verify;
    bool Notification = false;
    TCvConnectionUser User;
};

// Copies the settings, so later changes to the parameters do not reach a manager built from these
// options.
TCallServerOptions CallServerOptions(const TServerParameters &parameters)
{
    const auto &server = parameters.Server;
    TCallServerOptions options;
    options.Port = server.Port;
    options.LocalHostOnly = server.LocalHostOnly;
    options.DomainEnabled = server.DomainEnabled;
    options.DomainName = server.DomainName;
    options.DomainSecurityGroup = server.DomainSecurityGroup;
    options.LowestTlsVersion = server.CallTLSMinVersion;
    options.WatchdogAccountName = UpperCase(server.WatchdogAccountName);
    options.WatchdogPassword = server.WatchdogPassword;
    options.MaxConnections = server.CallMaxConnections;
    // The cast comes before the multiplication, so the product is computed as size_t: 2048 MB
    // gives 2,147,483,648, one more than a 32-bit int can hold.
    options.MaxPacket = static_cast<std::size_t>(server.CallMaxPacketMB) * 1024 * 1024;
    return options;
}

TCVRemoteProcManager::TCVRemoteProcManager(const TServerServices &services, TCallServerOptions options,
                                           TGlobalDataCache &cache)
    : FServices(services), FOptions(std::move(options)), FCache(cache), FLoginEngine(cache, services)
{
}

TCVRemoteProcManager::~TCVRemoteProcManager()
{
    // Returns at once when the server is off already; otherwise it waits for the connections to
    // leave the list, since they use the members about to be destroyed.
    SetActive(false);
}

// The values are read when SetActive binds the socket, so a change made while the server is active
// waits for the next switching on.
void TCVRemoteProcManager::SetPort(int port, bool localOnly)
{
    FOptions.Port = port;
    FOptions.LocalHostOnly = localOnly;
}

void TCVRemoteProcManager::SetDomain(bool enabled, std::string domainName, std::string securityGroup)
{
    FOptions.DomainEnabled = enabled;
    FOptions.DomainName = std::move(domainName);
    FOptions.DomainSecurityGroup = std::move(securityGroup);
}

void TCVRemoteProcManager::AddHandlerClass(TCvHandlerClass handlerClass)
{
    // All names are checked before the class is added, so a throw leaves the registry as it was.
    // Dispatch relies on this check when it dereferences the descriptor of a registered name.
    for (const std::string &name : TCvHandlerClasses::SplitMessages(handlerClass.Messages))
        if (!FindCallDescriptor(name))
            throw ERemoteProcManager(name + " of " + handlerClass.ClassName + " is not in the call table");
    FHandlerClasses.Add(std::move(handlerClass));
}

void TCVRemoteProcManager::CheckEveryCallAnswered() const
{
    // Gathers all misfits for one exception instead of stopping at the first. A call that classes
    // A and B both list adds a line ending in "is answered by A, B"; a class that lists a name
    // twice still counts once.
    std::string misfits;
    for (const TCvCallDescriptor &call : CvCallDescriptors()) {
        const std::vector<std::string> classes = FHandlerClasses.ClassesListing(call.Name);
        if (classes.size() == 1)
            continue;
        misfits += "\n" + std::string(call.Name) + " is answered by ";
        if (classes.empty())
            misfits += "no handler class";
        for (std::size_t i = 0; i < classes.size(); ++i)
            misfits += (i == 0 ? "" : ", ") + classes[i];
    }
    if (!misfits.empty())
        throw ERemoteProcManager("The handler classes must answer each call of the call table once:" + misfits);
}

// ---- switching on and off ----

void TCVRemoteProcManager::SetActive(bool active)
{
    if (active == FActive)
        return;
    if (!active) {
        // The listener stops first: a connection accepted after the loop below would be neither
        // marked nor closed, and the wait for an empty list could last as long as its client
        // stayed.
        FListenerThread->Stop();
        FListenerThread.reset();
        ::close(FListener);
        FListener = -1;
        {
            std::lock_guard guard(FConnectionsLock);
            for (const auto &connection : FConnections) {
                // Set before Close, so that a thread whose read fails because of the closing finds
                // the mark and does not log an error. Wake does the same service for a
                // notification thread, which waits on its queue and not on the transport.
                connection->Ending = true;
                connection->Transport->Close();
                if (connection->Manager && connection->Manager->MessageQueue())
                    connection->Manager->MessageQueue()->Wake();
            }
        }
        FPool->Stop();
        FPool.reset();
        {
            std::unique_lock guard(FConnectionsLock);
            // Connections served through ServeConnection run on their caller's thread and not in
            // the pool, so the list is what tells that they too have ended. The accounts, rights
            // and TLS context go after this wait because connections use them.
            FConnectionsChanged.wait(guard, [this] { return FConnections.empty(); });
        }
        {
            std::lock_guard guard(FCredentialsLock);
            FCredentials.reset();
        }
        // The policy holds a plain pointer to the rights, so it is cleared before they are
        // destroyed.
        FPolicy.SetLevelRights(nullptr);
        FLevelRights.reset();
        FTlsContext.reset();
        FBoundPort = 0;
        FActive = false;
        KroLog("[Security]: Listener stopped", kltDebug);
        return;
    }

    TTlsSrpOptions tls;
    tls.LowestVersion = FOptions.LowestTlsVersion;
    tls.HandshakeTimeout = FOptions.HandshakeTimeout;
    // Built in locals, as is the socket below: if one of them cannot be made or the port cannot be
    // had, the exception leaves the members as they were and the server off.
    auto context = std::make_unique<TTlsSrpServerContext>(tls);
    auto credentials = std::make_shared<TSrpVerifierStore>([this] { return LoadAccounts(); }, WatchdogAccount());
    auto rights = std::make_unique<TCvLevelRights>([this] { return LoadRights(); });

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw ERemoteProcManager("Cannot open the call server's socket: " + ErrnoText(errno));
    // Lets the port be bound again while old connections of an earlier run still linger in the
    // TIME_WAIT state.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(FOptions.Port));
    address.sin_addr.s_addr = htonl(FOptions.LocalHostOnly ? INADDR_LOOPBACK : INADDR_ANY);
    socklen_t length = sizeof address;
    // getsockname writes the address actually bound back into `address`. With port 0 the system
    // picks a free port, and FBoundPort then holds that number and not 0.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(listener);
        throw ERemoteProcManager("Cannot listen on port " + std::to_string(FOptions.Port) + ": " + ErrnoText(error));
    }
    FTlsContext = std::move(context);
    {
        std::lock_guard guard(FCredentialsLock);
        FCredentials = std::move(credentials);
    }
    FLevelRights = std::move(rights);
    FPolicy.SetLevelRights(FLevelRights.get());
    FListener = listener;
    FBoundPort = ntohs(address.sin_port);
    FPool = std::make_unique<TCvConnectionThreadPool>("CallConnection");
    // Started last, because Accept uses the TLS context, the accounts and the pool as soon as a
    // client connects.
    FListenerThread = std::make_unique<TKroThread>("CallListener", [this](TKroThread &thread) { Listen(thread); });
    FListenerThread->Start();
    FActive = true;
    KroLog("[Security]: Listening on " + std::string(FOptions.LocalHostOnly ? "127.0.0.1" : "0.0.0.0") + ":" +
               std::to_string(FBoundPort),
           kltDebug);
}

void TCVRemoteProcManager::Listen(TKroThread &thread)
{
    while (!thread.StopRequested()) {
        pollfd ready{FListener, POLLIN, 0};
        // The limit on the wait lets the loop see a stop request within about 100 ms even when
        // nobody connects. An interrupted poll is simply repeated.
        const int count = ::poll(&ready, 1, ListenerPollMs);
        if (count > 0)
            Accept(FListener);
        else if (count < 0 && errno != EINTR)
            KroLog("Call server listener: " + ErrnoText(errno), kltError);
    }
}

void TCVRemoteProcManager::Accept(int listener)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // SOCK_CLOEXEC keeps the socket from being inherited by programs the process starts. A failed
    // accept gives up this attempt alone; Listen goes on polling.
    const int socket = ::accept4(listener, reinterpret_cast<sockaddr *>(&address), &length, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    const std::string peer = PeerOf(address);
    // Only logins count against the connection cap; what an address may
    // hold before it has logged in is its own small share, so that peers
    // that connect and send nothing cost the others nothing.
    std::size_t pending = 0;
    {
        std::lock_guard guard(FConnectionsLock);
        // A connection has no Manager from here until Attach, so this counts handshakes and logins
        // in progress and leaves out the logged-in connections of the same address.
        pending = static_cast<std::size_t>(std::ranges::count_if(
            FConnections, [&](const auto &other) { return !other->Manager && other->Peer == peer; }));
    }
    // The max keeps a negative setting from becoming a huge size_t; it acts as 0, which refuses
    // every connection. With a limit of 4, the fifth connection is closed while four are pending.
    if (pending >= static_cast<std::size_t>(std::max(FOptions.MaxHandshakesPerAddress, 0))) {
        ::close(socket);
        KroLog("Connection from " + peer + " refused: " + std::to_string(pending) +
                   " connections of that address are logging in already, the most allowed at once",
               kltNormal);
        return;
    }
    KroLog("[Security]: Connected " + peer, kltDebug);
    std::unique_ptr<TTlsSrpServerTransport> tls;
    try {
        tls = std::make_unique<TTlsSrpServerTransport>(socket, *FTlsContext, *FCredentials);
    } catch (const std::exception &e) {
        KroLog("[Security]: TLS for " + peer + " failed: " + e.what(), kltError);
        return;
    }
    // Taken before ownership moves into the connection. The task below captures the shared
    // connection, which keeps this pointer valid until RunConnection returns.
    TTlsSrpServerTransport *session = tls.get();
    const std::shared_ptr<TConnection> connection = AddConnection(std::move(tls), *session, peer);
    // A task the pool does not take will never run, so the entry is removed here; left in the
    // list, it would keep SetActive waiting for ever.
    if (!FPool->Submit([this, connection, session] { RunConnection(connection, session); }))
        RemoveConnection(connection, false);
}

// ---- one connection ----

std::shared_ptr<TCVRemoteProcManager::TConnection> TCVRemoteProcManager::AddConnection(
    std::unique_ptr<TCvTransport> owned, TCvTransport &transport, std::string peer)
{
    auto connection = std::make_shared<TConnection>();
    connection->Owned = std::move(owned);
    connection->Transport = &transport;
    connection->Peer = std::move(peer);
    // Locked once the fields are filled in, so other threads find a complete connection in the
    // list.
    std::lock_guard guard(FConnectionsLock);
    FConnections.push_back(connection);
    FConnectionsChanged.notify_all();
    return connection;
}

void TCVRemoteProcManager::RemoveConnection(const std::shared_ptr<TConnection> &connection, bool loggedIn)
{
    std::unique_ptr<TCVTCPConnectionManager> manager;
    {
        // Held over both the removal and the hook, so that RunConnectHook of a new connection
        // waits until the last-disconnect hook is done.
        std::lock_guard hooks(FHookLock);
        bool last;
        {
            std::lock_guard guard(FConnectionsLock);
            // Moved out under the lock but destroyed after it, so that TransmitRemoteEvent and
            // SetActive cannot be using the manager while it goes, and the list is not blocked
            // meanwhile.
            manager = std::move(connection->Manager);
            FConnections.remove(connection);
            last = FConnections.empty();
        }
        // The list also holds connections that are still logging in, so the hook waits for those
        // to go as well, and a connection that never logged in does not set it off.
        // FConnectionsLock is free by now, so the hook may ask for ConnectionCount.
        if (loggedIn && last && FOnAfterLastClientDisconnect)
            FOnAfterLastClientDisconnect(*this);
    }
    // The engine goes on this thread, inside its item access.
    manager.reset();
    std::lock_guard guard(FConnectionsLock);
    FConnectionsChanged.notify_all();
}

std::size_t TCVRemoteProcManager::ConnectionCount() const
{
    std::lock_guard guard(FConnectionsLock);
    return FConnections.size();
}

bool TCVRemoteProcManager::WaitForConnectionCount(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock guard(FConnectionsLock);
    // Waits for exactly this count, not for at least this many. A count that matches already
    // returns true at once; when the limit runs out the result is false.
    return FConnectionsChanged.wait_for(guard, limit, [&] { return FConnections.size() == count; });
}

// The task of a pool thread, and the last place for a connection's exceptions: whatever happens,
// the connection has to leave the list, or switching off would not end.
void TCVRemoteProcManager::RunConnection(const std::shared_ptr<TConnection> &connection, TTlsSrpServerTransport *tls)
{
    const std::string &peer = connection->Peer;
    try {
        // The handshake needs no database: a peer that never completes it
        // holds no attachment.
        try {
            tls->Handshake();
        } catch (const std::exception &e) {
            KroLog("[Security]: Handshake with " + peer + " failed: " + e.what(), kltDebug);
            tls->Close();
            RemoveConnection(connection, false);
            return;
        }
        KroLog("[Security]: Handshake with " + peer + " done for " + tls->ClientUserName(), kltDebug);
        // Held until Serve returns, so that the login, the calls and the destruction of the engine
        // in RemoveConnection all fall inside it.
        TKroItemAccessLock access(true);
        Serve(connection, tls->ClientUserName());
    } catch (const std::exception &e) {
        // The item access could not be had, or not given back.
        KroLog("Connection from " + peer + " failed: " + e.what(), kltError);
        tls->Close();
        std::lock_guard guard(FConnectionsLock);
        // Serve takes the connection off the list itself, so it may be gone already. It is still
        // there when the item access could not be had and Serve never ran.
        if (std::find(FConnections.begin(), FConnections.end(), connection) != FConnections.end()) {
            FConnections.remove(connection);
            FConnectionsChanged.notify_all();
        }
    }
    KroLog("[Security]: Disconnected " + peer, kltDebug);
}

// Serves a transport on the caller's thread, without TLS handshake or pool, and returns when the
// connection has ended. `srpUser` takes the place of the name a handshake would have proved, and
// the login must match it.
void TCVRemoteProcManager::ServeConnection(TCvTransport &transport, const std::string &srpUser)
{
    TKroItemAccessLock access(true);
    Serve(AddConnection(nullptr, transport, transport.PeerAddress()), srpUser);
}

void TCVRemoteProcManager::RunConnectHook()
{
    std::lock_guard hooks(FHookLock);
    const THook *hook = nullptr;
    {
        std::lock_guard guard(FConnectionsLock);
        // The connection is in the list before Serve runs, so a count of 1 means it is alone.
        // Without a first-connect hook the other hook is not run either. The choice is made under
        // the list's lock and the hook runs after it, so that it may use the list.
        if (FOnBeforeFirstClientConnect)
            hook = FConnections.size() == 1 ? &FOnBeforeFirstClientConnect : &FOnOtherClientConnect;
    }
    if (hook && *hook)
        (*hook)(*this);
}

// Carries a connection from the connect hook to its removal. Exceptions from login and serving are
// caught here, so that the flush, the close and RemoveConnection follow however it ended.
void TCVRemoteProcManager::Serve(const std::shared_ptr<TConnection> &connection, const std::string &srpUser)
{
    TCvCoalescingTransport transport(*connection->Transport);
    bool loggedIn = false;
    try {
        RunConnectHook();
        transport.SetReadTimeout(FOptions.LoginTimeout);
        transport.SetWriteTimeout(FOptions.WriteTimeout);
        if (const std::optional<TLogin> login = Login(transport, srpUser)) {
            // Comes before the reply of success, so the client gets its Verify text back only when
            // it holds a place. At the cap it gets the refusal instead.
            if (!Attach(*connection, *login, transport)) {
                PutData(transport, CapRefusal);
                throw ERemoteProcManager("VeltoClient Authentication Failed");
            }
            loggedIn = true;
            // LoginTimeout applies up to here; it is meant for the login's reads, not for the
            // pause between two calls.
            transport.SetReadTimeout(std::chrono::milliseconds(0));
            PutDataP(transport, login->Verify);
            transport.Flush();
            // Read without the lock, because this thread alone sets Manager, in Attach, and takes
            // it away, in RemoveConnection.
            TCVTCPConnectionManager &manager = *connection->Manager;
            if (manager.IsNotificationConnection()) {
                while (!connection->Ending)
                    ServeNotifications(manager, transport);
            } else {
                ServeCalls(manager);
            }
        }
    } catch (const std::exception &e) {
        // ServeCalls returns only after an invalid call name, so a client that goes away ends up
        // here as a failed read. Errors that follow from switching off are not logged.
        if (loggedIn && !connection->Ending)
            KroLog("TCPServerExecute error:" + std::string(e.what()) + " " + CvExceptionClassName(e), kltError);
        else if (!loggedIn)
            KroLog("[Security]: Login from " + transport.PeerAddress() + " failed: " + e.what(), kltDebug);
    }
    try {
        // A refusal or a last error reply.
        transport.Flush();
    } catch (const std::exception &) {
    }
    // RemoveConnection comes after the close, because once the list is empty SetActive may go on
    // to release what connections share.
    transport.Close();
    RemoveConnection(connection, loggedIn);
}

// ---- login ----

std::optional<TCVRemoteProcManager::TLogin> TCVRemoteProcManager::Login(TCvTransport &transport,
                                                                       const std::string &srpUser)
{
    // The client speaks first: the verify text, then "1" if it wants notifications, then the
    // exchange in Authenticate and, for a domain login, the domain questions. The method returns a
    // complete login or throws; apart from an unknown verify text, a refusal is written before the
    // throw and Serve flushes it.
    TLogin login;
    login.Verify = GetDataP(transport, CvMaxLoginText);
    const bool domain = login.Verify == DomainLogin;
    if (!domain && login.Verify != PlainLogin) {
        KroLog("Unverified connection " + transport.PeerAddress() + ".", kltNormal);
        throw ERemoteProcManager("Unverified Connection recieved");
    }
    login.Notification = GetDataP(transport, CvMaxLoginText) == "1";

    std::string refusal;
    // The refusal has a text only for an unknown user name. For a wrong password it is empty, but
    // it is sent all the same, so the client gets an answer.
    std::optional<TCvConnectionUser> user = Authenticate(transport, srpUser, refusal);
    if (!user) {
        if (domain)
            PutDataP(transport, refusal);
        else
            PutData(transport, refusal);
        throw ERemoteProcManager("VeltoClient Authentication Failed");
    }
    if (!domain) {
        // A plain login has no part in which the client reports its domain check, so with the
        // domain enabled it is refused even when the password was right.
        if (FOptions.DomainEnabled) {
            PutData(transport, "Domain Logon Required");
            throw ERemoteProcManager("VeltoClient Authentication Failed");
        }
    } else {
        // All three values are sent and the client's answer is read even when the domain is
        // disabled, which keeps both ends in step. The answer decides only when the domain is
        // enabled, and the read must stay on the left of the && to happen in either case.
        PutDataP(transport, FOptions.DomainEnabled ? "1" : "0");
        PutDataP(transport, FOptions.DomainName);
        PutDataP(transport, FOptions.DomainSecurityGroup);
        // The server trusts the client's own check.
        if (GetDataP(transport, CvMaxLoginText) != "1" && FOptions.DomainEnabled) {
            PutData(transport, "The account is not part of the domain security group");
            throw ERemoteProcManager("VeltoClient Domain Authentication Failed");
        }
    }
    login.User = std::move(*user);
    return login;
}

std::optional<TCvConnectionUser> TCVRemoteProcManager::Authenticate(TCvTransport &transport,
                                                                    const std::string &srpUser, std::string &refusal)
{
    // New for each login, so a response recorded from one login does not fit the next. The client
    // returns a value that depends on this challenge and on its password hash; the password itself
    // is not sent. Both texts are read before FLoginLock is taken, so a slow client does not hold
    // up other logins.
    const std::string challenge = GetRandomData();
    PutDataP(transport, challenge);
    const std::string name = GetDataP(transport, CvMaxLoginText);
    const std::string response = GetDataP(transport, CvMaxLoginText);

    // The users as stored now: other programs add and change them too.
    std::lock_guard guard(FLoginLock);
    TVeltoServerOODB &oodb = FLoginEngine.OODB();
    TOODBTransaction transaction(oodb);
    TCvUsers users;
    oodb.GetUsers(users);
    const TCvUser *found = nullptr;
    for (const TCvUser *user : users.Records())
        if (SameText(user->GetUserName(), name)) {
            found = user;
            break;
        }
    // The handshake proved the password of one account: the login is that
    // account's or none.
    if (!SameText(name, srpUser)) {
        // This check stands before both ways of logging in, so it binds the watchdog account as
        // well as stored users.
        refusal.clear();
        return std::nullopt;
    }
    if (!found) {
        const std::string upperName = UpperCase(name);
        // Reached only when no stored user has the name, so a stored user goes first. An empty
        // password switches the account off. The hash is made from the upper-case name, as in
        // WatchdogAccount; the two must agree, or the handshake would succeed and this check fail.
        if (upperName == UpperCase(FOptions.WatchdogAccountName) && !FOptions.WatchdogPassword.empty() &&
            SameBytes(response,
                      GetRandomChallenge(GetPasswordHash(upperName, FOptions.WatchdogPassword), challenge))) {
            KroLog("Guardian Connected", kltVerbose);
            return TCvConnectionUser{-1, upperName, 0, "", 0, true};
        }
        refusal = "Username does not exist.";
        return std::nullopt;
    }
    const int passwordId = found->GetUserPasswordID();
    if (!oodb.KeyExists(&TUserPassword::StaticClass(), passwordId))
        throw EVeltoServerEngine("User password not found, ID " + std::to_string(passwordId));
    const std::string stored = oodb.GetPassword(passwordId)->GetPassword();
    // A stored text that is not a password hash refuses the login before any response is compared.
    if (!TSrpVerifierSet::IsPasswordHash(stored) || !SameBytes(response, GetRandomChallenge(stored, challenge))) {
        refusal.clear();
        return std::nullopt;
    }
    TCvConnectionUser user{found->GetUserID(), found->GetUserName(), found->GetAccessLevel(), "", passwordId, false};
    // A level that is not stored does not stop the login: the name stays empty and the ID is kept.
    if (oodb.KeyExists(&TAccessLevel::StaticClass(), user.AccessLevelID)) {
        auto level = TAccessLevel::Create();
        level->EndUpdate();
        oodb.GetAccessLevel(user.AccessLevelID, *level);
        user.AccessLevelName = level->GetName();
    }
    return user;
}

bool TCVRemoteProcManager::Attach(TConnection &connection, const TLogin &login, TCvTransport &transport)
{
    // Set up completely before it is put into the connection, because from then on other threads
    // can reach it through the list.
    std::unique_ptr<TCVTCPConnectionManager> manager = CreateConnectionManager(transport);
    // A user that other programs stored or moved since the last load.
    if (FLevelRights)
        FLevelRights->LoggedIn(login.User);
    manager->SetUser(login.User);
    // The caller's reply waits for the new set, so that the password it has
    // just set works for the next handshake.
    manager->SetOnPasswordsChanged([this] {
        RebuildCredentials();
        if (!WaitCredentialsIdle(PasswordRebuildWait))
            KroLog("The handshake accounts were not reloaded within " + std::to_string(PasswordRebuildWait.count()) +
                       " ms of a password change",
                   kltError);
    });
    manager->SetIsNotificationConnection(login.Notification, FOptions.NotificationQueueCapacity);
    const std::size_t cap = static_cast<std::size_t>(std::max(FOptions.MaxConnections, 0));
    // With a cap of 10 and 10 logged in, another user is refused while an administrator becomes
    // the eleventh; the next administrator is refused too. A negative cap counts as 0, which
    // leaves room for one administrator alone.
    const std::size_t allowed = FPolicy.IsAdministrator(login.User) ? cap + AdministratorSlots : cap;
    std::size_t loggedIn = 0;
    {
        std::lock_guard guard(FConnectionsLock);
        // Counting and taking the place happen under one lock, so two logins at the same moment
        // cannot both take the last place.
        loggedIn = static_cast<std::size_t>(std::ranges::count_if(
            FConnections, [](const auto &other) { return other->Manager != nullptr; }));
        if (loggedIn < allowed) {
            transport.SetNoDelay();
            // From here the connection counts as logged in: Accept no longer counts it as pending,
            // and TransmitRemoteEvent can reach it.
            connection.Manager = std::move(manager);
            return true;
        }
    }
    KroLog("Login of " + login.User.UserName + " from " + connection.Peer + " refused: " + std::to_string(loggedIn) +
               " connections already, the most allowed at once",
           kltNormal);
    // The engine goes on this thread, inside its item access.
    manager.reset();
    return false;
}

std::unique_ptr<TCVTCPConnectionManager> TCVRemoteProcManager::CreateConnectionManager(TCvTransport &connection)
{
    // A manager of this base class does not pass the cast in TCvVeltoServerRPCHandler::GetEngine,
    // so handlers that need the engine raise an exception on it.
    return std::make_unique<TCVTCPConnectionManager>(connection, FOptions.MaxPacket);
}

// ---- accounts of the handshakes ----

std::vector<TSrpAccount> TCVRemoteProcManager::LoadAccounts()
{
    // Taken before FLoginLock, the same order as on a connection's thread, which holds its item
    // access when Authenticate takes that lock. The reverse order could leave two threads waiting
    // for each other.
    TKroItemAccessLock access;
    std::lock_guard guard(FLoginLock);
    TVeltoServerOODB &oodb = FLoginEngine.OODB();
    TOODBTransaction transaction(oodb);
    TCvUsers users;
    oodb.GetUsers(users);
    TUserPasswords passwords;
    oodb.GetPasswords(passwords);
    std::map<int, std::string> hashes;
    // Hashes are gathered by password ID and then matched to users. A user whose password ID has
    // no record is left out, so a handshake finds no account for that name.
    for (const TUserPassword *password : passwords.Records())
        hashes[password->GetUserPasswordID()] = password->GetPassword();
    std::vector<TSrpAccount> accounts;
    for (const TCvUser *user : users.Records())
        if (const auto hash = hashes.find(user->GetUserPasswordID()); hash != hashes.end())
            accounts.push_back({user->GetUserName(), hash->second});
    return accounts;
}

TCvLevelRightsSet TCVRemoteProcManager::LoadRights()
{
    // The login engine is shared with Authenticate and LoadAccounts, hence the same lock.
    std::lock_guard guard(FLoginLock);
    return LoadLevelRights(FLoginEngine);
}

std::optional<TSrpAccount> TCVRemoteProcManager::WatchdogAccount() const
{
    if (FOptions.WatchdogPassword.empty())
        return std::nullopt;
    const std::string name = UpperCase(FOptions.WatchdogAccountName);
    return TSrpAccount{name, GetPasswordHash(name, FOptions.WatchdogPassword)};
}

std::shared_ptr<TSrpVerifierStore> TCVRemoteProcManager::Credentials() const
{
    // Returns a shared pointer, so the store outlives a SetActive(false) on another thread for as
    // long as the caller uses it, and the lock is not held during a rebuild or a wait.
    std::lock_guard guard(FCredentialsLock);
    return FCredentials;
}

void TCVRemoteProcManager::RebuildCredentials()
{
    if (const auto credentials = Credentials())
        credentials->Rebuild();
}

bool TCVRemoteProcManager::WaitCredentialsIdle(std::chrono::milliseconds limit)
{
    const auto credentials = Credentials();
    // With the server off there is no store and nothing to wait for, which counts as idle. False
    // means the limit ran out.
    return !credentials || credentials->WaitIdle(limit);
}

// ---- forwarding ----

void TCVRemoteProcManager::TransmitRemoteEvent(const std::string &name, const std::string &data)
{
    // Held for the whole walk: RemoveConnection takes a manager out under this lock, so none can
    // be destroyed during Send. The index is just the position in the list at this moment and may
    // differ for the same connection next time.
    std::lock_guard guard(FConnectionsLock);
    std::size_t index = 0;
    for (const auto &connection : FConnections) {
        if (connection->Manager && connection->Manager->IsNotificationConnection()) {
            KroLog("Queueing message " + name + " to connection " + std::to_string(index), kltDebug);
            connection->Manager->Send(name, data);
        }
        ++index;
    }
}

// ---- serving ----

void TCVRemoteProcManager::ServeCalls(TCVTCPConnectionManager &manager)
{
    TCvTransport &transport = manager.Connection();
    // Calls on a connection run strictly one after another. The loop ends when Dispatch gives up
    // the connection or when an exception, such as a failed read, passes through to Serve.
    for (;;) {
        const std::string name = GetDataP(transport, CvMaxLoginText);
        // Started after the name has arrived, so the time logged leaves out the client's pause
        // between calls.
        const auto start = std::chrono::steady_clock::now();
        const bool goOn = Dispatch(manager, name);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        KroLog("RPC: " + name + " " + std::to_string(elapsed.count()) + "ms", kltDebug);
        if (!goOn)
            return;
    }
}

bool TCVRemoteProcManager::Dispatch(TCVTCPConnectionManager &manager, const std::string &name)
{
    TIndyCompression &packets = manager.IndyCompression();
    const std::optional<TCvHandlerClasses::TFound> found = FindHandlerClass(name);
    // A name in another letter case than registered has no operation: the
    // client would wait for ever, and might send a request packet that would
    // be read as the next call name.
    if (!found || found->RegisteredName != name) {
        KroLog("Invalid procedure Name:" + name, kltError);
        SendErrorReply(packets, "Velto Invalid Procedure error: " + name);
        return false;
    }
    // The name equals a registered one here, and AddHandlerClass takes only names the call table
    // has, so there is a descriptor.
    const TCvCallDescriptor &call = *FindCallDescriptor(name);
    manager.BeginCall();
    // Keeps the stream in step: the request the client sent is read even
    // when nobody wants it, and only a call that answers gets an error reply.
    const auto answer = [&](const std::string &text) {
        if (call.HasRequest && !manager.RequestReceived())
            manager.Reader();
        if (call.HasReply)
            SendErrorReply(packets, text);
    };
    try {
        // Stays null unless the policy says it needs the request to decide this call.
        const TCvParamRIndyCompression *request = nullptr;
        if (call.HasRequest && FPolicy.NeedsRequest(name))
            request = &manager.ReadRequestAhead();
        if (const std::optional<std::string> refusal =
                FPolicy.Check(name, manager.User(), manager.ConnectionEngine(), request)) {
            KroLog("[" + name + "] refused for " + manager.User().UserName + ": " + *refusal, kltNormal);
            answer(*refusal);
            // A refused call does not end the connection: the request has been read and the client
            // may send its next call.
            return true;
        }
        const std::unique_ptr<TCVRemoteProcHandler> handler = found->Class->Create(FServices, name, manager);
        handler->Execute();
        // A handler may finish without reading its request, for instance when its table entry has
        // no operation. Left unread, the packet would be taken for the next call name.
        if (call.HasRequest && !manager.RequestReceived())
            manager.Reader();
    } catch (const ECvNetworkError &) {
        // With the network gone there is nobody to answer, so the error goes on to Serve, which
        // ends the connection.
        throw;
    } catch (const EVeltoServerEngine &e) {
        // Engine errors reach the client with their own text, others with "Velto error: " in
        // front. An exception raised while sending the answer is not caught here and ends the
        // connection.
        KroLog("[" + name + "] " + e.ClassName() + ":" + e.Message(), kltException);
        answer(e.Message());
    } catch (const std::exception &e) {
        KroLog("[" + name + "] " + CvExceptionClassName(e) + ":" + e.what(), kltError);
        answer(std::string("Velto error: ") + e.what());
    }
    return true;
}

void TCVRemoteProcManager::ServeNotifications(TCVTCPConnectionManager &manager, TCvCoalescingTransport &transport)
{
    TTCPMessageQueue &queue = *manager.MessageQueue();
    // Returns when messages arrive, when Wake is called or when the limit is up; an empty queue
    // then leads to the check of the client below.
    queue.WaitForMessages(FOptions.NotificationPeerCheck);
    if (queue.Count() == 0) {
        // Nothing comes from a notification client after its login: a read
        // that does not time out means it went away (or broke the rules).
        // While messages flow, a write tells.
        transport.SetReadTimeout(std::chrono::milliseconds(1));
        // A read that times out means the client is still there. A byte received is a protocol
        // error, and a failure of the connection passes through as its own exception; both end the
        // loop in Serve.
        try {
            char byte;
            transport.Read(&byte, 1);
            throw ECvProtocolError("Data from the client on a notification connection");
        } catch (const ECvReadTimeout &) {
        }
    }
    queue.ProcessMessagesOnConnection();
    // The next round may wait long for messages, so those just written must not stay in the buffer
    // until then.
    transport.Flush();
}

} // namespace server
