#pragma once

#include "KroShare/uVeltoSecurity.h"

#include <string>

namespace adminutility {

// The database account of the maintenance tools: slots 0 and 1 of the
// credentials store. FromDefaults is set when the store could not be read
// and the fallback account (the defaults given) stands in; Reason then says
// why, without any secret.
struct TDatabaseCredentials {
    std::string User;
    std::string Password;
    bool FromDefaults = false;
    std::string Reason;
};

// Reads the store at `storeFile` (the one beside the program when empty).
// A missing store is not created.
TDatabaseCredentials LoadDatabaseCredentials(const std::string &storeFile = {},
                                             const TVeltoSecurityDefaults &fallback = {});

// The file path of a database setting: a "localhost:" prefix in any letter
// case is taken off; any other text is the path as it stands.
std::string DatabaseFilePath(const std::string &database);

} // namespace adminutility
