#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uProgramFolder.h"
#include "reportserver/uReportServerNamespace.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace reportserver {

// The launcher could not be created; the message says why.
KRO_DECLARE_EXCEPTION(EReportLauncher, Exception);

struct TReportLauncherOptions {
    // reports.ini, the report programs, the credentials store and the
    // trigger files; relative folders of reports.ini are joined to it.
    std::filesystem::path BaseFolder = platform::ProgramFolder();
    // "-ds": the discharge-summary thread works at full speed.
    bool StatsFullSpeed = false;
};

// The report server's engine: at each tick it launches report programs for
// requested report items, watches, times out and cancels them, makes report
// items from its schedules, hands finished scheduled reports to the e-mail
// drop folder and cleans up old items and report files.
//
// One thread owns it: the thread that creates it (which takes that thread's
// item access) runs, stops, ticks and destroys it. The owner calls
// TimerCallback every TimerInterval while it is enabled, never two at once.
// One launcher at a time in the process: it sets up the process's database
// access.
class TReportLauncher {
public:
    static constexpr std::chrono::milliseconds TimerInterval{5000};

    // Reads reports.ini and the credentials store of the base folder, opens
    // the database and, with statistics on, starts the discharge-summary
    // thread; created disabled. A failure is logged ("Exception creating
    // report launcher. Version:…") and raised as EReportLauncher.
    explicit TReportLauncher(TReportLauncherOptions options);
    // Running report programs go on; the discharge-summary thread is
    // stopped and waited for.
    ~TReportLauncher();
    TReportLauncher(const TReportLauncher &) = delete;
    TReportLauncher &operator=(const TReportLauncher &) = delete;

    // Enables and disables the ticks.
    void Run();
    void Stop();
    bool Enabled() const;

    // One tick of the engine's work; errors are logged, never raised.
    void TimerCallback();

    // The window's test button: saves a requested test report item of the
    // type, which a later tick launches.
    void AddTestReportItem(int reportType);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace reportserver
