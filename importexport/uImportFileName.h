#pragma once

#include "importexport/uImportExportNamespace.h"
#include "KroShare/uKroExceptions.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace importexport {

// A job's file name that names no file the service may import.
KRO_DECLARE_EXCEPTION(EImportFileName, Exception);

// The name after the last "/", "\" or ":": what the server keeps of an
// uploaded file's name.
std::string ImportBaseName(std::string_view fileName);

// The file a job's FileName stands for: its base name in the import folder,
// which must be a regular file there once links are resolved. Job rows are
// written by clients, so nothing outside the import folder is ever read or
// moved. Raises EImportFileName for an empty name, "." or "..", a missing
// file, one that is not a regular file, or one that a link leads out of the
// folder.
std::filesystem::path ResolveImportFile(std::string_view fileName, const std::filesystem::path &importFolder);

} // namespace importexport
