/*
 * Chooses the temperature sign for display; a unit other than lower-case "f" counts as Celsius.
 */
#include "client/foundation/uCvConstants.h"

#include "client/foundation/uVeltoClientIniConsts.h"

std::string GetTemperatureSymbol(std::string_view unit)
{
    return unit == "f" ? "\u00BAF" : "\u00BAC";
}

std::string GetTemperatureSymbol()
{
    return GetTemperatureSymbol(VeltoClientIniConsts().TemperatureUnit);
}
