#pragma once

#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace server {

struct TServerParameters;
class TVeltoServerEngine;

// What the disk-space watch remembers from one run to the next.
// The queue thread's alone: every disk-space action runs there.
struct TDiskSpaceWatchState {
    // No low space has been found yet in this program run.
    bool FirstFinding = true;
};

// The free bytes of the file system that is watched; raises when it cannot
// tell.
using TFreeSpaceSource = std::function<std::uint64_t()>;

struct TCvActionDiskSpaceOptions {
    // Whole megabytes: at or below the trigger logging stops and an alarm is
    // raised; at or above the clear threshold both are undone.
    int ThresholdTriggerMB = 1000;
    int ThresholdClearMB = 2000;
    // Required: the program's is FreeBytesOfFolder of the base folder.
    TFreeSpaceSource FreeBytes;
    // Shared by the actions of one program run.
    std::shared_ptr<TDiskSpaceWatchState> State = std::make_shared<TDiskSpaceWatchState>();
};

// The bytes the server may still write on the file system that holds the
// folder (statvfs); raises EOSError when the folder cannot be asked.
std::uint64_t FreeBytesOfFolder(const std::string &folder);

// The [DISK SPACE] thresholds, the file system of the base folder and the
// process's watch state.
TCvActionDiskSpaceOptions DiskSpaceOptionsFromServerParameters(const TServerParameters &parameters);

// "ACTION_DISK_SPACE": watches the free space of the server's disk. When it
// runs low, both log switches go off (a full disk must not be written) and
// a "Low Disk Space" event (1012, controller 0) is raised in state "L  ";
// once space is back above the clear threshold, logging comes back and the
// event is auto-cleared. The first low finding of a program run only stops
// logging; the event follows at the next run.
//
// The data is "<id>,<flag>", the flag making it urgent; the id is not used.
//
// Not thread-safe, like every action: the queue thread runs it.
class TCvActionDiskSpace : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_DISK_SPACE"; }

    // The services must outlive the action.
    TCvActionDiskSpace(const TServerServices &services, TCvActionDiskSpaceOptions options);
    ~TCvActionDiskSpace() override;

protected:
    // A failing query of the stored alarms raises before any switch moves.
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
    const TCvActionDiskSpaceOptions FOptions;
    // The watch's own engine, made with the action.
    const std::unique_ptr<TVeltoServerEngine> FOwnEngine;
};

} // namespace server
