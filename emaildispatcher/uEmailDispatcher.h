#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "platform/uProgramFolder.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace emaildispatcher {

struct TEmailDispatcherOptions {
    // CvEmailDispatcher.ini, EmailIds.txt, the credentials store and the
    // e-mail folders; relative folders of the settings are joined to it.
    std::filesystem::path BaseFolder = platform::ProgramFolder();
    // The threads' periods and pauses; tests shorten them.
    std::chrono::milliseconds OutboxPass{3000};
    std::chrono::milliseconds PauseBeforeSend{500};
    std::chrono::milliseconds PauseBeforeOutboxStop{2500};
    std::chrono::milliseconds TestPass{5000};
    std::chrono::milliseconds HeartbeatPass{1000};
    std::chrono::milliseconds MiniHeartbeatPass{1000};
    std::chrono::milliseconds AlarmPass{1000};
    std::chrono::milliseconds DataPass{1000};
    std::chrono::milliseconds DirectDataPass{1000};
    std::chrono::milliseconds DirectDataFolderPause{10000};
    std::chrono::milliseconds ReportPass{1000};
};

// The dispatcher's core: reads the settings, opens the log, starts the
// sending thread and the producers that the settings enable, and stops them
// in order.
//
// One thread owns it: the thread that creates it starts, stops and destroys
// it. Start runs once per object.
class TEmailDispatcher {
public:
    explicit TEmailDispatcher(TEmailDispatcherOptions options);
    // Stops what still runs.
    ~TEmailDispatcher();
    TEmailDispatcher(const TEmailDispatcher &) = delete;
    TEmailDispatcher &operator=(const TEmailDispatcher &) = delete;

    // A settings file that is missing or partly unreadable gives defaults
    // (written to IniErrors.txt); raises when the dispatcher cannot run.
    void Start();
    // Ends the producers, then, after a pause, the sending thread.
    void Stop();

    // Seconds since 1970-01-01 00:00 of the local time (not UTC), rounded.
    static long long GetUnixTimestamp();
    // Seeds the process's generator with the number of the local hour; the
    // owner calls it every second (the heartbeat's archive password is
    // drawn from the generator after the same seeding).
    static void GenerateSeed();
    // The next numbers of that generator, a 32-bit Mersenne Twister
    // (std::mt19937), drawn together under the lock GenerateSeed takes, so
    // no reseeding falls between them: the heartbeat draws its archive
    // password with it, and whoever opens such an archive seeds the same
    // generator with the hour number and draws the same way.
    static std::vector<std::uint32_t> DrawRandom(std::size_t count);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace emaildispatcher
