#pragma once

#include "importexport/uImportExportNamespace.h"
#include "model/inputs/uDeviceInput.h"

#include <string>

namespace server {
class TVeltoServerEngine;
} // namespace server

namespace importexport {

// Finds or adds the site of an import and writes its device inputs through
// the engine. Belongs to the thread that uses the engine.
class TSiteConfigurationControl {
public:
    // `engine` must outlive the object.
    explicit TSiteConfigurationControl(TVeltoServerEngine &engine) : FEngine(engine) {}

    // The key of the first controller not deleted whose site name equals
    // `siteName`, letter case included; -1 when there is none.
    int FindMonitorId(const std::string &siteName);
    // A new site with hardware and software version "Virtual" and a
    // disabled socket connection to `host`:`port`; answers its key.
    int AddNetworkSite(const std::string &siteName, int monitorType, int port, const std::string &host);
    // Saves the configuration's inputs under the site in one call: an input
    // the site already stores (same device type, string and monoblock) keeps
    // its stored key and class, any other is added. Stored inputs the
    // configuration does not name stay as they are.
    void UpdateConfiguration(int siteId, const TDeviceInputs &inputs);
    // The first input of `list` of the same device type text, string and
    // monoblock as `input`; nullptr when none.
    static TDeviceInput *FindMatchingDeviceInput(const TDeviceInputs &list, const TDeviceInput &input);

private:
    TVeltoServerEngine &FEngine;
};

} // namespace importexport
