#pragma once

#include <string>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

class TServerServices;

// The files the server-statistics calls read and write, and the rules that
// confine what a client may name. Any thread may call these.
namespace ServerStatsFiles {

// The paths below come from the services' settings.

// CvMonitorServer.ini in the program folder.
std::string ServerIniPath(const TServerServices &services);
// CvEmailDispatcher.ini in the e-mail dispatcher's folder.
std::string DispatcherIniPath(const TServerServices &services);
// reports.ini in the report server's folder.
std::string ReportsIniPath(const TServerServices &services);

// Whether a logo name may become a key of reports.ini: no line break, "=",
// "[" or "]".
bool IsSafeLogoName(std::string_view name);
// Whether a table name is one plain identifier: letters, digits, "_" and
// "$", not empty.
bool IsPlainIdentifier(std::string_view name);
// Whether the file is one the log listing offers: .txt, .log or .ini below
// the program folder, but neither a settings file holding secrets, nor an
// .ini below an e-mail folder, nor the credentials store.
bool IsListedLogFile(const TServerServices &services, const std::string &path);

} // namespace ServerStatsFiles

} // namespace server
