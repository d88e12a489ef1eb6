#pragma once

#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the memories of a monoblock-voltage input
// (TDeviceInputMonoblockVoltage). Its limits come from the input and from
// the controller's monoblock limit table, which the caller gives.
class TCvDeviceInputDownloadMBVoltage : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    void SetMBLimitTable(const TMBLimitsTable &table);

    // The monoblock's float pair of the limit table and the string's least
    // idle voltage; without a table both float limits are 65535.
    void AddLimitsToDeviceInput() override;
    // The input's charge or discharge band by the header's mode; 65535
    // elsewhere.
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_Voltage; }
    std::uint16_t Channel() const override { return MBIndex(); }

private:
    TMBLimitsTable FLimitsTable;
    bool FLimitsTableSet = false;
};

} // namespace server
