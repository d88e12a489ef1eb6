#pragma once

#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Reads the memories of a string's current input (TDeviceInputCurrent).
// Current samples are two-register floats, hence the scale of 0.
class TCvDeviceInputDownloadCurrent : public TCvDeviceInputMemoryDownload {
public:
    using TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload;

    static const TCvMemoryDownloadClass &Class();
    const TCvMemoryDownloadClass &ReaderClass() const override { return Class(); }

    // The transducer's float limit and discharge threshold, read from the
    // controller.
    void AddLimitsToDeviceInput() override;
    // The transducer's charge and discharge limits, read from the controller.
    void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) override;

protected:
    TMeasurementTypes Measurement() const override { return MT_StringCurrent; }
    std::uint16_t Channel() const override { return StringIndex(); }
    int Scale() const override { return 0; }
};

} // namespace server
