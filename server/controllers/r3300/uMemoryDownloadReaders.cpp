#include "server/controllers/r3300/uMemoryDownloadReaders.h"

#include "server/controllers/r3300/uCvDeviceInputDownloadAmbientTemp.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadCurrent.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadImpedance.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadMBPostTemp.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadMBVoltage.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadStringVoltage.h"

#include <array>
#include <functional>

namespace server {

namespace {

std::array<std::reference_wrapper<const TCvMemoryDownloadClass>, 6> ReaderClasses()
{
    return {TCvDeviceInputDownloadStringVoltage::Class(), TCvDeviceInputDownloadCurrent::Class(),
            TCvDeviceInputDownloadAmbientTemp::Class(),   TCvDeviceInputDownloadMBVoltage::Class(),
            TCvDeviceInputDownloadImpedance::Class(),     TCvDeviceInputDownloadMBPostTemp::Class()};
}

} // namespace

void RegisterMemoryDownloadReaders()
{
    for (const TCvMemoryDownloadClass &readerClass : ReaderClasses())
        TCvDeviceInputMemoryDownload::Register(readerClass);
}

void UnRegisterMemoryDownloadReaders()
{
    for (const TCvMemoryDownloadClass &readerClass : ReaderClasses())
        TCvDeviceInputMemoryDownload::UnRegister(readerClass);
}

} // namespace server
