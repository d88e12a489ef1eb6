#pragma once

#include "KroShare/uServiceShell.h"
#include "tools/controllerbackup/uControllerBackup.h"

using namespace kroshare;

// The program CvControllerBackup: a foreground daemon by default (a systemd
// unit runs it; SIGTERM or SIGINT stops it, SIGUSR1 pauses and SIGUSR2
// continues it), or the small window with "-app". Both drive one
// TControllerBackup through TCvControllerBackup.

// The backup as the service shell drives it: Run resumes and Stop pauses
// (the shell frees the core after its Stop). The worker keeps its own time,
// so the shell's loop has nothing to tick.
class TControllerBackupCore : public TControllerBackup {
public:
    using TControllerBackup::TControllerBackup;
    void Run() { Resume(); }
    void Stop() { Pause(); }
    bool Enabled() const { return false; }
    void TimerCallback() {}
};

// The backup service's texts in the operating system's log ("CvControllerBackup").
extern const TServiceTexts ControllerBackupServiceTexts;

// The service events of the backup service around one TControllerBackup
// (see TServiceShell). The thread that makes it owns it.
class TCvControllerBackup : public TServiceShell<TControllerBackupCore, TControllerBackupOptions> {
public:
    explicit TCvControllerBackup(TControllerBackupOptions options)
        : TServiceShell(ControllerBackupServiceTexts, std::move(options))
    {
    }

    // The backup from Start to Stop, else nullptr.
    TControllerBackup *Backup() const { return Core(); }
};

// The options of the program in its own folder.
TControllerBackupOptions ProgramControllerBackupOptions();

// Runs the backup service as a daemon on the calling (main) thread until
// SIGTERM or SIGINT; answers the exit code (0 after a stop that ran
// through, 1 after a failed start or stop).
int RunControllerBackupDaemon();
