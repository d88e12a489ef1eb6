#pragma once

#include "server/controllers/r3302/uCvR3302ConnMgrItem.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <mutex>

namespace server {

// The server's pool of R3302 connections: one connection per controller,
// made on first use from the controller's stored settings record (read from
// the database, not the registry) and the link settings the pool was given.
//
// Callers share ownership of what GetConnection hands out: EndConnection
// takes the controller's entry out of the pool, and its connection goes when
// the last caller holding it lets go, a request in progress finishing
// normally. The next GetConnection makes a new connection from freshly read
// settings.
//
// Thread-safe: GetConnection and EndConnection run under the pool's lock,
// the database reads of a new entry included; no exchange with a controller
// happens under it.
class TR3302ConnectionMgr {
public:
    // The services (the registry among them) must outlive the pool and
    // every connection it hands out.
    TR3302ConnectionMgr(const TServerServices &services, TR3302LinkSettings settings);
    ~TR3302ConnectionMgr();
    TR3302ConnectionMgr(const TR3302ConnectionMgr &) = delete;
    TR3302ConnectionMgr &operator=(const TR3302ConnectionMgr &) = delete;

    // The controller's connection. Raises ER3302ConnectionNotAvailable
    // ("Connection Not Available for:" + site name) when the registry says
    // its communication is off, when the controller or its settings record
    // is missing or deleted, or when the settings are not those of an R3302
    // reached over TCP/IP; a database error reaches the caller.
    std::shared_ptr<TR3302Connection> GetConnection(int monitorId);
    // Retires the controller's entry (its settings were saved, or its
    // communication switched on or off).
    void EndConnection(int monitorId);

private:
    // Under FCS: a new entry's connection, or nullptr.
    std::shared_ptr<TR3302Connection> IntializeConnection(int monitorId);
    TCvR3302ConnMgrItem *FindEnabled(int monitorId) const;

    // Constant after construction.
    const TServerServices &FServices;
    const TR3302LinkSettings FSettings;

    std::mutex FCS;
    // Guarded by FCS.
    TCvR3302ConnMgrItems FConnections;
};

} // namespace server
