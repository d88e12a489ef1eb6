#include "server/alarms/uR3300DeviceInputs.h"

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uR3300Procedures.h"

namespace server {

TR3300DeviceInputs::TR3300DeviceInputs(const TServerServices &services, TDeviceInputs &deviceInputs,
                                       const TR3300MBStringList &strings, const TCvR3300 &r3300)
    : FServices(services), FDeviceInputs(deviceInputs), FR3300MBStrings(strings), FR3300(r3300)
{
}

void TR3300DeviceInputs::CreateAllDeviceInputs()
{
    for (const TR3300MBString *string : FR3300MBStrings.Records()) {
        const std::shared_ptr<const TCvR3kDetectedMonoblocks> modules = TR3300Procedures::GetDetectedModules(
            FServices, FR3300.GetR3300ID(), static_cast<std::uint8_t>(FR3300.GetModBusAddress()),
            string->GetNumber(), string->GetMBFirst(), string->GetMBLast());
        CreateMBDevices(*string, *modules);
        AddStringInput(&TDeviceInputStringVoltage::StaticClass(), *string);
        if (IsR3300CurrentConfigured(string->GetCurrentR3300(), string->GetCurrentLoc()))
            AddStringInput(&TDeviceInputCurrent::StaticClass(), *string);
        if (IsR3300TempConfigured(string->GetTempR3300(), string->GetTempLoc()))
            AddStringInput(&TDeviceInputAmbientTemperature::StaticClass(), *string);
    }
}

void TR3300DeviceInputs::CreateMBDevices(const TR3300MBString &string, const TCvR3kDetectedMonoblocks &modules)
{
    const bool ohmic = TR3300Procedures::HasImpedanceMeasurements(FServices, FR3300.GetR3300ID());
    const bool postTemperature = IsPostTempPresent(FR3300.GetR3300ID(), string.GetNumber());
    for (int mb = string.GetMBFirst(); mb <= string.GetMBLast(); ++mb) {
        AddMBInput(&TDeviceInputMonoblockVoltage::StaticClass(), string, mb, modules);
        if (ohmic) {
            AddMBInput(&TDeviceInputImpedance::StaticClass(), string, mb, modules);
            AddMBInput(&TDeviceInputOhmicBaseline::StaticClass(), string, mb, modules);
        }
        if (postTemperature && modules.GetPostTemperature(mb))
            AddMBInput(&TDeviceInputMBPostTemp::StaticClass(), string, mb, modules);
    }
}

bool TR3300DeviceInputs::IsPostTempPresent(int r3300Id, int stringNumber) const
{
    const std::unique_ptr<TStringRTData> rtData = TStringRTData::Create();
    rtData->SetStringNum(stringNumber);
    rtData->EndUpdate();
    TR3300Procedures::GetStringRTData(FServices, r3300Id, *rtData);
    return rtData->GetPostTemperaturePresent();
}

void TR3300DeviceInputs::AddStringInput(TItemClass kind, const TR3300MBString &string)
{
    TDeviceInput &input = *FDeviceInputs.Add(kind);
    TItemUpdate bracket(input, false);
    input.SetR3300ID(FR3300.GetR3300ID());
    input.SetConnectionString(EncodeConnString(string.GetNumber()));
    input.SetMBStringNum(string.GetNumber());
    input.SetDeviceType(DIClassToStringID(kind));
    SetDefaultDeviceInputLimits(input);
}

void TR3300DeviceInputs::AddMBInput(TItemClass kind, const TR3300MBString &string, int mb,
                                    const TCvR3kDetectedMonoblocks &modules)
{
    // Placed first: a monoblock the mapping cannot hold adds nothing.
    const std::string location =
        EncodeMBConnStringWithLocation(string.GetNumber(), mb, modules.GetR3300(mb), modules.GetPortNumber(mb),
                                       modules.GetModuleIndex(mb), modules.GetLocalChannel(mb));
    TDeviceInput &input = *FDeviceInputs.Add(kind);
    TItemUpdate bracket(input, false);
    input.SetR3300ID(FR3300.GetR3300ID());
    input.SetConnectionString(location);
    SetDefaultDeviceInputLimits(input);
    input.SetMBStringNum(string.GetNumber());
    input.SetMBNum(mb);
    input.SetDeviceType(DIClassToStringID(kind));
}

void CreateDevicesForR3300(const TServerServices &services, const TCvR3300 &r3300, const TR3300MBStringList &strings,
                           TDeviceInputs &deviceInputs)
{
    TR3300DeviceInputs(services, deviceInputs, strings, r3300).CreateAllDeviceInputs();
}

} // namespace server
