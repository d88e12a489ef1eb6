#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "server/jobs/uCvJobThread.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace model {
class TDeviceInputs;
class TMonoblockRTData;
class TMonoblockRTDatas;
class TReadingStatusResults;
class TStringLimit;
class TStringLimits;
class TStringRTData;
class TStringRTDatas;
} // namespace model

namespace kroshare {
class TIntegerItems;
class TItem;
class TItems;
} // namespace kroshare

namespace server {

class TVeltoServerEngine;
struct TServerParameters;

// What a reading-status thread takes from the server's settings.
struct TReadingStatusOptions {
    // [STATUS SCHEDULE] READING_STATUS_PASSES: a reading is reported only
    // when every pass of its string finds it out of limits.
    int Passes = 3;
    // READING_STATUS_PERSIST: the diagnostic files of each check.
    bool Persist = false;
    // READING_STATUS_LEGACY_VERSIONS: controllers of this firmware or older
    // are read through their monoblock statistics blocks.
    std::string LegacyVersions = "v2.3.52";
    // [DEBUGING] DASHBOARD_END_STAGE and DASHBOARD_STATUS_END_STAGE: the last
    // stage of the controller check and of the monoblock check that runs;
    // 0 runs every stage.
    int EndStage = 0;
    int StatusEndStage = 0;
    // [LOG] LogDashboard, which clients switch while the server runs. Must
    // outlive the thread; none, no lines.
    const std::atomic<bool> *LogDashboard = nullptr;
    // Where the diagnostic files go (created when missing): the folder
    // "dashboard" under the program folder.
    std::filesystem::path DashboardFolder;
};

// The options of the running server. The logging switch points into
// `parameters`, which must outlive every thread.
TReadingStatusOptions ReadingStatusOptionsFromServerParameters(const TServerParameters &parameters);

// Makes the job manager start a TReadingStatusThread with these options and
// its services for each status reading it takes from its queue.
void RegisterReadingStatusThread(TReadingStatusOptions options);

// The dashboard status check of one R3300: on its own thread, with its own
// item access and engine, it marks the controller and its strings in the
// status cache, reads each string's live values several times in a row,
// and hands the readings found out of limits in every pass to the alarm
// manager as dashboard results. Whatever the check does, it then asks the
// alarm manager to compare the controller's dashboard events and takes the
// controller off the manager's waiting readings; the frame's termination
// step takes it off the working and busy lists.
//
// Every operation belongs to the thread itself, after the manager resumed it.
class TReadingStatusThread : public TCvReadingStatusJobThread {
public:
    TReadingStatusThread(const TServerServices &services, TReadingStatusOptions options);
    ~TReadingStatusThread() override;

protected:
    void Execute() override;

private:
    // What the monoblock check of a pass reads.
    struct TMonoblockChoice;

    void ProcessR3300ReadingStatus();
    // One string: its passes, its results and its state.
    // Without limits the string's own readings are not checked.
    void CheckString(int stringNumber, const TStringLimit *limits);
    void CheckStringStatus(const TStringRTData &live, const TStringLimit &limits, TDateTime monitorTime);
    void CheckStatus(int stringNumber, const std::string &mode, TDateTime monitorTime);
    // On the first pass every monoblock of the string, on later ones those
    // of the findings kept, each with its inputs.
    void ChooseMonoblocks(TMonoblockChoice &choice) const;
    void IsMBStatusOk(const TMonoblockRTData &record, const std::string &mode, double idleLimit,
                      TDateTime monitorTime);
    // Appends a finding of the current string to the pass results.
    void AddResult(int monoblock, int readingType, double value, double low, double high, const std::string &mode,
                   TDateTime monitorTime);

    // Latches false once the thread is asked to end or the controller's
    // communication is off or its connection closed.
    bool ContinueReadingStatus();
    // Whether the pool's connection to the controller is open; false when
    // the pool refuses.
    bool SiteIsConnected() const;
    bool StageRuns(int stage) const;
    bool StatusStageRuns(int stage) const;
    bool LogDashboard() const;
    // "[Dashboard][ProcessR3300ReadingStatus][ID:<id>]" + text, with
    // LogDashboard on.
    void DashboardLog(std::string_view text) const;
    void SetControllerStatus(int statusType, const std::string &status);
    void SetStringStatus(int stringNumber, const std::string &status);
    void SetEveryStringStatus(const std::string &status);

    // The diagnostic files: the record XML of a record or a list in the
    // dashboard folder. A file that cannot be written is logged; the check
    // goes on.
    void Persist(std::string_view kind, const TItem &record);
    void Persist(std::string_view kind, const TItems &records);
    void WriteDiagnosticFile(std::string_view kind, const std::string &text);
    void PersistActiveAlarms();
    void PersistSiteInfo();
    void LogPersistFailure(std::string_view kind, const std::exception &e) const;

    // Constant after construction.
    const TReadingStatusOptions FOptions;

    // The thread's own. The engine lives on the thread's stack while the
    // check runs, inside the thread's hold on its item access.
    TVeltoServerEngine *FEngine = nullptr;
    std::unique_ptr<TDeviceInputs> FVoltageDeviceInputs;
    std::unique_ptr<TDeviceInputs> FImpedanceDeviceInputs;
    std::unique_ptr<TDeviceInputs> FMBPostTempDeviceInputs;
    std::unique_ptr<TMonoblockRTDatas> FMBStats;
    std::unique_ptr<TStringRTDatas> FStringData;
    std::unique_ptr<TIntegerItems> FImpLimitsTable;
    std::unique_ptr<TStringLimits> FStringLimits;
    std::unique_ptr<TReadingStatusResults> FReadingStatusResults;
    std::unique_ptr<TReadingStatusResults> FReadingStatusPassResults;
    std::unique_ptr<TReadingStatusResults> FReadingStatusTotalResults;
    TIntegerList FSiteMBStrings;
    TDateTime FStartTime;
    // The registry's, read at the start of the check.
    std::string FSiteName;
    std::string FSoftwareVersion;
    int FCurrentString = 0;
    int FCurrentPass = 0;
    bool FContinueReadingStatus = true;
};

} // namespace server
