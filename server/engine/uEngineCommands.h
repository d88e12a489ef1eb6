#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

namespace model {
class TConnectionInfoSocket;
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TR3302DownloadSummaryInfoes;
class TR3302TriggeredMemoryInfoes;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

// The engine's operations on commands to controllers: memory downloads, checks,
// notification changes and the memories not yet stored. Lives exactly as long
// as its engine and is used as the engine is: on the engine's one thread.
class TEngineCommands : public TEngineStore {
public:
    explicit TEngineCommands(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ==== memory downloads, reading status, statistics and the status cache ====
    //
    // Download types: 0 charge, 1 discharge, 2 long-term, 3 ohmic value,
    // 4 limits, 5 mapping. The model of a controller (1 R3300, 2 R3302) is
    // the registry's; operations for both models do nothing for another.

    // ---- download requests ----

    // Hands download jobs to the job manager; nothing for a controller whose
    // communication is off or whose configuration is being written.
    void ForceSiteMemoryDownload(int r3300Id, int stringNumber, const TIntegerList &types, bool deleteMemories);
    // Listed types in the fixed order mapping (priority 3), limits (2),
    // long-term, ohmic values (only with ohmic inputs), charge, then one job
    // per discharge memory not yet stored. A memory state that cannot be
    // read is logged and skipped.
    void ForceSiteMemoryDownloadForR3300(int r3300Id, int stringNumber, const TIntegerList &types,
                                         bool deleteMemories);
    // Limits for the whole controller (priority 2), long-term, then one job
    // per triggered log not yet stored whose mode (charge for type 0,
    // discharge for type 1) is listed, on the log's string.
    void ForceSiteMemoryDownloadForR3302(int r3300Id, int stringNumber, const TIntegerList &types,
                                         bool deleteMemories);
    // The mapping, without deleting memories.
    void ForceSiteMemoryDownloadForConnectionStrings(int r3300Id, int stringNumber);
    // For each string the controller reports.
    void ForceSiteMemoryDownloadForAllStrings(int r3300Id, const TIntegerList &types, bool deleteMemories);
    // Appends the numbers of the strings the controller reports (an R3300's
    // configured ones), in its order.
    void GetStringNumbersFromMonitor(int r3300Id, TIntegerList &stringNumbers);
    // For every controller of the registry; one that fails is logged and
    // the next one tried.
    void ForceSiteMemoryDownloadForAllR3300sAllStrings(const TIntegerList &types, bool deleteMemories);
    // Queues "ACTION_START_DOWNLOADS" on the common action queue with
    // "<controller>,<string>,<Y|N>,<types joined by .>". The same request
    // waiting already is no failure; any other request that is not queued
    // is logged at error level and raised.
    void ForceSiteMemoryCheck(int r3300Id, int stringNumber, const TIntegerList &types, bool deleteMemories);
    // Not supported: logs so and does nothing.
    void ForceAllSitesMemoryCheck();

    // ---- checks and actions ----

    // A status reading for the R3300, or for every R3300 not deleted (-2).
    void ForceSiteStatusCheck(int r3300Id);
    // "ACTION_CHECK_CONNECTIONS" with the controller's key on the common
    // action queue.
    void ForceCommsCheck(int r3300Id);
    // "ACTION_DISABLE_MONITOR_NOTIFICATION" with "<controller>,0".
    void AddDisableNotificationsJob(int r3300Id);
    // Switches the R3300's alarm notifications off and saves its
    // configuration; a failure is logged at error level, not raised.
    void DisableMonitorNotification(int r3300Id);
    // Deletes each string's charge and long-term memory, and its ohmic
    // value memory when the controller has ohmic inputs, trying every one;
    // true when all succeeded. The capacity memories stay.
    bool DeleteSiteMemories(int r3300Id);

    // ---- memories not yet stored ----

    bool MonitorHasDischargeMemories(int r3300Id);
    bool R3300HasDischargeMemories(int r3300Id);
    bool R3302HasDischargeMemories(int r3300Id);
    // Appends the trigger ids (the newest read as 0, the current memory) of
    // the string's complete capacity memories whose discharge is not stored.
    void GetR3300UndownloadedDischargeTriggerIds(int r3300Id, int stringNumber, TIntegerList &ids);
    // Appends copies of the string's (any string's for -2) triggered logs
    // that are written and not stored.
    void GetR3302UndownloadedTriggerIds(int r3300Id, int stringNumber, TR3302TriggeredMemoryInfoes &memories);
    // Appends the continuous logs of the string (any for -2) not stored,
    // each with the controller and the string asked for.
    void GetR3302UndownloadedSummaryIds(int r3300Id, int stringNumber, TR3302DownloadSummaryInfoes &summaries);
    // The triggered logs of an R3302 that is not registered, over a
    // connection of its own on the settings, closed again on every path.
    void GetR3302MemoriesList(const TConnectionInfoSocket &settings, TR3302TriggeredMemoryInfoes &memories);
    // The start of the string's current discharge memory, or of the one
    // with the trigger id.
    TDateTime GetDischargeStartTimeFromMonitor(int r3300Id, int stringNumber);
    TDateTime GetDischargeDownloadDate(int r3300Id, int stringNumber, int triggerId);
    // Read from the R3300: the input's capacity-memory headers, then its
    // charge-memory header; the samples of one of them.
    void GetDeviceInputRTHeaders(const TDeviceInput &input, TDeviceInputDataHeaders &headers);
    void GetDeviceInputRTEventMemory(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                     TDeviceInputDataDetails &details);
};

} // namespace server
