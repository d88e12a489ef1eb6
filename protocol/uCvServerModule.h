#pragma once

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "protocol/uCvClientConnection.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// Where and as whom a program outside the client logs in to the call server.
struct TCvCallClientOptions {
    std::string Host = "localhost";
    int Port = 14000;
    std::string UserName;
    std::string Password;
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds ReadTimeout{10000};
};

// A call connection over TLS-SRP (the server speaks nothing else), logged in
// with the older "#VERIFY" exchange, which asks nothing of a domain. Raises
// ECvNetworkError when the server cannot be reached or the handshake refuses
// the user or password (SRP checks both), and ECvLoginRefused with the
// server's text when the server refuses the login after the handshake.
std::unique_ptr<TCvClientConnection> ConnectCallClient(const TCvCallClientOptions &options);

// The server's calls on monitors and their connection records, typed. The
// records come back as the server holds them; the model classes must be
// registered (RegisterModelClasses). Error replies raise
// ERPCServerException with the server's text.
//
// The connection must outlive the module; one thread at a time, as the
// connection.
class TCvServerModule {
public:
    explicit TCvServerModule(TCvClientConnection &connection) : FConnection(connection) {}

    // Every monitor, deleted ones included.
    void GetR3300s(TCvR3300s &list);
    // Every connection record, of any kind.
    void GetConnectionInfos(TConnectionInfoes &list);
    // Stores the record; the server's Boolean reply says nothing more.
    void SaveConnectionInfo(const TConnectionInfo &connectionInfo);

    // Null when no monitor, connection record or site record has the key.
    std::unique_ptr<TCvR3300> GetR3300(int r3300Id);
    std::unique_ptr<TConnectionInfo> GetConnectionInfo(int connectionInfoId);
    std::unique_ptr<TSiteInfo> GetSiteInfoForR3300(int r3300Id);
    // Saves the bundle's three records (the site record may be absent) and
    // writes the keys of the reply back into the monitor and connection
    // records. Raises before sending anything when either of them is absent.
    void SaveR3300(TR3300AndConnection &bundle);

private:
    // The record the call answers for the key, or null.
    template <class T>
    std::unique_ptr<T> GetRecord(std::string_view call, int key);

    TCvClientConnection &FConnection;
};
