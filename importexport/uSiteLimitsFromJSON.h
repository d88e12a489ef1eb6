#pragma once

#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "model/limits/uR3302Limit.h"

#include <string>
#include <string_view>

namespace importexport {

// Applies an R3302 limits document to the details' device inputs, matched by
// scope id and measurement type: the limits of each string state, then the
// string-state thresholds of current and string-voltage inputs. A limit of
// a lower version than the input's changes nothing. Holds nothing between
// calls; any thread.
class TSiteLimitsFromJSON {
public:
    // A document that cannot be read raises its reader's error before any
    // input changes.
    void LoadLimitsFromString(std::string_view text, TSiteConfigurationDetails &details) const;
    void LoadLimitsFromFile(const std::string &fileName, TSiteConfigurationDetails &details) const;

    static void ApplyLimit(const TR3302Limit &limit, TDeviceInput &input);
};

// The whole of a configuration or limits file, refused with a clear error
// above the size no such document reaches.
std::string ReadSiteDocumentFile(const std::string &fileName);
inline constexpr std::size_t MaxSiteDocumentSize = 64u << 20;

} // namespace importexport
