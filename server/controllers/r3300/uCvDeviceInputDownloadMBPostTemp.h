#pragma once

#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the memories of a monoblock's post-temperature input
// (TDeviceInputMBPostTemp).
class TCvDeviceInputDownloadMBPostTemp : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    // The monoblock's post-temperature limits, read from the controller.
    void AddLimitsToDeviceInput() override;
    // The input's float band.
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_MBPostTemp; }
    std::uint16_t Channel() const override { return MBIndex(); }
};

} // namespace server
