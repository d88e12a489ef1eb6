#pragma once

#include "client/foundation/uVeltoClientTimer.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace model {
class TConnectionInfo;
} // namespace model

// The controller configuration program: its file name, the lowest version
// the client starts, and the development build folder looked in last.
inline constexpr const char *OstrelFileName = "Ostrel";
inline constexpr const char *OstrelMinimumVersion = "1.8.0.13";
inline constexpr const char *OstrelDevelopmentFolder = "/usr/local/src/ostrel/build";

// Compares two dotted versions of any number of parts, part by part as
// numbers from the left; when one runs out with all parts so far equal, the
// two are equal (1.8.0.13 equals 1.8.0.13.5). Answers <0, 0 or >0. Raises
// EConvertError for a part that is not a number.
int CompareVersions(std::string_view a, std::string_view b);

// The folders the program is looked for in, in order: Corvane/Ostrel in the
// program-files folder, the client's folder with every "Velto Client"
// (in any case) read as "Ostrel", the client's folder, the development
// build folder.
std::vector<std::filesystem::path> OstrelFolders();

// What the command line takes from the Systems view beside the connection.
struct TOstrelCommand {
    std::string ModbusAddress;   // the text of the Modbus address entry: "247 (Master)", "1" to "15"
    std::string ConnectionType;  // the text of the "Type:" selection
    long long WindowHandle = 0;  // of the control that parents the view
    bool Installer = false;      // [GENERAL_SETTINGS] LAUNCH_CONFIG_AS_INSTALLER
    bool Debug = false;          // the client was started with "-debug"
};

// The program's argument vector for the system's connection record (socket
// or serial), without the program: joined with blanks it is the command
// line the program expects ("-l Velto -mba 247 -ct 1 -ip ..."), "-admin"
// first with Debug. Double quotes are dropped from every argument.
std::vector<std::string> OstrelArguments(const model::TConnectionInfo &connection, const TOstrelCommand &command);

// Finds the configuration program and runs copies of it, one per system at
// most as the caller keeps it, each a child process in a process group of
// its own started from its argument vector (no shell). A soft timer checks
// every CheckInterval (on the process clock) for each program's end and
// runs the end handler on the window thread with the system's id and
// whether its connection was enabled before the start; a start that fails
// ends the same way at the next check. Destroying the launcher detaches the
// handler: the programs run on and are not waited for.
//
// Made, used and destroyed on the window thread; the end handler may call
// Start, Active and Count.
class TOstrelLauncher {
public:
    using TEndHandler = std::function<void(int systemId, bool wasEnabled)>;
    static constexpr std::uint32_t CheckInterval = 100;  // ms

    explicit TOstrelLauncher(std::vector<std::filesystem::path> folders = OstrelFolders());
    TOstrelLauncher(const TOstrelLauncher &) = delete;
    TOstrelLauncher &operator=(const TOstrelLauncher &) = delete;

    // Looks for the program anew: whether it is there in OstrelMinimumVersion
    // or later. Path() names the file found, whatever its version; a program
    // without a readable version counts as missing.
    bool Exists();
    // Empty until Exists found the program.
    const std::filesystem::path &Path() const { return FPath; }

    void SetEndHandler(TEndHandler handler) { FEndHandler = std::move(handler); }
    // Starts Path() with the arguments for the system.
    void Start(int systemId, const std::vector<std::string> &arguments, bool wasEnabled);
    // Whether a program started for the system has not ended yet.
    bool Active(int systemId) const;
    int Count() const { return static_cast<int>(FRunning.size()); }

private:
    struct TRunning {
        int SystemId = 0;
        bool WasEnabled = false;
        pid_t Pid = -1;  // -1: the start failed
    };
    void CheckEnds();

    const std::vector<std::filesystem::path> FFolders;
    std::filesystem::path FPath;
    TEndHandler FEndHandler;
    std::vector<TRunning> FRunning;
    TVCTimer FTimer;
};
