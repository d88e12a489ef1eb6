#pragma once

#include "KroShare/uIntegerList.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>

namespace server {

// The statistics of the 16 addresses of the controller's LAN, which tell the
// units that answer. Read and Write both read them.
class TCvR3kLANStats : public TCvModBSequence {
public:
    static constexpr int LanAddresses = 16;
    using TLanStat = std::array<std::uint16_t, 2>;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kLANStats(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // By LAN address; zero until read.
    const std::array<TLanStat, LanAddresses> &LanStats() const { return FLanStats; }
    // Empties the list, then adds the LAN addresses that answer, ascending.
    void GetResponding(TIntegerList &addresses) const;

protected:
    void DoExecute() override;

private:
    std::array<TLanStat, LanAddresses> FLanStats{};
};

} // namespace server
