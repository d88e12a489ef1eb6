#pragma once

#include "KroShare/uArchive.h"
#include "importexport/uImportExportNamespace.h"
#include "importexport/uSiteConfigurationDetails.h"

#include <string>

namespace importexport {

// Reads the site configuration an import file carries: a record XML site
// structure, or a zip or 7z archive holding one or the R3302 configuration
// and limits documents. The import service and the client's import dialogs
// share it, so both judge a file alike. Needs no engine and no database;
// archives are read in memory, never unpacked to disk. Holds only its
// settings: const calls may run on any threads at once.
class TImportFileReader {
public:
    // `zipPassword` opens zip archives; `limits` bound what reading an
    // archive may cost (a document is read into memory, at most
    // MaxSiteDocumentSize bytes); `xmlCipher` opens encrypted record XML.
    explicit TImportFileReader(std::string zipPassword, TArchiveLimits limits = {},
                               TSiteXmlFileCipher xmlCipher = {});

    // Fills `details` from a ".xml", ".zip" or ".7z" file (the extension
    // without regard to case) and answers the file's entry count (1 for
    // ".xml"). A zip takes the first of "SITE STRUCTURE.xml", "SITE
    // STRUCTURE.json" and "configuration.json", a 7z the one of them its
    // listing names last, and either takes "limits.json" beside the R3302
    // document; a zip's site name
    // left empty comes from its entry names. Raises Exception with the
    // reason: "Unknown file format:" + extension, "Site configuration file
    // not found", "Configuration not found", the archive's or the reader's
    // message.
    int LoadConfiguration(const std::string &file, TSiteConfigurationDetails &details) const;

private:
    int LoadZip(const std::string &file, TSiteConfigurationDetails &details) const;
    int Load7z(const std::string &file, TSiteConfigurationDetails &details) const;

    const std::string FZipPassword;
    const TArchiveLimits FLimits;
    const TSiteXmlFileCipher FXmlCipher;
};

} // namespace importexport
