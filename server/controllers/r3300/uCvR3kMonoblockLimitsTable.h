#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kMonoblockLimitsTable, ECvModbSequence);

// The controller's monoblock voltage limit table: 16 pairs of maximum and
// minimum. Read reads it; Write raises ECvR3kMonoblockLimitsTable.
class TCvR3kMonoblockLimitsTable : public TCvModBSequence {
public:
    static constexpr int Entries = 16;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMonoblockLimitsTable(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int GetCount() const { return Entries; }
    // Entry `entry` from 1 to GetCount() in volts, or -1000000 where the
    // limit is not set; other entries raise EListError.
    double GetMaxLimit(int entry) const;
    double GetMinLimit(int entry) const;

protected:
    void DoExecute() override;

private:
    // The maximum and minimum in millivolts, 0xFFFF where not set.
    const std::array<std::uint16_t, 2> &Entry(int entry) const;

    std::array<std::array<std::uint16_t, 2>, Entries> FLimits{};
};

} // namespace server
