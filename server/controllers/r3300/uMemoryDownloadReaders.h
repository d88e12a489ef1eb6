#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Registers (unregisters) the memory download readers of the R3300 device
// inputs: string voltage, current, ambient temperature, monoblock voltage,
// ohmic value and post temperature.
void RegisterMemoryDownloadReaders();
void UnRegisterMemoryDownloadReaders();

} // namespace server
