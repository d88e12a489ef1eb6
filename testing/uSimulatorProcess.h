#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A Python simulator in a process of its own for one test, and the control
// channel to it: JSON lines over loopback TCP, one answer line per command,
// on the port that the simulator's first line ("READY {json}") names. The
// simulator's standard input stays open while this object lives (it ends
// when that closes); its standard error goes to a file that failure messages
// quote. Every failure raises through the fixture's thrower, with a message
// that names the simulator ("The R3300 simulator refused ...").
//
// Thread-safe: any thread may make control calls, one at a time through the
// control channel; construction and destruction belong to the test's thread.
class TSimulatorProcess {
public:
    // Raises the fixture's own exception with the message; never returns.
    using TThrower = void (*)(const std::string &message);

    struct TSettings {
        std::string Name;     // as the messages call it: "R3300 simulator"
        std::string FileTag;  // names its error file: "r3300sim"
        std::vector<std::string> Arguments;  // for /usr/bin/python3: the script and its options
        std::size_t MaxReply = 0;  // the longest control answer taken, in bytes
        TThrower Throw = nullptr;
    };

    // Returns once the simulator has written its READY line (at most 10 s)
    // and the control channel is connected; otherwise stops it and raises.
    explicit TSimulatorProcess(TSettings settings);
    // Asks the simulator to quit, then ends it by signals if it lingers.
    ~TSimulatorProcess();
    TSimulatorProcess(const TSimulatorProcess &) = delete;
    TSimulatorProcess &operator=(const TSimulatorProcess &) = delete;

    // A field of the READY document; a missing one, or one of another type,
    // raises "The ... started with an unexpected line".
    int ReadyNumber(const char *field) const;
    std::string ReadyText(const char *field) const;

    // Sends the command ({"cmd": name, ...}) and answers the simulator's
    // reply; a reply that is not {"ok": true, ...} raises.
    nlohmann::json Call(const nlohmann::json &command);

    // The control channel carries byte texts as strings whose code points
    // are the bytes.
    static std::string BytesToJsonText(std::string_view bytes);
    std::string JsonTextToBytes(std::string_view text) const;

private:
    [[noreturn]] void Fail(const std::string &message) const;
    void Start();
    void ReadReady();
    void ConnectControl();
    void Stop() noexcept;
    std::string ErrorText() const;

    // Constant after construction (the destructor closes them).
    TSettings FSettings;
    std::filesystem::path FErrorFile;  // the simulator's standard error
    pid_t FPid = -1;
    int FInput = -1;   // the simulator's standard input: it ends when this closes
    int FOutput = -1;  // its standard output, for the READY line
    int FControl = -1;
    std::string FReadyLine;  // without its line end

    // Held for each control call, over the traffic on FControl.
    std::mutex FControlLock;
    // Guarded by FControlLock.
    std::string FReceived;  // control replies read ahead
};
