#pragma once

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uSrpVerifierStore.h"
#include "protocol/uTCPMessageQueue.h"
#include "protocol/uTlsSrpServerTransport.h"
#include "protocol/uTlsVersion.h"
#include "server/calls/uCVRemoteProcHandler.h"
#include "server/calls/uCvCallPolicy.h"
#include "server/calls/uCvConnectionThreadPool.h"
#include "server/calls/uCvLevelRights.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {
class TCvCoalescingTransport;
class TCvTransport;
} // namespace protocol

namespace server {

class TCVTCPConnectionManager;
class TGlobalDataCache;
struct TServerParameters;
class TServerServices;
struct TCvConnectionUser;

// A login that cannot go on, and misuse of the call server.
KRO_DECLARE_EXCEPTION(ERemoteProcManager, Exception);

// What the call server is given at its start (from the server's settings).
struct TCallServerOptions {
    int Port = 14000;
    bool LocalHostOnly = true;
    bool DomainEnabled = false;
    std::string DomainName;
    std::string DomainSecurityGroup;
    // The lowest TLS version a client may use.
    TTlsVersion LowestTlsVersion = TTlsVersion::Tls12;
    // From the first TLS byte to the last.
    std::chrono::milliseconds HandshakeTimeout{10000};
    // Each text of the login exchange must come within this time.
    std::chrono::milliseconds LoginTimeout{10000};
    // In upper case, as logins compare it.
    std::string WatchdogAccountName = "GUARDIAN";
    // Empty refuses the watchdog account.
    std::string WatchdogPassword;
    // Logged-in connections at once; a login beyond them is refused, but for
    // one more of an administrator.
    int MaxConnections = 32;
    // Connections of one peer address still in the handshake or the login at
    // once; one more is closed at accept.
    int MaxHandshakesPerAddress = 8;
    // A write to a logged-in client that can send nothing for this long ends
    // the connection.
    std::chrono::milliseconds WriteTimeout{30000};
    // The largest request packet a logged-in client may send.
    std::size_t MaxPacket = CvDefaultMaxPacket;
    // Messages a notification connection may have waiting; one more ends it.
    std::size_t NotificationQueueCapacity = TTCPMessageQueue::DefaultCapacity;
    // How often a notification connection that has nothing to send looks
    // whether its client is still there.
    std::chrono::milliseconds NotificationPeerCheck{1000};
};

// The call server's options from the server's settings.
TCallServerOptions CallServerOptions(const TServerParameters &parameters);

// The call server: it listens on one TCP port, runs the TLS-SRP handshake and
// the login exchange on every accepted connection, and then serves each
// connection on a thread of its own: a call connection's calls go to the
// registered handler classes, a notification connection gets the messages
// queued for it (TransmitRemoteEvent).
//
// Thread-safe once active: connections are served on the pool's threads and
// TransmitRemoteEvent may come from any thread. Configuration (ports, domain,
// hooks, handler classes, the policy) belongs to the owner and is set while
// the server is not active; SetActive belongs to the owner.
class TCVRemoteProcManager {
public:
    using THook = std::function<void(TCVRemoteProcManager &)>;

    // `services` (the server's, which its handlers and engines are given)
    // and `cache` (the users and event types the engines share) must outlive
    // the call server. The database access must be set up while the server
    // is active.
    TCVRemoteProcManager(const TServerServices &services, TCallServerOptions options, TGlobalDataCache &cache);
    virtual ~TCVRemoteProcManager();
    TCVRemoteProcManager(const TCVRemoteProcManager &) = delete;
    TCVRemoteProcManager &operator=(const TCVRemoteProcManager &) = delete;

    // Port 0 takes any free one (BoundPort tells which).
    void SetPort(int port, bool localOnly);
    int GetPort() const { return FOptions.Port; }
    // The port listened on while active, else 0.
    int BoundPort() const { return FBoundPort; }
    void SetDomain(bool enabled, std::string domainName, std::string securityGroup);
    void SetOnBeforeFirstClientConnect(THook hook) { FOnBeforeFirstClientConnect = std::move(hook); }
    void SetOnOtherClientConnect(THook hook) { FOnOtherClientConnect = std::move(hook); }
    void SetOnAfterLastClientDisconnect(THook hook) { FOnAfterLastClientDisconnect = std::move(hook); }

    // True: loads the accounts and starts accepting (a port that cannot be
    // bound raises ERemoteProcManager). False: stops accepting, ends every
    // connection and waits for their threads.
    void SetActive(bool active);
    bool GetActive() const { return FActive; }
    void Disable() { SetActive(false); }

    // Every name of the class must be in the call table: both ends follow it.
    void AddHandlerClass(TCvHandlerClass handlerClass);
    // Raises ERemoteProcManager naming each call of the call table that no
    // registered class answers or more than one does.
    void CheckEveryCallAnswered() const;
    std::optional<TCvHandlerClasses::TFound> FindHandlerClass(std::string_view name) const
    {
        return FHandlerClasses.Find(name);
    }
    TCvCallPolicy &Policy() { return FPolicy; }

