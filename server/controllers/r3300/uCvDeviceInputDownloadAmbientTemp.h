#pragma once

#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the memories of a string's ambient temperature input
// (TDeviceInputAmbientTemperature).
class TCvDeviceInputDownloadAmbientTemp : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    // The sensor's limits, read from the controller, as the float band.
    void AddLimitsToDeviceInput() override;
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_StringTemperature; }
    std::uint16_t Channel() const override { return StringIndex(); }
};

} // namespace server
