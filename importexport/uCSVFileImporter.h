#pragma once

#include "importexport/uFileImporter.h"
#include "importexport/uImportExportNamespace.h"

#include <string>

namespace importexport {

// Imports a raw measurement CSV file into one site: by its name a discharge
// ("discharge"), a charge ("charge") or yearly summaries ("yearly"); any
// other name imports nothing. Duplicates are always looked for. One
// importer serves one file on one thread.
class TCSVFileImporter : public TFileImporter {
public:
    // `engine` must outlive the importer. The timing log lies in
    // `profileFolder` (the log folder), by default the program folder.
    TCSVFileImporter(TVeltoServerEngine &engine, std::string logName, std::string profileFolder = {});
    ~TCSVFileImporter() override;

    // `overwrite` replaces stored duplicates, else the file's copies are
    // dropped. Throws when reading the file or saving its records fails.
    void ImportFile(int siteId, const TDeviceInputs &importDeviceInputs, bool overwrite, const std::string &fileName,
                    const std::string &siteName, TImportProgress progress = {});

    // What a file's name says it holds; Unsupported imports nothing.
    enum class TKind { Unsupported, Discharge, Charge, Yearly };
    static TKind KindOfFile(const std::string &fileName);

private:
    void ImportEvents(const std::string &fileName, const char *mode, bool overwrite);
    void ImportSummaries(const std::string &fileName, bool overwrite);
    void Time(const std::string &label, long long milliseconds) const;

    const std::string FProfileFolder;
    std::string FProfileName;
    // The import inputs that match a stored input, under its key.
    TDeviceInputs FMatchedDeviceInputs;
};

} // namespace importexport
