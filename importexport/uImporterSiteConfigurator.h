#pragma once

#include "importexport/uImportExportNamespace.h"
#include "importexport/uImportFileReader.h"

#include <string>
#include <string_view>

namespace server {
class TVeltoServerEngine;
} // namespace server

namespace importexport {

// Reads the site configuration an import file carries (a record XML site
// structure, or a zip or 7z archive holding one or the R3302 configuration
// and limits documents), finds or creates its site and updates the site's
// device inputs. Belongs to the thread that uses the engine.
class TImporterSiteConfigurator {
public:
    // `engine` must outlive the object. `zipPassword` opens zip archives;
    // `limits` bound what reading an archive may cost (a document is read
    // into memory, at most MaxSiteDocumentSize bytes); `xmlCipher` opens
    // encrypted record XML files. Configurations are never unpacked to disk,
    // so the working folder is not used.
    TImporterSiteConfigurator(TVeltoServerEngine &engine, std::string workingFolder, std::string zipPassword,
                              TArchiveLimits limits = {}, TSiteXmlFileCipher xmlCipher = {});

    // Fills `details` from the file as TImportFileReader does and answers
    // true; raises its Exception otherwise. Uses no database.
    bool LoadConfiguration(const std::string &file, TSiteConfigurationDetails &details) const;
    // The key of the stored site of the file's system name, else of a new
    // one: an R3302 (monitor type 2) at the document's address on port 80,
    // any other on 127.0.0.1 port 10001.
    int GetImportSiteId(const std::string &file);
    // Brings the file's device inputs to the current model and saves them
    // under the site.
    void UpdateSiteConfiguration(const std::string &file, int siteId);

    // The text before an export file-name suffix (" - [Discharge]" and its
    // kin); the last suffix of the table that occurs decides. Empty when the
    // name has none.
    static std::string GetSitenameFromFilename(std::string_view name);

private:
    TVeltoServerEngine &FEngine;
    const TImportFileReader FReader;
};

} // namespace importexport
