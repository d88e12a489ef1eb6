#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string_view>

namespace model {
class TConnectionInfo;
} // namespace model

namespace server {

class TServerServices;

// A Modbus connection of its own on the settings, locked under the owner's
// name and opened for the reads of one engine operation; closed, unlocked and
// freed when it goes, on every path. Used by one thread.
class TTemporaryR3300Link {
public:
    // The link takes the server's Modbus settings from `services`; its
    // logging switch points into their settings, which must outlive it. The
    // connection settings need not outlive the call. A connection that cannot
    // be opened raises, after it has been closed and unlocked again.
    TTemporaryR3300Link(const TServerServices &services, const TConnectionInfo &connectionInfo, std::string_view owner);
    ~TTemporaryR3300Link();
    TTemporaryR3300Link(const TTemporaryR3300Link &) = delete;
    TTemporaryR3300Link &operator=(const TTemporaryR3300Link &) = delete;

    TCvModBConnection &Connection() const { return *FConnection; }

private:
    void Finish() noexcept;

    const std::unique_ptr<TCvModBConnection> FConnection;
};

} // namespace server
