/*
 * Copies a parsed JSON configuration into the details' site name, device inputs, controller record
 * and address. Parsing finishes before the first change to the details, and the file variant only
 * reads the text and delegates.
 */
#include "importexport/uSiteConfigurationFromJSON.h"

#include "importexport/uSiteLimitsFromJSON.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"

namespace importexport {

void TSiteConfigurationFromJSON::LoadConfigurationFromString(std::string_view text,
                                                             TSiteConfigurationDetails &details) const
{
    // The same -1 goes into the controller record below, and the limits loader takes its key from
    // that record, so a limits document loaded next is parsed with -1 too.
    TJSONToConfiguration document(text, -1);
    document.Parse();

    details.SetSiteName(document.Sitename());
    for (const auto &input : document.DeviceInputs()) {
        // Inputs are appended in their own class; those already in the details stay.
        TItem *copy = details.DeviceInputs().Add(input->ItemClass());
        TItemUpdate bracket(*copy, false);
        copy->Assign(*input);
    }
    TCvR3300 &r3300 = details.R3300();
    {
        TItemUpdate bracket(r3300);
        r3300.SetR3300ID(-1);
        r3300.SetSiteName(document.Sitename());
        r3300.SetSoftwareVersion(document.SoftwareVersion());
        r3300.SetHardwareVersion(document.HardwareVersion());
        r3300.SetConnectionEnabled(false);
        r3300.SetMonitorType(2);
    }
    details.SetDefaultIPAddress(document.IPAddress());
}

void TSiteConfigurationFromJSON::LoadConfigurationFromFile(const std::string &fileName,
                                                           TSiteConfigurationDetails &details) const
{
    LoadConfigurationFromString(ReadSiteDocumentFile(fileName), details);
}

} // namespace importexport
