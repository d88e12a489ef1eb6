#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>

namespace server {

// One entry of the impedance limit table: its id and its limit in percent.
struct TImpedanceLimit {
    int LimitID = 0;
    int Limit = 0;
};

// The controller's impedance limit table of 32 percentages. Only controllers
// whose monoblock bus speaks protocol II have one: for the others nothing is
// sent and the table keeps its initial entries (ids 1 to 31 with limit 0,
// and id 0 last). Write sends nothing.
class TCvR3kImpedanceLimitsTable : public TCvModBSequence {
public:
    static constexpr int Entries = 32;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kImpedanceLimitsTable(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // The highest index GetLimit takes: Entries - 1.
    int GetCount() const { return Entries - 1; }
    // Entry `index` from 0 to GetCount(); others raise EListError.
    const TImpedanceLimit &GetLimit(int index) const;

protected:
    void DoExecute() override;

private:
    std::array<TImpedanceLimit, Entries> FLimits;
};

} // namespace server
