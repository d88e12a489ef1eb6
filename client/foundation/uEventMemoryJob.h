#pragma once

#include "client/foundation/uRPCJob.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"

#include <memory>

using namespace model;

// Reads the samples of one event held in a controller's memory for a device
// input, through the server, for a graph trace. The creator gives the input
// and the header of the event; the owner reads Data on delivery.
class TEventMemoryJob : public TRPCJob {
public:
    explicit TEventMemoryJob(void *owner);

    // Without an input or a header it raises EAssertionFailed.
    void Execute() override;

    const TDeviceInputDataDetails &Data() const { return FData; }
    const TDeviceInputDataHeader *Header() const { return FHeader.get(); }
    const TDeviceInput *DeviceInput() const { return FDeviceInput.get(); }
    // Each takes the record over and frees the one held; none is allowed.
    void SetDeviceInput(std::unique_ptr<TDeviceInput> input) { FDeviceInput = std::move(input); }
    void SetHeader(std::unique_ptr<TDeviceInputDataHeader> header) { FHeader = std::move(header); }

private:
    std::unique_ptr<TDeviceInput> FDeviceInput;
    TDeviceInputDataDetails FData;
    std::unique_ptr<TDeviceInputDataHeader> FHeader;
};
