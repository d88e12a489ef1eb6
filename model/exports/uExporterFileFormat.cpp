#include "model/exports/uExporterFileFormat.h"

TExporterFileFormat::TExporterFileFormat(const TDeviceInputs &deviceInputs)
{
    FDeviceInputs.Assign(deviceInputs);
}
