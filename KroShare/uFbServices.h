#pragma once

#include <functional>
#include <string>

namespace kroshare {

// The database engine's maintenance services on the local server: backup,
// restore and repair. They run through the server's service manager (host
// "localhost" over TCP/IP), never the embedded engine, and take the
// credentials in the service request, never on a command line. Files named
// here are opened by the server as its own user, so they must lie where that
// user can read and write.
//
// Each call blocks until the engine has finished; the engine's verbose lines
// reach `verbose` one by one on the calling thread, in the order the engine
// wrote them. Failures, the engine's refusals among them, raise EFbError
// with the engine's message and its first status code (GDSCode).
//
// Objects hold no connection between calls; one thread uses an object.

struct TFbServiceParams {
    std::string Host = "localhost";
    std::string User;
    std::string Password;
};

// One verbose line of a service, without its line break.
using TFbServiceVerbose = std::function<void(const std::string &line)>;

// Writes a backup of `database` (a file path on the server) into the one
// file `backupFile`; with `verbose` empty the engine is not asked for lines.
void FbBackupDatabase(const TFbServiceParams &params, const std::string &database, const std::string &backupFile,
                      const TFbServiceVerbose &verbose = {});

// How a restore treats the database file.
struct TFbRestoreOptions {
    // Make a new database file; the engine refuses when one exists, unless
    // Replace is set as well.
    bool Create = true;
    bool Replace = false;
};

// Restores `database` (a file path on the server) from `backupFile`. A
// backup that stops short is restored by the engine without complaint into a
// database it leaves shut down; that raises EDatabaseError, so a restore
// that returns has brought back the whole backup. Where no file was before,
// a failed restore drops what it made (FbDropDatabase).
void FbRestoreDatabase(const TFbServiceParams &params, const std::string &backupFile, const std::string &database,
                       TFbRestoreOptions options, const TFbServiceVerbose &verbose = {});

// Drops `database` (a file path on the server) through the server, waiting
// up to 10 s while the server still refuses it (a service that has just
// ended may hold it a moment). Answers whether it is gone. A database file
// must never be unlinked behind the server's back: while the server holds
// it open, a new file that gets the same inode is taken for the old
// database.
bool FbDropDatabase(const TFbServiceParams &params, const std::string &database);

// The repair service's options, each the engine's option of that name.
struct TFbRepairOptions {
    bool ValidateDatabase = false;
    bool ValidateFull = false;
    bool Sweep = false;
    bool Mend = false;
    bool ListLimboTransactions = false;
    bool CheckDatabase = false;
    bool IgnoreChecksums = false;
    bool KillShadows = false;
};

// Runs the repair service with `options` on `database` (a file path on the
// server); what the engine reports reaches `verbose` line by line.
void FbRepairDatabase(const TFbServiceParams &params, const std::string &database, TFbRepairOptions options,
                      const TFbServiceVerbose &verbose = {});

} // namespace kroshare
