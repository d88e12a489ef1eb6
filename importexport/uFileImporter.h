#pragma once

#include "importexport/uImportExportNamespace.h"
#include "model/inputs/uDeviceInput.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace model {
class TCvEvents;
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
} // namespace model

namespace importexport {

// Called with how far the import of one file has come, from 0 to 1.
using TImportProgress = std::function<void(float)>;

// What one duplicate detection found: the positions (in the import's list)
// of the records that duplicate stored ones, and the keys of the stored
// records they duplicate.
struct TImportDuplicates {
    std::vector<int> ImportPositions;
    std::vector<int> StoredKeys;
};

// What the file importers share: the site's device inputs from the database
// and from the import, the matching of the ones to the others, duplicate
// detection and removal, and the saving of the results with fresh keys.
// One importer serves one file on one thread.
//
// Overwriting saves the file's records first and deletes the stored
// duplicates (by the keys found before) only afterwards: a failure between
// leaves two copies of the data, never none.
class TFileImporter {
public:
    // `engine` must outlive the importer. Log lines go to the named log
    // `logName`.
    TFileImporter(TVeltoServerEngine &engine, std::string logName);
    virtual ~TFileImporter() = default;
    TFileImporter(const TFileImporter &) = delete;
    TFileImporter &operator=(const TFileImporter &) = delete;

    void LoadDatabaseDeviceInputs(int siteId);
    void AddImportDeviceInputs(const TDeviceInputs &inputs);
    // The first database input with the import input's MBStringNum, MBNum
    // and DeviceType; nullptr when none.
    TDeviceInput *FindMatchingDatabaseDeviceInput(const TDeviceInput &importInput) const;

    TImportDuplicates DetectDuplicateEvents(const TDeviceInputDataHeaders &headers);
    TImportDuplicates DetectDuplicateSummaries(const TDeviceInputSummarys &summaries);
    TImportDuplicates DetectDuplicateAlarms(const TCvEvents &alarms);

    // Drop the import's duplicates (overwrite off); details go with their
    // headers.
    void RemoveEventsFromList(const TImportDuplicates &duplicates, TDeviceInputDataHeaders &headers,
                              TDeviceInputDataDetails &details);
    void RemoveSummariesFromList(const TImportDuplicates &duplicates, TDeviceInputSummarys &summaries);
    void RemoveAlarmsFromList(const TImportDuplicates &duplicates, TCvEvents &alarms);

    // Delete the stored duplicates (overwrite on), after the import's
    // records were saved. Throws when the engine fails.
    void RemoveEventsFromDatabase(const TImportDuplicates &duplicates);
    void RemoveSummariesFromDatabase(const TImportDuplicates &duplicates);
    void RemoveAlarmsFromDatabase(const TImportDuplicates &duplicates);

    // Save with fresh keys. A file whose samples fail to save has its new
    // headers deleted again before the failure goes on, so that a retry does
    // not take its data for duplicates.
    void SaveEvents(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details);
    void SaveSummaries(TDeviceInputSummarys &summaries);
    // Throws when the engine refuses the alarms.
    void SaveAlarms(TCvEvents &alarms);

    const TDeviceInputs &DatabaseDeviceInputs() const { return FDatabaseDeviceInputs; }
    const TDeviceInputs &ImportDeviceInputs() const { return FImportDeviceInputs; }

protected:
    void Log(const std::string &line) const;
    void Progress(float x) const;
    static std::string DescribeDeviceInput(const TDeviceInput &input);

    // Constant after construction.
    TVeltoServerEngine &FEngine;
    const std::string FLogName;

    // Of the current import.
    int FMonitorID = -1;
    TDeviceInputs FDatabaseDeviceInputs;
    TDeviceInputs FImportDeviceInputs;
    TImportProgress FProgress;
};

} // namespace importexport
