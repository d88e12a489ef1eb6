#pragma once

#include <string>
#include <string_view>

#include "importexport/uImportExportNamespace.h"

namespace importexport {

// The password of the client export archives when the credentials store
// holds none; whoever opens the archives shares it.
inline constexpr std::string_view DefaultExportArchivePassword = "QuenvalTorsmeBlo";
// The password of import zip archives when the credentials store (or, in the
// client, its secrets file) holds none, as the deployments that write them
// share it.
inline constexpr std::string_view DefaultImportZipPassword = "Tk4wRq7z";

// The password of the client export archives in the credentials store
// `storeFile`; the default when the slot is empty or there is no store.
std::string ExportArchivePassword(const std::string &storeFile);

} // namespace importexport
