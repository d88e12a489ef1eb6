#pragma once

#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"

#include <string>
#include <string_view>

namespace importexport {

// Turns an R3302 configuration document into configuration details: the
// system name and address, the device inputs and a controller record of
// monitor type 2 with key -1 and its connection disabled. Holds nothing
// between calls; any thread.
class TSiteConfigurationFromJSON {
public:
    // A document that cannot be read raises its reader's error and leaves
    // the details as they were.
    void LoadConfigurationFromString(std::string_view text, TSiteConfigurationDetails &details) const;
    void LoadConfigurationFromFile(const std::string &fileName, TSiteConfigurationDetails &details) const;
};

} // namespace importexport
