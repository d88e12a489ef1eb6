#include "server/controllers/r3300/uModbusRtti.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

namespace server {

namespace {

constexpr double NoValue = -1000000.0;
constexpr std::uint16_t TempLimitNotSet = 255;
constexpr std::size_t DescriptionBytes = 30;

} // namespace

void TRttiRecord::FromRegs(std::span<const std::uint16_t> regs)
{
    const std::span<std::uint16_t> own = GetRecordInfo();
    if (regs.size() < own.size())
        throw ERangeError("A register record of " + std::to_string(own.size()) + " registers cannot be read from " +
                          std::to_string(regs.size()));
    std::copy_n(regs.begin(), own.size(), own.begin());
}

std::vector<std::uint16_t> TRttiRecord::ToRegs() const
{
    const std::span<const std::uint16_t> own = GetRecordInfo();
    return {own.begin(), own.end()};
}

void TRttiRecord::Assign(const TRttiRecord &source)
{
    if (typeid(source) == typeid(*this))
        std::ranges::copy(source.GetRecordInfo(), GetRecordInfo().begin());
}

TMemoryStates TRttiMemoryInfo::GetState() const
{
    const auto state = static_cast<TMemoryStates>(wState() & 0xFF);
    if ((state == MS_Armed || state == MS_Armed_Paused) && wTriggerID() == 0 && wPosition() != 0)
        return MS_Triggered_Full;
    return state;
}

TDateTime TRttiMemoryInfo::GetTimestamp() const
{
    return R3300Utils::R3300RegsToDateTime(std::span(FRegs).first(4));
}

float TRttiCurrentConfig::GetDisThreshold() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(0));
}

float TRttiCurrentConfig::GetOffsetAtt() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(2));
}

float TRttiCurrentConfig::GetGain() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(4));
}

float TRttiCurrentConfig::GetOffset() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(6));
}

float TRttiCurrentConfig::GetChgLimit() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(10));
}

float TRttiCurrentConfig::GetDisLimit() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(12));
}

float TRttiCurrentConfig::GetFltLimit() const
{
    return R3300Utils::ConvertFloatOrder(TwoRegs(14));
}

double TRttiTempConfig::LimitOf(std::uint16_t reg)
{
    return reg == TempLimitNotSet ? NoValue : reg;
}

std::uint16_t TRttiTempConfig::RegisterOf(double value)
{
    if (value == NoValue)
        return TempLimitNotSet;
    const double whole = std::trunc(value);
    if (!(whole >= 0 && whole <= std::numeric_limits<std::uint16_t>::max()))
        throw ERangeError("A temperature limit of " + KroFloatToStr(value) + " does not fit a register");
    return static_cast<std::uint16_t>(whole);
}

std::string TRttiInputAlarmConfig::GetDescription() const
{
    std::string bytes;
    for (std::size_t i = 0; i < DescriptionBytes; ++i)
        if (const std::uint8_t b = Byte(i); b != 0)
            bytes += static_cast<char>(b);
    return AnsiToUtf8(bytes);
}

TRawMemoryDataItem &TRawMemoryData::GetItems(int index)
{
    return const_cast<TRawMemoryDataItem &>(std::as_const(*this).GetItems(index));
}

const TRawMemoryDataItem &TRawMemoryData::GetItems(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

} // namespace server
