#pragma once

#include "client/shell/uAlarmSoundPlayer.h"

#include <memory>
#include <string>
#include <vector>

// What a recording sound player was asked, in order: "play <file>",
// "loop <file>" or "stop". Shared between the player the dashboard owns and
// the test that reads it.
struct TSoundCalls {
    std::vector<std::string> Calls;
    // Whether the last call started a sound.
    bool Playing() const { return !Calls.empty() && Calls.back() != "stop"; }
};

// Plays nothing and records every call. The test's thread (the window thread).
class TRecordingSoundPlayer final : public IAlarmSoundPlayer {
public:
    explicit TRecordingSoundPlayer(std::shared_ptr<TSoundCalls> calls) : FCalls(std::move(calls)) {}

    void Play(const std::string &fileName, bool loop) override
    {
        FCalls->Calls.push_back((loop ? "loop " : "play ") + fileName);
    }
    void Stop() override { FCalls->Calls.push_back("stop"); }

private:
    std::shared_ptr<TSoundCalls> FCalls;
};
