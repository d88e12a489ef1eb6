#pragma once

#include "KroShare/uIntegerItem.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/settings/uServerNamespace.h"

#include <initializer_list>

namespace model {
class TCvR3300;
class TDeviceInput;
class TDeviceInputs;
class TStringLimits;
} // namespace model

namespace server {

class TMemoryDownloadWorkerThread;
class TServerServices;
class TVeltoServerEngine;

// The limits, baselines and mapping downloads of one job (download types 4
// and 5): the controller's alarm limits copied into the stored measurement
// inputs (for an R3302 also their names, the controller's versions and the
// ohmic baselines), and an R3300's module positions into the inputs'
// connection texts. A job of string -2 covers every string of the
// controller.
//
// Each download announces its begin and end on the local bus with the
// controller id and hands the job back exactly once: a limits download as
// done or, after a failure, for a retry; the mapping download always as
// done.
//
// One object serves one run on the worker's thread.
class TLimitsDownload {
public:
    // `worker` is borrowed for the run: it must outlive the object.
    TLimitsDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker);

    // R3300 limits job: the site check, the inputs brought to the current
    // model, then the download of the controller's register set.
    void ProcessR3300LimitsUpdate();
    // Whether the controller keeps the older register set: not among the
    // engine's controllers, or software at most "v2.3.59" (a version that
    // does not read compares equal).
    static bool IsLegacyRegister(TVeltoServerEngine &engine, int r3300Id);
    // Older register set: monoblock-voltage limits from the limit table by
    // each monoblock's indexes, 250 ms (the option) after each monoblock.
    void DownloadMonitorLimitsForR3300();
    // Newer register set: string voltage, current and ambient temperature
    // limits, then per monoblock its voltage, ohmic value, ohmic baseline
    // and post-temperature limits from its extended configuration.
    void DownloadMonitorLimits();
    // R3302 limits job: limits, names and descriptions, versions, the ohmic
    // baselines (sub-type 0 with the baseline option on).
    void DownloadMonitorLimitsForR3302();
    // Each string's ohmic baselines from the average of its newest
    // continuous-log summary; a string that fails is logged and the next
    // one follows.
    void DownloadMonitorBaselinesForR3302();
    // R3300 mapping job: each monoblock's module position into the
    // connection texts of its voltage, ohmic value and post-temperature
    // inputs; clears the controller's configuration-updating flag.
    void ProcessConnectionStrings();

private:
    int R3300ID() const;
    int JobString() const;
    bool AllStrings() const { return JobString() == -2; }
    // The inputs of the types, type by type in the order given, of the job's
    // string (of every string for -2).
    void FetchInputs(std::initializer_list<int> deviceTypes, TDeviceInputs &inputs);
    // The controller's string limits of the strings the inputs lie on.
    void ReadSiteLimits(const TDeviceInputs &inputs, TStringLimits &limits);
    void LogMBLimitsTable() const;
    // Percent of a whole, halves to the even number.
    void SetProgress(int done, int total);
    // Raises once the worker is asked to end, so that a job stopped between
    // monoblocks is retried later rather than done.
    void StopWhenAsked() const;
    // Newer register set: the string inputs, one by one.
    void UpdateStringLimits(TDeviceInputs &stringInputs);
    void UpdateStringInputLimits(TDeviceInput &input);
    void UpdateMonoblockInputLimits(TDeviceInput &input, const TMBConfig &config, const TStringLimits &limits);
    void ExportStructure(int r3300Id);
    void ExportStructure(const TCvR3300 &controller, const TDeviceInputs &inputs);
    void UpdateStringBaselines(int stringNumber);
    void UpdateConnectionStrings(const TCvR3300 &controller, int stringNumber, int firstMB, int lastMB);

    // Constant after construction.
    const TServerServices &FServices;
    TMemoryDownloadWorkerThread &FWorker;

    // The run's: the controller's limit tables.
    TMBLimitsTable FMBLimitsTable;
    TIntegerItems FImpLimitsTable;
};

} // namespace server
