#pragma once

#include <string>

// The client's conversion of a report archive to PDF through the
// conversion library. Any thread: the libraries loaded are kept under a
// lock, and the library serialises its own calls.

namespace reports {

// The conversion library's file name in the program folder.
inline constexpr char ConversionLibraryName[] = "libTobrelle.so";

// Converts the archive (a UTF-8 path) into the PDF beside it (PdfNameOf)
// with the conversion library of libraryFolder, loaded on first use and
// kept loaded. The archive is deleted afterwards, whether the conversion
// worked or not. Raises Exception with "Missing RAF file: <archive>",
// "Missing DLL file: <library>", "Invalid DLLHandle: <archive>" (the
// library does not load), "Failed to find function
// \"ConvertRBArchiveToPDF:\" <archive>" or "Report DLL function returned no
// success: <result> filename:<archive>".
void RAFtoPDF(const std::string &archivePath, const std::string &libraryFolder);

// The same with the library of the program folder (platform::ProgramFolder).
void RAFtoPDF(const std::string &archivePath);

} // namespace reports
