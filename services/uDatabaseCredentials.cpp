#include "services/uDatabaseCredentials.h"

#include "platform/uProgramFolder.h"

#include <filesystem>
#include <strings.h>

namespace services {

namespace fs = std::filesystem;

TDatabaseCredentials LoadDatabaseCredentials(const std::string &storeFile)
{
    return ReadDatabaseAccount(storeFile.empty() ? (fs::path(platform::ProgramFolder()) / "security.dat").string()
                                                 : storeFile);
}

std::string DatabaseFilePath(const std::string &database)
{
    constexpr std::string_view prefix = "localhost:";
    if (database.size() >= prefix.size() && strncasecmp(database.c_str(), prefix.data(), prefix.size()) == 0)
        return database.substr(prefix.size());
    return database;
}

} // namespace services
