/*
 * Gives the export formats one interface, so that a caller can save without knowing the format.
 * The base holds the inputs; a concrete format implements every Save, if only with an empty body,
 * and reaches the inputs through DeviceInputs().
 */
#pragma once

#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// A file format of exported data. It keeps a copy of the measurement inputs
// that the measurement files describe; each Save writes one file.
class TExporterFileFormat {
public:
    // Inputs added to the caller's list later are not part of the copy.
    explicit TExporterFileFormat(const TDeviceInputs &deviceInputs);
    virtual ~TExporterFileFormat() = default;
    TExporterFileFormat(const TExporterFileFormat &) = delete;
    TExporterFileFormat &operator=(const TExporterFileFormat &) = delete;

    // The reference is valid as long as this object lives.
    const TDeviceInputs &DeviceInputs() const { return FDeviceInputs; }

    virtual void SaveSummaries(const TDeviceInputSummarys &summaries, const std::string &path) const = 0;
    // The headers are the recordings, the details their samples; a detail names its header by key.
    virtual void SaveCharges(const TDeviceInputDataHeaders &headers, const TDeviceInputDataDetails &details,
                             const std::string &path) const = 0;
    virtual void SaveDischarges(const TDeviceInputDataHeaders &headers, const TDeviceInputDataDetails &details,
                                const std::string &path) const = 0;
    virtual void SaveAlarms(const TCvEvents &alarms, const std::string &path) const = 0;
    virtual void SaveSiteLogs(const TSiteLogs &siteLogs, const std::string &path) const = 0;
    virtual void SaveCommStats(const TSiteCommStatses &commStats, const std::string &path) const = 0;
    virtual void SaveDeviceInputs(const TCvR3300s &r3300s, const TSiteInfoes &siteInfoes,
                                  const std::string &path) const = 0;

private:
    TDeviceInputs FDeviceInputs;
};

} // namespace model
