/*
 * Fills the base class's own copy of the measurement inputs.
 */
#include "model/exports/uExporterFileFormat.h"

namespace model {

TExporterFileFormat::TExporterFileFormat(const TDeviceInputs &deviceInputs)
{
    FDeviceInputs.Assign(deviceInputs);
}

} // namespace model