    // Queues the message for every logged-in notification connection.
    void TransmitRemoteEvent(const std::string &name, const std::string &data);
    // Asks for the accounts of the handshakes to be loaded again; returns at
    // once. Nothing while not active.
    void RebuildCredentials();
    // Waits until no reload is asked for or running; false after the limit.
    bool WaitCredentialsIdle(std::chrono::milliseconds limit);

    // Connections at once, from accept to end.
    std::size_t ConnectionCount() const;
    // Waits until there are that many; false after the limit.
    bool WaitForConnectionCount(std::size_t count, std::chrono::milliseconds limit) const;

    // Serves a connection that came another way than the listener (the
    // handshake done, or none needed) on the calling thread, until it ends:
    // the hooks, the login exchange, the calls or notifications. The SRP
    // user is the account the handshake authenticated; the login name must
    // be that account's. The transport must outlive the call.
    void ServeConnection(TCvTransport &transport, const std::string &srpUser);

protected:
    // The manager of a logged-in connection; the server's has an engine.
    virtual std::unique_ptr<TCVTCPConnectionManager> CreateConnectionManager(TCvTransport &connection);
    const TServerServices &Services() const { return FServices; }
    TGlobalDataCache &Cache() const { return FCache; }
    const TCallServerOptions &Options() const { return FOptions; }

private:
    struct TConnection;
    struct TLogin;

    void Listen(TKroThread &thread);
    void Accept(int listener);
    // The connection's whole life on its thread, the item access held.
    void RunConnection(const std::shared_ptr<TConnection> &connection, TTlsSrpServerTransport *tls);
    void Serve(const std::shared_ptr<TConnection> &connection, const std::string &srpUser);
    std::shared_ptr<TConnection> AddConnection(std::unique_ptr<TCvTransport> owned, TCvTransport &transport,
                                               std::string peer);
    void RemoveConnection(const std::shared_ptr<TConnection> &connection, bool loggedIn);
    void RunConnectHook();
    // The login exchange; nothing when the connection is refused (after
    // the refusal is sent).
    std::optional<TLogin> Login(TCvTransport &transport, const std::string &srpUser);
    std::optional<TCvConnectionUser> Authenticate(TCvTransport &transport, const std::string &srpUser,
                                                  std::string &refusal);
    // The manager works on `transport`, which wraps the connection's. False
    // when the logged-in connections are at the cap.
    bool Attach(TConnection &connection, const TLogin &login, TCvTransport &transport);
    void ServeCalls(TCVTCPConnectionManager &manager);
    void ServeNotifications(TCVTCPConnectionManager &manager, TCvCoalescingTransport &transport);
    // One call; false when the connection must end.
    bool Dispatch(TCVTCPConnectionManager &manager, const std::string &name);
    std::vector<TSrpAccount> LoadAccounts();
    TCvLevelRightsSet LoadRights();
    std::shared_ptr<TSrpVerifierStore> Credentials() const;
    std::optional<TSrpAccount> WatchdogAccount() const;

    // Constant after construction.
    const TServerServices &FServices;

    // Set while not active.
    TCallServerOptions FOptions;
    TGlobalDataCache &FCache;
    TCvHandlerClasses FHandlerClasses;
    TCvCallPolicy FPolicy;
    THook FOnBeforeFirstClientConnect;
    THook FOnOtherClientConnect;
    THook FOnAfterLastClientDisconnect;
    bool FActive = false;
    int FBoundPort = 0;
    int FListener = -1;

    // The login's engine, one login at a time, and the loads of the accounts
    // and of the level rights.
    std::mutex FLoginLock;
    TVeltoServerEngine FLoginEngine;

    // The hooks run one at a time, in the order their connections decided
    // on them; the decision is taken under FConnectionsLock.
    std::mutex FHookLock;
    // Guarded by FConnectionsLock (recursive: a hook or a forwarded message
    // may come back into the server on the same thread).
    mutable std::recursive_mutex FConnectionsLock;
    mutable std::condition_variable_any FConnectionsChanged;
    std::list<std::shared_ptr<TConnection>> FConnections;

    // Guarded by FCredentialsLock: a forwarded message may ask for a reload
    // while the owner switches the server off.
    mutable std::mutex FCredentialsLock;
    std::shared_ptr<TSrpVerifierStore> FCredentials;

    // Made by SetActive(true), dropped by SetActive(false); the thread and
    // the pool go first. The policy reads the level rights while active.
    std::unique_ptr<TCvLevelRights> FLevelRights;
    std::unique_ptr<TTlsSrpServerContext> FTlsContext;
    std::unique_ptr<TCvConnectionThreadPool> FPool;
    std::unique_ptr<TKroThread> FListenerThread;
};

} // namespace server
