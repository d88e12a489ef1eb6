#pragma once

#include "KroShare/uKroLog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kroshare;

// Collects every log entry while it exists. The sink is process-wide, so
// one capture at a time. Thread-safe: entries arrive from any thread and are
// read under one lock; the store is static, so a thread still logging as the
// capture goes finds it intact.
class TLogCapture {
public:
    struct TLine {
        std::string Message; // without the tag columns
        TKroLogType Level;
    };

    TLogCapture()
    {
        Clear();
        KroLogSetSink(&Append);
    }
    ~TLogCapture() { KroLogSetSink(nullptr); }
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    static std::vector<TLine> Lines()
    {
        std::lock_guard guard(Lock());
        return Store();
    }

    // The messages that contain the text.
    static std::vector<TLine> Containing(std::string_view text)
    {
        std::vector<TLine> found;
        for (TLine &line : Lines())
            if (line.Message.find(text) != std::string::npos)
                found.push_back(std::move(line));
        return found;
    }

    // Waits until that many messages contain the text; false after the limit.
    static bool WaitFor(std::string_view text, std::size_t count = 1,
                        std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock guard(Lock());
        return Arrived().wait_for(guard, limit, [&] {
            return static_cast<std::size_t>(std::count_if(Store().begin(), Store().end(), [&](const TLine &line) {
                       return line.Message.find(text) != std::string::npos;
                   })) >= count;
        });
    }

    static void Clear()
    {
        std::lock_guard guard(Lock());
        Store().clear();
    }

private:
    static std::mutex &Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::condition_variable &Arrived()
    {
        static std::condition_variable arrived;
        return arrived;
    }
    static std::vector<TLine> &Store()
    {
        static std::vector<TLine> lines;
        return lines;
    }
    static void Append(const std::string &entry, TKroLogType level)
    {
        // Entries read TAB + thread name + TAB + message.
        const auto tab = entry.find('\t', 1);
        std::lock_guard guard(Lock());
        Store().push_back({tab == std::string::npos ? entry : entry.substr(tab + 1), level});
        Arrived().notify_all();
    }
};

// The captured messages at the level that contain the text, in order.
inline std::vector<std::string> Logged(std::string_view text, TKroLogType level)
{
    std::vector<std::string> messages;
    for (TLogCapture::TLine &line : TLogCapture::Containing(text))
        if (line.Level == level)
            messages.push_back(std::move(line.Message));
    return messages;
}
