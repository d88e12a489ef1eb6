#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the calls about the server itself: its settings files and the
// e-mail settings, its version, the miscellaneous settings records, the
// company logo, the report types, its clock and time zone, the restart
// request, its log and text files, the machine and the process, table
// counts, process memory, an allocator snapshot, a local-bus test, and the
// alarm-handling and laptop settings the client adapts to. The only state
// kept between calls is the process-wide restart-requested flag. The file
// and machine operations live in uRPCServerStatsFiles.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCServerStatsHandler : public TCvCallTableHandler<TRPCServerStatsHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCServerStatsHandler>> Calls();
    const char *ClassName() const override { return "TRPCServerStatsHandler"; }

private:
    // Settings files, records and plain server facts (uRPCServerStatsHandler).
    void GetServerIniFile();
    void SetServerIniFile();
    void EmailServerStatus();
    void GetEmailServerIniFile();
    void SetEmailServerIniFile();
    void GetServerMiscSettings();
    void SetServerMiscSettings();
    void ServerVersion();
    void GetReportTypes();
    void GetAlarmsMethod();
    void ServerIsLaptopEdition();
    void GetServerDateTime();
    void GetServerTimeZone();
    void GetServerState();
    void TestLocalMessage();
    // Files, logo, machine and process (uRPCServerStatsFiles).
    void UploadCompanyLogo();
    void GetCompanyLogo();
    void GetErrorCodeFile();
    void ListLogFiles();
    void FetchLogFile();
    void FetchSystemInformation();
    void GetTableCount();
    void GetMemoryUsage();
    void TakeMemorySnapshot();
};

} // namespace server
