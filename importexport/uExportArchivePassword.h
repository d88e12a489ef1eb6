#pragma once

#include <string>
#include <string_view>

// The password of the client export archives when the credentials store
// holds none; whoever opens the archives shares it.
inline constexpr std::string_view DefaultExportArchivePassword = "QuenvalTorsmeBlo";

// The password of the client export archives in the credentials store
// `storeFile`; the default when the slot is empty or there is no store.
std::string ExportArchivePassword(const std::string &storeFile);
