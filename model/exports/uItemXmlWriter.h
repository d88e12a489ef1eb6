#pragma once

// Item XML files as the exporter writes them and the importer reads them
// (TItemXmlReader): the one export record with every list it holds, in list
// order, fields in their class's order without the hidden ones, each record
// headed by its object version:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <TExportItems xmlns:xsi="..." xmlns:xsd="...">
//     <Items>
//       <TExportItem>
//         <ObjectVersion>1</ObjectVersion>
//         <ExportItemID>0</ExportItemID>
//         <CvR3300s>
//           <Items/>
//         </CvR3300s>
//         ...
//
// Two spaces per level, CR LF after every line, an element without content
// as an empty-element tag. A date-time without a time of day is the date
// alone; any other is the local time followed by "Z", or by the machine's
// present offset from UTC when the file is saved with the time-zone form.

#include "KroShare/uFileIDSequencer.h"
#include "model/events/uCvEvent.h"
#include "model/exports/uItemXmlReader.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteLog.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Collects copies of records into its export record and saves them as one
// item XML file. Belongs to one thread; writers share nothing but the number
// file, which only the constructor touches.
class TItemXmlWriter : public TItemXmlBase {
public:
    // With checkIfHasData, SaveToFile writes a file only when the export
    // record holds data headers, data details or summaries. Makes sure the
    // export number file exists (ExportIDFilename); raises Exception
    // "Unable to create file export sequence id file ..." when it cannot be
    // created.
    explicit TItemXmlWriter(bool checkIfHasData);
    // The same with the number file at the given path.
    TItemXmlWriter(bool checkIfHasData, std::string exportIDFilename);

    // The export number file: ExportID.txt in "Corvane/Velto Server" below
    // the program-files folder when that folder exists, else in the
    // program's folder.
    static std::string ExportIDFilename();
    static std::string ExportIDFilename(const std::string &programFilesFolder, const std::string &programFolder);

    const std::string &ExportIDFilenameInUse() const { return FExportIDFilename; }

    // The record the file carries, for the lists that have no Add operation.
    TExportItem &ExportItem() { return *FExportItem; }

    // Copies each input of the six exported kinds into its list unless an
    // input of that kind with the same key is there already; other kinds are
    // left out.
    void AddDeviceInputs(const TDeviceInputs &deviceInputs);
    // The same for the 22 exported event kinds, by event key.
    void AddAlarms(const TCvEvents &events);
    // Append copies of every record, without a check for duplicates.
    void AddSiteLogs(const TSiteLogs &siteLogs);
    void AddSiteCommStatses(const TSiteCommStatses &siteCommStatses);

    bool HasData() const;
    // When HasData: writes the file (creating or replacing it) and clears the
    // writer; otherwise does nothing. The document is built before the file
    // is opened, so a record that cannot be written (Exception "<class>.<field>
    // is of unknown type", EConvertError for a date-time outside the years 1
    // to 9999) leaves no file; EInOutError when the file cannot be written.
    // The writer is cleared also when the save fails.
    void SaveToFile(const std::string &fileName, bool timeZone);
    // Empties the document and every list of the export record.
    void ClearData();

private:
    // Constant after construction.
    const bool FCheckIFHasData;
    const std::string FExportIDFilename;
    TFileIDSequencer FIDSequencer;
};

} // namespace model
