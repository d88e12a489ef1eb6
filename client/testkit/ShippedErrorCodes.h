#pragma once

#include "client/foundation/uErrorCodesList.h"
#include "reports/tests/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>

// Puts the error-code catalogue the installation ships into the client's
// program folder, where the client reads it.
inline void CopyShippedErrorCodes(const TProgramFolder &program)
{
    std::filesystem::copy_file(std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy" / ErrorCodesFileName,
                               program.Path() / ErrorCodesFileName);
}
