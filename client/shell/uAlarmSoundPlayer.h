#pragma once

#include <memory>
#include <string>

// Plays the dashboard's alarm sound: one file, asynchronously, once or in
// a loop until stopped. Playing again restarts with the new file.
//
// Window thread only.
class IAlarmSoundPlayer {
public:
    virtual ~IAlarmSoundPlayer() = default;

    virtual void Play(const std::string &fileName, bool loop) = 0;
    virtual void Stop() = 0;
};

// The player of the program: Qt Multimedia's sound effect on the default
// audio output. A file it cannot read plays nothing and is logged.
std::unique_ptr<IAlarmSoundPlayer> CreateAlarmSoundPlayer();
