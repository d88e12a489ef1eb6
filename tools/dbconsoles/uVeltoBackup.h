#pragma once

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

namespace dbconsoles {

enum class TOperation { opBackup = 1, opRestore = 2 };

// The core of the backup console Ambrisk and the restore console Wenmarch:
// the database and backup folder come from the server's CvMonitorServer.ini,
// the account from the credentials store beside the program, and the
// engine's service runs through the local server. Each run leaves its log,
// "<DDMMMYY>_<operation>.log", in the backup folder (the program's folder
// when that one does not exist).
class TdmVeltoBackup {
public:
    // The server's settings file lies in the folder of the first argument,
    // else beside the program; "-v" in any position prints the engine's
    // lines.
    explicit TdmVeltoBackup(const std::vector<std::string> &arguments);

    int Run() { return Execute(TOperation::opBackup); }
    int Restore() { return Execute(TOperation::opRestore); }
    // The process's exit code: 0 after success, after an engine error its
    // ExitCode, after any other failure 1.
    int Execute(TOperation operation);
    // The engine's code (the low 16 bits of its status) when it lies in
    // 1..255, else 1.
    static int ExitCode(std::intptr_t engineStatus);

    // [SERVER] "DATABASE" as a file path; raises when it is empty.
    std::string GetDBFilename() const;
    // [SERVER] "BACKUP PATH"; the program's folder when empty.
    std::string GetBackupPath() const;
    // [GENERAL] "FILENAME" of Wenmarch.ini beside the program; raises when
    // it is empty.
    static std::string GetRestoreFilename();

    static std::string GetBackupFilename(TDateTime now);
    static std::string GetHost() { return "localhost"; }
    static std::string GetDateStamp(TDateTime now);
    static std::string GetTimeStamp(TDateTime now);

    const std::string &IniFilename() const { return FIniFilename; }
    bool OutputVerbose() const { return FOutputVerbose; }

private:
    void LoadUsernameAndPassword();
    void UIBBackupVerbose(const std::string &line);
    void ReportFailure(const std::string &operation, const std::string &message, std::intptr_t engineCode);
    void SaveLog(const std::string &operation, TDateTime now) const;

    std::vector<std::string> FLog;
    std::string FIniFilename;
    std::unique_ptr<TIniFile> FIniFile;
    bool FOutputVerbose = false;
    std::string FUsername;
    std::string FPassword;
};

// The body of both programs: a core on the process's arguments running
// `operation`. A failed start-up is printed and answers 1.
int RunConsole(TOperation operation);

} // namespace dbconsoles
