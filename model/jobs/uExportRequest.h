#pragma once

#include "KroShare/uItemClass.h"
#include "model/jobs/uExportRequestDetail.h"
#include "model/uModelNamespace.h"

namespace model {

// One export that the export service is to run, with the recorded events it
// covers (an owned list, stored with the request).

// The numbers stored in ExportState. 3 is never set.
enum TExportRequestState : int {
    ersRequested = 1,
    ersInitialising = 2,
    ersProcessing = 4,
    ersComplete = 5,
    ersFailed = 6,
    ersCancelled = 7,
    ersDeleted = 8,
};

// The numbers stored in ExportMethod.
enum TExportMethod : int {
    emUser = 0,   // a period that a client's control request asked for
    emSystem = 1, // the events listed in ExportRequestDetails, or planned by the export service
};

#define TExportRequest_FIELDS(F)                        \
    F(Integer, ExportRequestID)                         \
    F(DateTime, Schedule)                               \
    F(Integer, R3300ID)                                 \
    F(Integer, ExportMethod)                            \
    F(Integer, ExportState)                             \
    F(String<32>, ExportDescription)                    \
    F(Integer, ExportRetainDuration)                    \
    F(Boolean, DetailsPopulated)                        \
    F(DateTime, DetailsStart)                           \
    F(DateTime, DetailsEnd)                             \
    F(String<64>, ArchiveName)                          \
    F(Integer, ArchiveSize)                             \
    F(DateTime, ArchiveStart)                           \
    F(DateTime, ArchiveEnd)                             \
    F(Boolean, IndividualZipFiles)                      \
    F(String<64>, FileFormats)                          \
    F(DateTime, ProcessingStarted)                      \
    F(Integer, ProcessingDuration)                      \
    F(DateTime, ProcessingComplete)                     \
    F(Integer, ProgressTotalSteps)                      \
    F(Integer, ProgressCurrentSteps)                    \
    F(List<TExportRequestDetails>, ExportRequestDetails)

class TExportRequest : public TItem {
    KRO_ITEM(TExportRequest, TItem, TExportRequest_FIELDS)
};
KRO_ITEM_RULES(TExportRequest, TExportRequest_FIELDS)

class TExportRequests : public TItems {
    KRO_ITEMS(TExportRequests, TExportRequest)
};

} // namespace model
