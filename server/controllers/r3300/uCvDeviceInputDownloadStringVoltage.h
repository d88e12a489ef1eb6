#pragma once

#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the memories of a string-voltage input (TDeviceInputStringVoltage).
// Its capacity recordings get discharge summary headers, which the
// discharge evaluation fills later.
class TCvDeviceInputDownloadStringVoltage : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    // The float band of the string-voltage limits given (SetStringVoltageLimits).
    void AddLimitsToDeviceInput() override;
    // The string's voltage limits read from the controller.
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;
    TDeviceInputDataHeader &CreateDeviceInputDataHeader(TMemoryTypes memoryType,
                                                        TDeviceInputDataHeaders &headers) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_StringVoltage; }
    std::uint16_t Channel() const override { return StringIndex(); }
};

} // namespace server
