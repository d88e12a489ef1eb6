#include "adminutility/uDatabaseCredentials.h"

#include "platform/uProgramFolder.h"

#include <filesystem>
#include <strings.h>

namespace adminutility {

namespace fs = std::filesystem;

TDatabaseCredentials LoadDatabaseCredentials(const std::string &storeFile, const TVeltoSecurityDefaults &fallback)
{
    const std::string file =
        storeFile.empty() ? (fs::path(platform::ProgramFolder()) / "security.dat").string() : storeFile;
    TDatabaseCredentials credentials{fallback.DatabaseUser, fallback.DatabasePassword, true, {}};
    // Opening a missing store would write one with the fallback account.
    if (!fs::exists(file)) {
        credentials.Reason = "The credentials store " + file + " does not exist";
        return credentials;
    }
    try {
        const TVeltoSecurity store(file, fallback);
        credentials.User = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        credentials.Password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
        credentials.FromDefaults = false;
    } catch (const std::exception &e) {
        credentials = {fallback.DatabaseUser, fallback.DatabasePassword, true, e.what()};
    }
    return credentials;
}

std::string DatabaseFilePath(const std::string &database)
{
    constexpr std::string_view prefix = "localhost:";
    if (database.size() >= prefix.size() && strncasecmp(database.c_str(), prefix.data(), prefix.size()) == 0)
        return database.substr(prefix.size());
    return database;
}

} // namespace adminutility
