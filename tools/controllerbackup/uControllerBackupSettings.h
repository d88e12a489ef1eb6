#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <filesystem>
#include <string>

using namespace kroshare;

// The settings file is missing, or the backup folder cannot be made.
KRO_DECLARE_EXCEPTION(EControllerBackupSettings, Exception);

// CvControllerBackup.ini with the monitoring server's settings it shares.
struct TControllerBackupSettings {
    // [Database] Name; empty or missing: the monitoring server's database.
    std::string Database;
    // [Database] DLL: read for the settings' sake; the program links the
    // Firebird client.
    std::string DatabaseDLL;
    // [Main] BackupPath; relative to the base folder, Backups/Controllers
    // when missing.
    std::filesystem::path BackupPath;
    // [Main] Schedule: the time of day after which the daily run starts, in
    // the server's form ("h:n" or "h:n:s"); 22:00 when it is in no such form.
    TDateTime Schedule = TDateTime(22.0 / 24.0);
    // [Main] TLS_VALIDATE_CONTROLLER_CERTIFICATE, off as the server's.
    bool ValidateCertificate = false;
    // The server's [DIRECTORIES] LOG, shared by the daemons.
    std::filesystem::path LogFolder;
};

// Reads the settings of the program in `baseFolder`. Raises
// EControllerBackupSettings "Missing INI file:" + path without the file.
TControllerBackupSettings ReadControllerBackupSettings(const std::filesystem::path &baseFolder);
