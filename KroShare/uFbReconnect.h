#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace kroshare {

// How soon a thread tries again to reach the database after an attempt
// failed: the wait doubles from First up to Longest.
struct TFbReconnectOptions {
    std::chrono::milliseconds First{250};
    std::chrono::milliseconds Longest{30000};
};

// The renewal state of one lost attachment: whether a new one is due and
// how long to wait after a failed try. Belongs to the thread of the
// attachment.
class TFbReconnectBackoff {
public:
    explicit TFbReconnectBackoff(TFbReconnectOptions options = {}) : FOptions(options) {}

    // Whether the attachment is lost and not yet renewed.
    bool Lost() const { return FLost; }
    // A try is due at once after the loss, then after each wait.
    bool Due() const { return std::chrono::steady_clock::now() >= FNextTry; }
    std::chrono::milliseconds Wait() const { return FWait; }

    void MarkLost();
    // After a failed try: the next waits twice as long as this one.
    void Failed();
    void Renewed();

private:
    // Constant after construction.
    TFbReconnectOptions FOptions;
    bool FLost = false;
    std::chrono::milliseconds FWait{0};
    std::chrono::steady_clock::time_point FNextTry;
};

// The process's one account of database outages, so that one outage is one
// log line however many threads meet it, and its end another. An
// attachment takes a stamp when it is made; the first loss of an attachment
// made since the last outage began reports a new outage, the losses of
// older ones belong to that outage. The first renewal while an outage is
// open reports its end.
//
// Thread-safe: one lock guards the account.
class TFbOutageLog {
public:
    static TFbOutageLog &Process();

    std::uint64_t Stamp();
    void Lost(std::uint64_t stamp, const std::string &reason);
    void Renewed();
    // Whether a loss is reported and no renewal since.
    bool Open();

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::uint64_t FOutages = 0;
    bool FOpen = false;
};

} // namespace kroshare
