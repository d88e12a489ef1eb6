#pragma once

#include "client/foundation/uVeltoClientTimer.h"

#include <fstream>
#include <functional>
#include <string>

// Fetches one of the server's log files into a local file, one part of at
// most PartSize bytes per tick of a 1 ms soft timer, so the window stays
// live. The position moves on by the bytes the server sent; an empty part
// before the end (the server's answer to a read it refused or failed) and a
// failed call each end the transfer with one message. The bytes written so
// far stay in the file. Window thread only, like its timer.
class TLogFileDownload {
public:
    static constexpr int PartSize = 16384;

    // Called after each part is written, and once a transfer has ended,
    // however it ended.
    void SetOnProgress(std::function<void()> onProgress) { FOnProgress = std::move(onProgress); }
    void SetOnEnd(std::function<void()> onEnd) { FOnEnd = std::move(onEnd); }

    // Creates (or replaces) localFile and starts fetching serverFile, whose
    // size the server listed. False, with a message, when the local file
    // cannot be created; a running transfer is ended first.
    bool Start(const std::string &serverFile, int size, const std::string &localFile);
    // Ends the transfer; the file keeps what was written.
    void Cancel() { End(); }

    bool Running() const { return FOutput.is_open(); }
    int Position() const { return FPosition; }
    int Length() const { return FLength; }
    // The progress bar's range and place, in whole kilobytes; 0 when idle.
    int ProgressMax() const { return FLength / 1024; }
    int Progress() const { return Running() ? FPosition / 1024 : 0; }

private:
    void Tick();
    void End();

    TVCTimer FTimer;
    std::function<void()> FOnProgress;
    std::function<void()> FOnEnd;
    std::string FServerFile;
    int FPosition = 0;
    int FLength = 0;
    std::ofstream FOutput;  // open while a transfer runs
};
