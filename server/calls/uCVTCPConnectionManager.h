#pragma once

#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvTransport.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uTCPMessageQueue.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace server {

class TGlobalDataCache;
class TServerServices;

// Who a logged-in connection belongs to, as the login found it.
struct TCvConnectionUser {
    // -1 for the watchdog account, which is no stored user.
    int UserID = -1;
    // As stored (upper case), or the watchdog account's name.
    std::string UserName;
    int AccessLevelID = 0;
    // Empty when the user's level does not exist.
    std::string AccessLevelName;
    // The key of the user's password record; 0 for the watchdog account.
    int UserPasswordID = 0;
    bool Watchdog = false;
};

// One logged-in connection of the call server: its compressed-packet
// transport, its user, for each call the request packet (read once, either
// by the dispatch before the handler runs or by the handler), and on a
// notification connection the queue of messages to push.
//
// Not thread-safe: the connection's own thread uses it, one call at a time;
// only Send may come from any thread (the call server's forwarding, which
// sees the manager only once it is complete).
class TCVTCPConnectionManager {
public:
    // `connection` must outlive the manager. maxPacket caps the packets the
    // peer may send.
    TCVTCPConnectionManager(TCvTransport &connection, std::size_t maxPacket);
    virtual ~TCVTCPConnectionManager();
    TCVTCPConnectionManager(const TCVTCPConnectionManager &) = delete;
    TCVTCPConnectionManager &operator=(const TCVTCPConnectionManager &) = delete;

    TCvTransport &Connection() const { return FConnection; }
    TIndyCompression &IndyCompression() { return FIndyCompression; }

    // A parameter writer on the connection; its packet goes out on Commit.
    std::unique_ptr<TCvParamWIndyCompression> Writer(bool pass);
    // The current call's request packet: the one the dispatch read ahead, or
    // one received now.
    std::unique_ptr<TCvParamRIndyCompression> Reader();

    // ---- one call, for the dispatch ----

    // Forgets the previous call's request.
    void BeginCall();
    // Receives the request packet ahead of the handler, which then gets it
    // from Reader. The returned reader is the dispatch's to look into; the
    // handler's starts at the first value all the same.
    const TCvParamRIndyCompression &ReadRequestAhead();
    // Whether this call's request packet has been received.
    bool RequestReceived() const { return FRequestReceived; }

    // ---- the logged-in user ----

    const TCvConnectionUser &User() const { return FUser; }
    void SetUser(TCvConnectionUser user) { FUser = std::move(user); }

    // Asks the call server to load the accounts of its handshakes again
    // (after a password was stored); returns at once.
    void PasswordsChanged();
    void SetOnPasswordsChanged(std::function<void()> onPasswordsChanged)
    {
        FOnPasswordsChanged = std::move(onPasswordsChanged);
    }

    // The connection's engine; none here.
    virtual TVeltoServerEngine *ConnectionEngine() { return nullptr; }

    // ---- notifications ----

    bool IsNotificationConnection() const { return FNotificationConnection; }
    // Setting it gives the connection its empty queue, once, holding at most
    // `capacity` messages.
    void SetIsNotificationConnection(bool notification,
                                     std::size_t capacity = TTCPMessageQueue::DefaultCapacity);
    // Any thread: queues the message on a notification connection; nothing
    // on a call connection.
    void Send(std::string name, std::string data);
    // The queue of a notification connection, else nullptr.
    TTCPMessageQueue *MessageQueue() const { return FMessageQueue.get(); }

private:
    // Constant after construction.
    TCvTransport &FConnection;

    TIndyCompression FIndyCompression;
    TCvConnectionUser FUser;
    std::function<void()> FOnPasswordsChanged;
    bool FNotificationConnection = false;
    std::unique_ptr<TTCPMessageQueue> FMessageQueue;
    // The current call's.
    std::unique_ptr<TCvParamRIndyCompression> FRequestAhead;
    bool FRequestReceived = false;
};

// The server's connection manager: every connection has its own engine, the
// only one its handlers use.
class TCvVeltoServerConnectionManager : public TCVTCPConnectionManager {
public:
    // `services` and `cache` (the engine's shared users and event types) must
    // outlive the manager.
    TCvVeltoServerConnectionManager(const TServerServices &services, TCvTransport &connection, std::size_t maxPacket,
                                    TGlobalDataCache &cache);

    TVeltoServerEngine &Engine() { return FEngine; }
    TVeltoServerEngine *ConnectionEngine() override { return &FEngine; }

private:
    TVeltoServerEngine FEngine;
};

} // namespace server
