#pragma once

#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "server/engine/uAltOODB.h"
#include "testing/uDeviceInputLimits.h"

#include <functional>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// A committed device input of the type's class, its device type set and
// every limit cleared (a new input's zeros would read as real limits)
// before `fill` sets what the seed means; answers its key. The calling
// thread has the database open.
inline int StoredDeviceInput(int type, const std::function<void(TDeviceInput &)> &fill)
{
    std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(type)->Create();
    auto &input = static_cast<TDeviceInput &>(*record);
    input.SetDeviceType(std::to_string(type));
    ClearDeviceInputLimits(input);
    fill(input);
    record->EndUpdate();
    TKroItemAccessLock access;
    access->PutInstance(*record);
    return input.GetDeviceInputID();
}
