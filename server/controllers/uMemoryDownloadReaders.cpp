/*
 * Adds six download reader classes to the registry kept by TCvDeviceInputMemoryDownload and takes
 * the same six out again.
 */
#include "server/controllers/uMemoryDownloadReaders.h"

#include "server/controllers/uCvDeviceInputDownloadAmbientTemp.h"
#include "server/controllers/uCvDeviceInputDownloadCurrent.h"
#include "server/controllers/uCvDeviceInputDownloadImpedance.h"
#include "server/controllers/uCvDeviceInputDownloadMBPostTemp.h"
#include "server/controllers/uCvDeviceInputDownloadMBVoltage.h"
#include "server/controllers/uCvDeviceInputDownloadStringVoltage.h"

#include <array>
#include <functional>

namespace {

// Both functions below walk this one list, so a class added here is registered and unregistered
// alike. The size must grow with it: a reference_wrapper has no default value, so the count and
// the entries have to agree for this to compile.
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
