#pragma once

#include "KroShare/uFbClient.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

// The check the database upgrade runs before it restarts the system: when
// one of the report programs is running, every report item is deleted and
// a restart is asked for. It tells its caller through two text files beside
// the program, "<program>-detail.txt" (one timed line per event) and
// "<program>-result.txt" (the outcome line). Every failure raises; the
// program turns it into the failure lines and its exit code.
class TVeltoUpgrade {
public:
    // The program's command-line arguments (it takes none).
    explicit TVeltoUpgrade(std::vector<std::string> arguments);
    ~TVeltoUpgrade();
    TVeltoUpgrade(const TVeltoUpgrade &) = delete;
    TVeltoUpgrade &operator=(const TVeltoUpgrade &) = delete;

    // Opens the files, reads both settings files and attaches.
    void Prepare();
    void OpenLogFiles();
    void ReadUpgradeIni();
    // The value of the key in Drevanth.ini; a missing key raises.
    std::string ReadIniValue(const std::string &section, const std::string &key);
    void ReadServerIni();
    void ConnectDatabase();
    // Raises "Install requested restart" after clearing the report items
    // when a report program runs.
    void CheckReports();
    // Logs every report program found running.
    bool ReportProgramRunning();
    void ClearReportItems();

    // A detail line: the time, two blanks and the text.
    void LogDetail(const std::string &text);
    // The result line: the text, a blank and the time in parentheses.
    void LogResult(const std::string &text);
    // The local time as "dd/mm/yyyy hh:nn:ss".
    static std::string TimeStamp();

    // The step named in the failure line; set once the files are open.
    const std::string &Step() const { return FStep; }
    // Set once the report items are (being) deleted.
    bool RestartRequested() const { return FRestartRequested; }

private:
    std::vector<std::string> FArguments;
    std::string FProgramFolder;
    std::string FProgramName;
    std::ofstream FDetailFile;
    std::ofstream FResultFile;
    std::string FUpgradeIniPath;
    std::string FServerIniPath;
    std::string FDatabase;
    std::optional<TFbAttachment> FAttachment;
    std::string FStep;
    bool FRestartRequested = false;
};

// The report programs the check looks for, by executable name.
const std::vector<std::string> &ReportProgramNames();
// Whether the executable name is one of them: letter case is ignored, and
// so is a ".exe" on either side.
bool IsReportProgram(const std::string &executableName);
