#include "adminutility/uIniFileCvMonitorServer.h"

namespace adminutility {

TIniFileCvMonitorServer::TIniFileCvMonitorServer(std::string fileName) : TIniFileModel(std::move(fileName)) {}

void TIniFileCvMonitorServer::Read() {}

std::vector<TIniWrite> TIniFileCvMonitorServer::Writes() const
{
    return {};
}

} // namespace adminutility
