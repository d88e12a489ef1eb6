#pragma once

#include "KroShare/uVeltoSecurity.h"

#include <string>

using namespace kroshare;

namespace services {

// The database account of the maintenance tools: slots 0 and 1 of the
// credentials store.
using TDatabaseCredentials = TVeltoDatabaseAccount;

// Reads the store at `storeFile` (the one beside the program when empty).
// As the server, a tool never runs on the engine's built-in account: a store
// that is missing (it is not created) or cannot be read raises the server's
// message (ReadDatabaseAccount), which names no secret.
TDatabaseCredentials LoadDatabaseCredentials(const std::string &storeFile = {});

// The file path of a database setting: a "localhost:" prefix in any letter
// case is taken off; any other text is the path as it stands.
std::string DatabaseFilePath(const std::string &database);

} // namespace services
