#pragma once

#include "importexport/uFileImporter.h"
#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "model/events/uCvEvent.h"

#include <string>

namespace importexport {

// Imports a record XML export file (data headers, samples, summaries and
// alarms of a site) into one site. One importer serves one file on one
// thread.
class TXMLFileImporter : public TFileImporter {
public:
    // `engine` must outlive the importer. `cipher` opens encrypted files;
    // without its pass phrase the site's name is the pass phrase.
    TXMLFileImporter(TVeltoServerEngine &engine, std::string logName, TSiteXmlFileCipher cipher = {});

    // Records whose device input matches none of the site's stored inputs
    // are dropped. With `checkDuplicates` the records already stored are
    // found; `overwrite` replaces them, else the file's copies are dropped.
    // Throws when reading the file or saving its records fails.
    void ImportFile(int siteId, const TDeviceInputs &importDeviceInputs, bool checkDuplicates, bool overwrite,
                    const std::string &fileName, const std::string &siteName, TImportProgress progress = {});

private:
    // Points the record at the stored input that matches its import input
    // (-1 when none) and at the site.
    void Remap(TItem &record, int siteId);

    const TSiteXmlFileCipher FCipher;
    TCvEvents FAlarms;
};

} // namespace importexport
