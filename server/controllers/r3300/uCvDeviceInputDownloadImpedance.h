#pragma once

#include "KroShare/uIntegerItem.h"
#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the long-term ohmic value memory of a monoblock
// (TDeviceInputImpedance). Its limits come from the monoblock's baseline and
// the controller's ohmic limit table, which the caller gives.
class TCvDeviceInputDownloadImpedance : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    // A copy of the table's items.
    void SetImpLimitsTable(const TIntegerItems &table);

    // No float limits; with a table, the monoblock's baseline, its limit
    // percentage (-1000000 when the table lacks its entry) and the float
    // band around the baseline.
    void AddLimitsToDeviceInput() override;
    // No limits.
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_Impedance; }
    std::uint16_t Channel() const override { return MBIndex(); }

private:
    TIntegerItems FImpLimitsTable;
};

} // namespace server
