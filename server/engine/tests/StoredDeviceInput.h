#pragma once

#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "server/engine/uAltOODB.h"

#include <functional>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// An input of the class of its device type on the controller's string and
// monoblock, at the level, with the monoblock's connection string, then
// changed by `fill`, as a client holds it: not stored, its update closed.
inline std::unique_ptr<TDeviceInput> DeviceInputRecord(int r3300Id, int deviceType, int stringNumber,
                                                       int monoblockNumber, int level,
                                                       const std::function<void(TDeviceInput &)> &fill = {})
{
    std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
    auto &input = static_cast<TDeviceInput &>(*record);
    input.SetR3300ID(r3300Id);
    input.SetMBStringNum(stringNumber);
    input.SetMBNum(monoblockNumber);
    input.SetDeviceLevel(level);
    input.SetDeviceType(std::to_string(deviceType));
    input.SetConnectionString(EncodeMBConnString(stringNumber, monoblockNumber));
    if (fill)
        fill(input);
    record->EndUpdate();
    record.release();
    return std::unique_ptr<TDeviceInput>(&input);
}

// The same input committed; answers its key. The calling thread must have a
// database open for the item layer.
inline int StoredDeviceInput(int r3300Id, int deviceType, int stringNumber, int monoblockNumber, int level,
                             const std::function<void(TDeviceInput &)> &fill = {})
{
    const std::unique_ptr<TDeviceInput> input =
            DeviceInputRecord(r3300Id, deviceType, stringNumber, monoblockNumber, level, fill);
    TKroItemAccessLock access;
    access->PutInstance(*input);
    return input->GetPrimaryKey();
}
