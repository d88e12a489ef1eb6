#include "importexport/uExportArchivePassword.h"

#include "KroShare/uVeltoSecurity.h"

namespace importexport {

std::string ExportArchivePassword(const std::string &storeFile)
{
    try {
        if (std::string password = TVeltoSecurity(storeFile).ReadData(VeltoSecuritySlot::ExportArchivePassword);
            !password.empty())
            return password;
    } catch (const std::exception &) {
        // Without a store the shared default stands.
    }
    return std::string(DefaultExportArchivePassword);
}

} // namespace importexport
