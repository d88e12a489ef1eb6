#include "adminutility/uIniFileCvEmailDispatcher.h"

namespace adminutility {

TIniFileCvEmailDispatcher::TIniFileCvEmailDispatcher(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvEmailDispatcher::Read() {}

std::vector<TIniWrite> TIniFileCvEmailDispatcher::Writes() const
{
    return {};
}

} // namespace adminutility
