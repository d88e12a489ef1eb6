#pragma once

#include "KroShare/uKroExceptions.h"
#include "importexport/uExportArchivePassword.h"

#include <string>

using namespace kroshare;
using namespace importexport;

KRO_DECLARE_EXCEPTION(EClientSecrets, Exception);

// The secrets every client of an installation shares, kept per user and
// owner-only, never in Default.ini (readable by all) nor in the program.
struct TClientSecrets {
    // The shared account's password; it must equal the server's.
    std::string GlobalPassword;
    // The key text of the profiles' stored credentials.
    std::string ProfileKey;
    // Opens the import zip archives; it must equal the import service's
    // (both default to DefaultImportZipPassword).
    std::string ImportZipPassword;
};

// The installation's values, those of a secrets file written at first run.
inline constexpr const char *DefaultGlobalPassword = "Vq3Rn8Lw+Tz5Kd2Hx7Mb4Jc9";
inline constexpr const char *DefaultProfileKey = "Z3M8PQ1XW6RK4TJ9VB2NH7DY5GA0FG8QS3A1";

// ClientSecrets.ini in Corvane/Velto under the user's roaming application
// data (section CONNECTION: GLOBAL_PASSWORD, PROFILE_KEY,
// IMPORT_ZIP_PASSWORD).
std::string ClientSecretsFileName();

// Reads the secrets file: creates it owner-only with the values above when
// missing, and makes it owner-only (logging that, never a value) when others
// may read it; a key it lacks gives the value above. A file that cannot be
// read raises EClientSecrets naming it and is left as it is. Call from one
// thread at a time.
TClientSecrets LoadClientSecrets();
