#pragma once

// The file types of an export detail ("xml", "sim", "csv", compared without
// letter case), the writer each one names, and the names of the files an
// export detail writes.

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uKroDateTime.h"
#include "model/exports/uExporterFileFormat.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace importexport {

// The file types of a detail's comma text, trimmed, empty ones left out, in
// their order.
std::vector<std::string> SplitExportFileTypes(std::string_view commaText);

// The writer of `fileType` with a copy of `deviceInputs`; nullptr for a type
// that writes nothing. The record XML writers number their files through the
// export number file at `exportIDFilename`.
std::unique_ptr<TExporterFileFormat> CreateExporterFileFormat(std::string_view fileType,
                                                              const TDeviceInputs &deviceInputs,
                                                              const std::string &exportIDFilename);

// The file name ending of `fileType`: "." + the type in lower case, empty for
// a type that writes nothing.
std::string ExportFileExtension(std::string_view fileType);

// A site name as it may stand in a file or archive name: "/" and NUL become
// "_", every other character stays, so the importer reads the name back.
std::string ExportFileSiteName(std::string_view siteName);

// The memory types of an export detail.
namespace TExportMemoryType {
inline constexpr int Summary = 0;
inline constexpr int Charge = 1;
inline constexpr int Discharge = 2;
inline constexpr int Alarm = 3;
inline constexpr int CommStats = 4;
inline constexpr int DeviceInputs = 5;
inline constexpr int SiteLog = 6;
inline constexpr int Discharges = 9;
inline constexpr int Charges = 10;
inline constexpr int Summaries = 11;
inline constexpr int Alarms = 12;
} // namespace TExportMemoryType

// The base name of the files of one detail: `folder` (with its trailing
// separator) + the name its memory type gives, from the site name (made safe
// through ExportFileSiteName), the string number and the day ("dd-mmm-yy")
// and time ("hh.nn.ss") of `startTime`. Charges and discharges (types 1, 2,
// 9, 10) add "[<seconds>s]" through ExportEventFileName. Empty for a memory
// type that writes nothing.
std::string ExportBaseName(int memoryType, const std::string &folder, std::string_view siteName,
                           int stringNumber, TDateTime startTime);

// The file of a charge or discharge: base name + "[" + duration + "s]" +
// the type's extension.
std::string ExportEventFileName(const std::string &baseName, int durationSeconds, std::string_view fileType);

// Any other file: base name + the type's extension.
std::string ExportFileName(const std::string &baseName, std::string_view fileType);

} // namespace importexport
