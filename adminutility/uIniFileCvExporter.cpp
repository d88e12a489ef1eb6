#include "adminutility/uIniFileCvExporter.h"

namespace adminutility {

TIniFileCvExporter::TIniFileCvExporter(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvExporter::Read() {}

std::vector<TIniWrite> TIniFileCvExporter::Writes() const
{
    return {};
}

} // namespace adminutility
