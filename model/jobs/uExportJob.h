#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace model {

// An export job. The same rows also queue the clients' export control
// requests for the export service: in such a row State holds a
// TExportControlKind and Parameters the control text.

// The numbers stored in State of an export job. The client sets
// ejsDownloading while it fetches an export's files and ejsDownloaded when
// it has them.
enum TExportJobState : int {
    ejsNew = 0,
    ejsRequested = 1,
    ejsProcessing = 2,
    ejsGenerated = 3,
    ejsFailed = 4,
    ejsCancelled = 5,
    ejsDownloading = 6,
    ejsDownloaded = 7,
};

// The numbers stored in State of a queued control request.
enum TExportControlKind : int {
    eckStart = 0,
    eckCancel = 1,
    eckDelete = 2,
};

#define TExportJob_FIELDS(F)        \
    F(Integer, ExportJobID)         \
    F(String<20>, UserName)         \
    F(Integer, State)               \
    F(DateTime, RequestTime)        \
    F(Integer, ProcessingTime)      \
    F(String<256>, Filename)        \
    F(Integer, FilesCount)          \
    F(String<25000>, FileNameList)  \
    F(Single, FilesSize)            \
    F(DateTime, StartTime)          \
    F(DateTime, EndTime)            \
    F(Integer, R3300ID)             \
    F(String<1024>, Parameters)     \
    F(Single, GeneratedTime)        \
    F(Integer, ProgressTotalSteps)  \
    F(Integer, ProgressActualStep)  \
    F(String<255>, Reason)          \
    F(String<25000>, UserNote)

class TExportJob : public TItem {
    KRO_ITEM(TExportJob, TItem, TExportJob_FIELDS)
};
KRO_ITEM_RULES(TExportJob, TExportJob_FIELDS)

class TExportJobs : public TItems {
    KRO_ITEMS(TExportJobs, TExportJob)
};

} // namespace model
