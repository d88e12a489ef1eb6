#include "adminutility/uIniFileCvTobrelle.h"

namespace adminutility {

TIniFileCvTobrelle::TIniFileCvTobrelle(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvTobrelle::Read() {}

std::vector<TIniWrite> TIniFileCvTobrelle::Writes() const
{
    return {};
}

} // namespace adminutility
