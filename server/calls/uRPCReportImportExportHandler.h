#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the calls about report requests and report files, export
// requests, export jobs and the export control rows, files sent in pieces,
// import jobs and their history, and the comparison of a site configuration
// with the stored site. The report and import calls go through their
// watchers, the others through the connection's engine.
// RPC_REPORTSITETESTSUMMARY is listed but has no operation: it reads
// nothing and is not answered.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCReportImportExportHandler : public TCvCallTableHandler<TRPCReportImportExportHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCReportImportExportHandler>> Calls();
    const char *ClassName() const override { return "TRPCReportImportExportHandler"; }

    // What the operations use of the call.
    using TCVRemoteProcHandler::NewReader;
    using TCVRemoteProcHandler::NewWriter;
    using TCvVeltoServerRPCHandler::GetEngine;
};

} // namespace server
