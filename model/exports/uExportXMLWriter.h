#pragma once

#include "model/exports/uExportItem.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Collects copies of records into one export item and writes it as an XML
// export file (uExportItemPersistence.h). The lists without an Add
// operation are filled through ExportItem().
class TExportXMLWriter {
public:
    TExportXMLWriter();

    TExportItem &ExportItem() { return *FItems.GetItem(0); }
    const TExportItem &ExportItem() const { return *FItems.GetItem(0); }

    // Appends a copy of each controller (site) whose key the export item does
    // not hold yet, in the given order.
    void AddR3300s(const TCvR3300s &r3300s);
    void AddSiteInfoes(const TSiteInfoes &siteInfoes);
    // Appends copies of the inputs, last to first, each to the list of its
    // own kind unless that list holds its key already. Inputs of a kind that
    // has no list (the base class, derived kinds, lithium kinds) are left out.
    void AddDeviceInputs(const TDeviceInputs &deviceInputs);
    // Each replaces its list's content with copies of the given records.
    void AddDataHeaders(const TDeviceInputDataHeaders &headers);
    void AddDataDetails(const TDeviceInputDataDetails &details);
    void AddDataSummaries(const TDeviceInputSummarys &summaries);

    // EInOutError when the file cannot be created or written.
    void SaveToFile(const std::string &path) const;

private:
    TExportItems FItems;
};

} // namespace model
