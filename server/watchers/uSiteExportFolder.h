#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

// Site names come from controllers and clients and name folders and files
// of the export folders. As they stand they could climb out of the export
// folder ("..", "/") or carry control characters, so every export that
// builds a path from a site name goes through these two functions.

// The site name as one path component: every "/", "\" and control
// character (C0, DEL and C1) becomes "_", and a name that is empty, "." or
// ".." becomes as many "_" (at least one). Any other name stays as it is.
std::string SiteNameToPathComponent(std::string_view siteName);

// The site's folder below the export root: root / SiteNameToPathComponent,
// created with every missing parent. EInOutError when it cannot be created
// or when, links resolved, it is not a folder directly below the root.
std::filesystem::path GetSiteExportDirectory(const std::filesystem::path &root, std::string_view siteName);

} // namespace server
