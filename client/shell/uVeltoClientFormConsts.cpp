/*
 * Keeps the edition flag in one atomic, so reads on other threads need no lock.
 */
#include "client/shell/uVeltoClientFormConsts.h"

#include <atomic>

namespace {

std::atomic<bool> LaptopMode{false};

} // namespace

bool LaptopModeEnabled()
{
    return LaptopMode.load();
}

void SetLaptopModeEnabled(bool value)
{
    LaptopMode.store(value);
}

std::string GetLaptopModeAsString()
{
    return LaptopModeEnabled() ? "Service" : "Standard";
}
